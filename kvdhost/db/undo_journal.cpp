// The undo journal's steps, and the two operations that take an entity's
// state and put it back.
#include "kvdhost/db/undo_journal.h"

#include <algorithm>

namespace host::db {

// Keeps steps of entity changes and moves whole steps between a done list and an undone list. A
// change must be noted before the entity is altered and a new entity after it is added; seal then
// reads the final states, and undo or redo writes one side back with the handle seed and added
// layers.
EntityState take_state(const Drawing &drawing, int32_t index) {
  return EntityState{true, drawing.entities[static_cast<size_t>(index)]};
}

void put_state(Drawing &drawing, int32_t index, const EntityState &state) {
  Entity &entity = drawing.entities[static_cast<size_t>(index)];
  // The entity keeps its slot and is only flagged, so the indexes held by other steps still point
  // at the right entities.
  if (!state.exists) {
    entity.deleted = true;
    return;
  }
  entity = state.entity;
}

void UndoJournal::open(const Drawing &drawing) {
  if (is_open_) return;
  is_open_ = true;
  open_ = Step{label_, {}, seed_of(drawing), {}};
  open_index_.clear();
}

void UndoJournal::note_change(const Drawing &drawing, int32_t index) {
  open(drawing);
  // Two edits of entity 7 in one step give one change, whose before state predates both.
  if (open_index_.count(index)) return;
  open_index_[index] = open_.changes.size();
  open_.changes.push_back({index, take_state(drawing, index), {}});
}

void UndoJournal::note_making(const Drawing &drawing) { open(drawing); }

void UndoJournal::note_made(const Drawing &drawing, int32_t index) {
  open(drawing);
  // Indexing the new entity makes a later note_change in this step a no-op, so undo still returns
  // it to absent.
  open_index_[index] = open_.changes.size();
  open_.changes.push_back({index, EntityState{false, {}}, {}});
}

void UndoJournal::seal(const Drawing &drawing) {
  if (!is_open_) return;
  is_open_ = false;
  open_index_.clear();
  // A step that was opened but changed nothing is dropped here, before undone_ is cleared, so redo
  // stays possible.
  if (open_.changes.empty()) return;
  for (Change &change : open_.changes) change.after = take_state(drawing, change.index);
  open_.seed_after = seed_of(drawing);
  done_.push_back(std::move(open_));
  undone_.clear();
  trim();
  open_ = Step{};
}

void UndoJournal::put_seed(Drawing &drawing, const Seed &seed) {
  drawing.next_handle = seed.next_handle;
  drawing.handles_made = seed.handles_made;
  drawing.added_layers = seed.added_layers;
}

bool UndoJournal::undo(Drawing &drawing, std::string &label, std::vector<int32_t> &touched) {
  // Pending work is closed first and so becomes the step undone here.
  seal(drawing);
  if (done_.empty()) return false;
  Step step = std::move(done_.back());
  done_.pop_back();
  touched.clear();
  for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
    put_state(drawing, it->index, it->before);
    touched.push_back(it->index);
  }
  put_seed(drawing, step.seed_before);
  label = step.label;
  undone_.push_back(std::move(step));
  return true;
}

bool UndoJournal::redo(Drawing &drawing, std::string &label, std::vector<int32_t> &touched) {
  // If pending work changed something, sealing it empties undone_ and this returns false.
  seal(drawing);
  if (undone_.empty()) return false;
  Step step = std::move(undone_.back());
  undone_.pop_back();
  touched.clear();
  for (const Change &change : step.changes) {
    put_state(drawing, change.index, change.after);
    touched.push_back(change.index);
  }
  put_seed(drawing, step.seed_after);
  label = step.label;
  done_.push_back(std::move(step));
  return true;
}

void UndoJournal::clear() {
  is_open_ = false;
  open_ = Step{};
  open_index_.clear();
  done_.clear();
  undone_.clear();
  forgot_ = false;
}

void UndoJournal::set_step_limit(size_t steps) {
  // A limit of 0 becomes 1, so the latest step can be undone.
  limit_ = std::max<size_t>(steps, 1);
  trim();
}

void UndoJournal::trim() {
  while (done_.size() > limit_) {
    done_.pop_front();
    forgot_ = true;
  }
}

}  // namespace host::db
