// The attribute walk and the tag readers and writer built on it.
#include "kvdut/drawing/attributes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvdut/drawing/dxf_groups.h"

namespace {

constexpr short kAttributesFollow = 1;
// Counts groups 1 and 2 together, whichever comes first, so visit_entity accepts value before tag
// as well as tag before value.
constexpr int kPairComplete = 2;

// The first group 66 decides and later ones are not looked at. A null list or a list without the
// group leaves follows at 0, so the answer is false.
bool has_attributes(const sds_name block) {
  struct resbuf *list = sds_entget(block);
  short follows = 0;
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext)
    if (rb->restype == kAttributesFollowGroup) {
      follows = rb->resval.rint;
      break;
    }
  sds_relrb(list);
  return follows == kAttributesFollow;
}

enum class EntityOutcome { Next, Seqend, Visitor };

// Goes through one entity's groups, offering each complete pair.
EntityOutcome visit_entity(const sds_name entity, struct resbuf *list, const AttributeVisitor &visit) {
  // Zeroed, so a pair offered before any group 1 was met has an empty value and a null value_node,
  // which set_attrib_value tests for.
  AttributePair pair{};
  pair.attribute[0] = entity[0];
  pair.attribute[1] = entity[1];
  pair.list = list;
  int counter = 0;
  for (struct resbuf *rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == kValueGroup) {
      copy_text(pair.value, sizeof pair.value, rb->resval.rstring);
      pair.value_node = rb;
      ++counter;
    } else if (rb->restype == kTagGroup) {
      copy_text(pair.tag, sizeof pair.tag, rb->resval.rstring);
      ++counter;
    }
    if (counter == kPairComplete) {
      if (visit(pair)) return EntityOutcome::Visitor;
      counter = 0;
    }
    // Checked after the pair test, and it relies on group 0 coming ahead of groups 1 and 2 in the
    // list: another entity type then leaves here before its own texts can be taken for a tag and
    // value.
    if (rb->restype == kTypeGroup) {
      const char *type = rb->resval.rstring ? rb->resval.rstring : "";
      if (std::strcmp(type, kSeqendType) == 0) return EntityOutcome::Seqend;
      if (std::strcmp(type, kAttribType) != 0) return EntityOutcome::Next;
    }
  }
  return EntityOutcome::Next;
}

}  // namespace

WalkEnd walk_attributes(const sds_name block, const AttributeVisitor &visit) {
  if (!has_attributes(block)) return WalkEnd::NoAttributes;
  // Starts at the block reference itself, as sds_entnext then yields the entity stored right after
  // it, which is its first ATTRIB.
  sds_name current = {block[0], block[1]};
  sds_name next;
  while (sds_entnext(current, next) == RTNORM) {
    struct resbuf *list = sds_entget(next);
    const EntityOutcome outcome = visit_entity(next, list, visit);
    // Released before the outcome is looked at, so each way out of the loop frees the list. A
    // visitor must therefore finish with list and value_node, sds_entmod included, before it
    // returns.
    sds_relrb(list);
    if (outcome == EntityOutcome::Seqend) return WalkEnd::Seqend;
    if (outcome == EntityOutcome::Visitor) return WalkEnd::Visitor;
    current[0] = next[0];
    current[1] = next[1];
  }
  return WalkEnd::OutOfEntities;
}

int get_attrib_value(const sds_name block, const char *tag, char *out) {
  walk_attributes(block, [&](const AttributePair &pair) {
    if (std::strcmp(pair.tag, tag) != 0) return false;
    copy_text(out, kTextSize, pair.value);
    return true;
  });
  return RTNORM;
}

// One walk serves all tags, and it ends as soon as left reaches 0. The read flags keep the first
// value when the block repeats a tag. The inner loop does not stop at a match, so a tag listed
// twice in tags fills both outputs from the same attribute.
int get_attrib_values(const sds_name block, const char *const *tags, char *const *out, size_t count) {
  std::vector<bool> read(count, false);
  size_t left = count;
  if (left == 0) return RTNORM;
  walk_attributes(block, [&](const AttributePair &pair) {
    for (size_t i = 0; i < count; ++i) {
      if (read[i] || std::strcmp(pair.tag, tags[i]) != 0) continue;
      copy_text(out[i], kTextSize, pair.value);
      read[i] = true;
      --left;
    }
    return left == 0;
  });
  return RTNORM;
}

int set_attrib_value(const sds_name block, const char *tag, const char *text) {
  // Stays RTERROR unless sds_entmod succeeds, which covers a block without attributes, an
  // unmatched tag and a failed allocation alike.
  int result = RTERROR;
  walk_attributes(block, [&](const AttributePair &pair) {
    if (std::strcmp(pair.tag, tag) != 0) return false;
    if (!pair.value_node) return true;  // two tags and no value: nothing to replace
    // The list owns the new copy: the walk's release frees it with the list.
    char *copy = static_cast<char *>(std::malloc(kTextSize));
    if (!copy) return true;
    copy_text(copy, kTextSize, text);
    // The old string goes only once its replacement is filled, so a failed malloc leaves the list
    // intact for the release in walk_attributes.
    std::free(pair.value_node->resval.rstring);
    pair.value_node->resval.rstring = copy;
    if (sds_entmod(pair.list) == RTNORM) {
      sds_entupd(pair.attribute);
      result = RTNORM;
    }
    return true;
  });
  return result;
}
