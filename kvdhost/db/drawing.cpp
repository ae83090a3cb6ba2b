// The drawing database's look-ups and changes: handles, blocks, drawing order.
#include "kvdhost/db/drawing.h"

#include <charconv>

#include "cp932/cp932.h"

namespace host::db {

// Written out because source_text is a unique_ptr; a member added to Drawing must be added here
// too or copies lose it. Copying entities decodes each one, through the other drawing's text where
// needed.
Drawing::Drawing(const Drawing &other)
    : path(other.path),
      source_text(std::make_unique<SourceText>()),
      line_end(other.line_end),
      acadver(other.acadver),
      codepage(other.codepage),
      encoding(other.encoding),
      entities(other.entities),
      layout(other.layout),
      blocks(other.blocks),
      block_index(other.block_index),
      header(other.header),
      model_space_owner(other.model_space_owner),
      next_handle(other.next_handle),
      handles_made(other.handles_made),
      first_model(other.first_model),
      loaded_count(other.loaded_count),
      added_layers(other.added_layers),
      layer_table_handle(other.layer_table_handle),
      has_layer_table(other.has_layer_table),
      handle_index(other.handle_index),
      load_extents(other.load_extents) {
  source_text->owned.assign(other.source());
  // The view must point into this copy's own bytes, whether the other's were mapped, buffered or
  // owned.
  source_text->text = source_text->owned;
  if (other.source_text) {
    source_text->encoding = other.source_text->encoding;
    source_text->codepage = other.source_text->codepage;
    source_text->decode = other.source_text->decode;
  }
}

Drawing &Drawing::operator=(const Drawing &other) {
  // Copies, then moves the copy in. The SourceText stays at its heap address, so the view into its
  // owned bytes remains valid.
  if (this != &other) *this = Drawing(other);
  return *this;
}

std::string Drawing::make_handle() {
  // A seed below a handle already in use (a damaged file) must not yield a duplicate.
  for (;;) {
    uint64_t h = next_handle++;
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, h, 16);
    std::string text(buf, res.ptr);
    for (char &c : text)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    handles_made = true;
    // Zero and handles in use are passed over: with a seed of 2E and 2E taken, the result is 2F
    // and next_handle ends at 30 (hex).
    if (h != 0 && handle_index.find(text, entities) < 0) return text;
  }
}

const Block *Drawing::find_block(std::string_view name) const {
  auto it = block_index.find(cp932::upper(name));
  if (it == block_index.end()) return nullptr;
  return &blocks[static_cast<size_t>(it->second)];
}

// Growing the vector may move the entities, so pointers and references into it do not survive this
// call.
int32_t Drawing::append(Entity entity) {
  entity.space = Space::Model;
  entity.block = -1;
  entity.raw_offset = 0;
  entity.raw_length = 0;
  auto index = static_cast<int32_t>(entities.size());
  if (!entity.handle.empty()) handle_index.set(entity.handle, index);
  entities.push_back(std::move(entity));
  return index;
}

int32_t Drawing::next_in_order(int32_t index) const {
  // With first_model 5, index -1 starts at 5 and index 5 starts at 6; block entities before 5 are
  // skipped.
  auto i = static_cast<size_t>(index < first_model ? first_model : index + 1);
  for (; i < entities.size(); ++i) {
    const Entity &e = entities[i];
    if (!e.deleted && e.space != Space::Block) return static_cast<int32_t>(i);
  }
  return -1;
}

bool Drawing::is_sub_entity(std::string_view type) { return type == "ATTRIB" || type == "VERTEX" || type == "SEQEND"; }

int32_t Drawing::last_in_order() const {
  // Compares before it decrements, so the unsigned i stops at first_model without wrapping. For
  // POLYLINE, VERTEX, SEQEND at the end, the POLYLINE is returned.
  for (size_t i = entities.size(); i-- > static_cast<size_t>(first_model);) {
    const Entity &e = entities[i];
    if (!e.deleted && e.space != Space::Block && !is_sub_entity(e.type)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t Drawing::find_handle(std::string_view handle) const { return handle_index.find(handle, entities); }

}  // namespace host::db
