// The add-on's fixed text buffers: code page 932 strings of at most 127 bytes.
#pragma once

#include <cstddef>

constexpr size_t kTextSize = 128;

// Copies src into dst (capacity bytes, NUL included), cut at a character
// boundary when it does not fit; returns the bytes copied.
size_t copy_text(char *dst, size_t capacity, const char *src);
