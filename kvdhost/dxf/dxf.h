// Reading and writing ASCII DXF drawings, losslessly: what the database does
// not interpret is written back byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "kvdhost/db/drawing.h"

namespace host::dxf {

// How the ENTITIES section is read. Fast: values checked, kept as text and
// decoded when first asked for, a large section in two halves at once, and
// the plain way whenever the text is unusual. Plain: every value read at once.
// Both give the same drawing; Plain is for comparing them.
enum class ReadPath { Fast, Plain };

// Parses DXF text into `out`. On failure returns false with a message naming
// `name` and the line, and leaves `out` untouched.
bool parse_dxf(std::string text, std::string_view name, db::Drawing &out, std::string &error,
               ReadPath path = ReadPath::Fast);
// Reads and parses a file; the same contract as parse_dxf. The file is read
// whole into memory of the drawing's own: changing it on disk later changes
// nothing.
bool load_dxf(const std::string &path, db::Drawing &out, std::string &error);
// An empty R2000 code page 932 drawing, as the host starts without a file.
db::Drawing new_drawing();
// The drawing as DXF text: unmodified entities and everything uninterpreted
// exactly as read, modified and new entities from their groups.
std::string write_dxf(const db::Drawing &drawing);
// Writes write_dxf's text to a temporary file beside `path` and renames it
// over `path`, so a failed save leaves no half-written drawing. A symbolic link
// is kept: the file it leads to is replaced. The file keeps its mode, and the
// folder is synced after the rename.
bool save_dxf(const db::Drawing &drawing, const std::string &path, std::string &error);

}  // namespace host::dxf
