// Where a TEXT, ATTRIB or ATTDEF is set: its alignment point, baseline and
// height, width factor and oblique angle (its own, else its style's), and
// its justification, for the painter to set the measured characters into.
#pragma once

#include <string>
#include <unordered_map>

#include "kvdhost/db/drawing.h"
#include "kvdhost/dxf/tables.h"
#include "kvdhost/render/scene.h"

namespace host::render {

// Text styles by upper-cased name.
using TextStyles = std::unordered_map<std::string, dxf::TextStyle>;

TextStyles text_styles_of(const db::Drawing &drawing);

// The run of a TEXT, ATTRIB or ATTDEF; false when it has no value or no
// height. Capitals stand as tall as the height.
bool place_text(const db::Entity &text, const TextStyles &styles, TextRun &out);

// A width for extents before the characters are measured: half the height
// per single-byte character and the whole height per double-byte one, at
// the size capitals of the height need.
double estimated_width(const TextRun &run);

}  // namespace host::render
