// Copying texts into fixed buffers without splitting a double-byte character.
#include "kvdut/drawing/text.h"

#include <cstring>

#include "cp932/cp932.h"

size_t copy_text(char *dst, size_t capacity, const char *src) {
  if (!dst || capacity == 0) return 0;
  size_t n = 0;
  while (src && src[n] != '\0') {
    const size_t width = cp932::is_lead_byte(static_cast<unsigned char>(src[n])) && src[n + 1] != '\0' ? 2 : 1;
    if (n + width > capacity - 1) break;
    n += width;
  }
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
  return n;
}
