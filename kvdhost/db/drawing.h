// The drawing database: entities in drawing order, block definitions, header
// variables, and the raw file it came from so that saving is lossless.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kvdhost/db/entity.h"
#include "kvdhost/db/handle_index.h"

namespace host::db {

// A piece of the file as the writer emits it.
struct Chunk {
  enum class Kind : uint8_t {
    Raw,       // source bytes [offset, offset + length) written as read
    Entity,    // entities[index], raw when unmodified, else from its groups
    Entities,  // entities[index, index + count) in order, as Entity each
    ModelEnd,  // where entities made after loading are written (end of ENTITIES)
    HandSeed,  // the value line of $HANDSEED, written from next_handle
    LayerEnd   // the end of the LAYER table, where layers made after loading are written
  };
  Kind kind = Kind::Raw;
  size_t offset = 0;
  size_t length = 0;
  int32_t index = -1;
  int32_t count = 0;         // Entities only
  bool new_section = false;  // ModelEnd only: the file had no ENTITIES section
};

// A layer that an entity made here named and the file's LAYER table lacks.
// It gets what a CAD host gives a new layer: colour 7, solid, on and thawed.
inline constexpr int kNewLayerColour = 7;
inline constexpr const char *kNewLayerLinetype = "CONTINUOUS";
struct AddedLayer {
  std::string name;    // code page 932
  std::string handle;  // empty when the file's tables carry no handles
};

struct Block {
  std::string name;               // as in the file (code page 932)
  Point base{};                   // group 10 of BLOCK
  int32_t flags = 0;              // group 70 of BLOCK
  std::vector<int32_t> entities;  // indices into Drawing::entities, file order
};

class Drawing {
 public:
  Drawing() = default;
  // A copy holds the file's bytes of its own and its entities decoded.
  Drawing(const Drawing &other);
  Drawing &operator=(const Drawing &other);
  Drawing(Drawing &&) noexcept = default;
  Drawing &operator=(Drawing &&) noexcept = default;

  std::string path;  // where it was loaded from (may be empty)
  // The file's bytes, kept for lossless saving and for decoding entities late.
  std::unique_ptr<SourceText> source_text = std::make_unique<SourceText>();
  std::string line_end = "\r\n";  // the file's line ending, used for new text
  std::string acadver = "AC1015";
  std::string codepage = "ANSI_932";  // $DWGCODEPAGE
  Encoding encoding = Encoding::Cp932;

  std::vector<Entity> entities;  // block entities first, then ENTITIES in order
  std::vector<Chunk> layout;
  std::vector<Block> blocks;
  std::map<std::string, int32_t> block_index;  // upper-cased name -> blocks index
  // Header variables by name without '$' ("CLAYER"), groups after group 9.
  std::map<std::string, std::vector<Group>> header;
  std::string model_space_owner;  // handle of *Model_Space's block record, R2000+
  uint64_t next_handle = 1;       // from $HANDSEED, advanced by make_handle
  bool handles_made = false;      // make_handle was called: $HANDSEED is rewritten
  int32_t first_model = 0;        // index of the first ENTITIES entity
  int32_t loaded_count = 0;       // entities read from the file
  std::vector<AddedLayer> added_layers;
  std::string layer_table_handle;  // the LAYER table's own handle: the added layers' owner
  bool has_layer_table = false;    // the layout holds a LayerEnd

  // The file's bytes as read (empty for a drawing made in memory).
  std::string_view source() const { return source_text ? source_text->text : std::string_view(); }
  // True when the file is R13 or later (subclass markers, owners).
  bool has_subclasses() const { return acadver >= "AC1012"; }
  // A fresh handle from the seed, as upper-case hex.
  std::string make_handle();
  // The block definition by name (case-insensitive), or nullptr.
  const Block *find_block(std::string_view name) const;
  // Appends an entity made after loading to model space; returns its index.
  int32_t append(Entity entity);
  // The index of the entity after `index` in drawing order that is in the
  // ENTITIES section and not deleted; -1 at the end. index -1 gives the first.
  int32_t next_in_order(int32_t index) const;
  // The last such entity that is not a sub-entity (ATTRIB, VERTEX, SEQEND), or -1.
  int32_t last_in_order() const;
  // The entity whose handle this is (case-insensitive hex), or -1.
  int32_t find_handle(std::string_view handle) const;
  // True for entities that belong to the one before them (ATTRIB, VERTEX, SEQEND).
  static bool is_sub_entity(std::string_view type);

  HandleIndex handle_index;
  // Extents the reader found for entities as read (minx NaN where it found
  // none), by entity index; the spatial index takes them over when it is built.
  mutable std::vector<Box> load_extents;
};

}  // namespace host::db
