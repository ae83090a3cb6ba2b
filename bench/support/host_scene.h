// A benchmark's drawing opened in a host with the add-on loaded: the
// generated text goes through a temporary file, as a designer's drawing would.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "kvdhost/app/host.h"

namespace benchscene {

// Opens the drawing text in the host and loads the add-on at KVDUT_PATH; the
// add-on, or nullptr after saying why on stderr. `name` names the temporary
// file, which is per process and removed once read.
inline host::app::Application *open_with_addon(host::app::Host &host, const std::string &name,
                                               const std::string &text) {
  const std::string path = "/tmp/" + name + "_" + std::to_string(getpid()) + ".dxf";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::string error;
  const bool opened = host.open_drawing(path, error);
  std::remove(path.c_str());
  if (!opened || !host.load_application(KVDUT_PATH, error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return nullptr;
  }
  return host.applications().back().get();
}

}  // namespace benchscene
