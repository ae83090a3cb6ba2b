// The undo journal: for every step of work (one command or typed line with
// the input it causes), the entities it changed as they were before and
// after, so that a step is undone and redone whole. An entity that was as
// read is put back as read, so a drawing edited and undone saves the file's
// own bytes. It holds only what changed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvdhost/db/drawing.h"

namespace host::db {

// One entity as a step found or left it; absent before it was made.
struct EntityState {
  bool exists = true;
  Entity entity;
};

// The entity's state now (index < the drawing's entity count).
EntityState take_state(const Drawing &drawing, int32_t index);
// Puts the entity back to a state taken earlier; an absent state deletes it.
void put_state(Drawing &drawing, int32_t index, const EntityState &state);

class UndoJournal {
 public:
  // Before entity `index` changes (entmod, entdel): keeps its state, the
  // first time in the open step.
  void note_change(const Drawing &drawing, int32_t index);
  // Before an entity is made: opens the step, so that the handle seed it
  // moves is kept as it was.
  void note_making(const Drawing &drawing);
  // After entity `index` was made: it was absent before the step.
  void note_made(const Drawing &drawing, int32_t index);
  // Names the steps opened from now on (the typed line that starts them).
  void set_label(std::string label) { label_ = std::move(label); }
  // Ends the open step: one that changed something becomes the step to
  // undo, and the steps undone before it can no longer be redone.
  void seal(const Drawing &drawing);
  // True when the open step has changed something.
  bool step_changed() const { return is_open_ && !open_.changes.empty(); }
  // Undoes the last step, or redoes the last one undone: its label, and the
  // entities it touched into `touched`; false when there is none.
  bool undo(Drawing &drawing, std::string &label, std::vector<int32_t> &touched);
  bool redo(Drawing &drawing, std::string &label, std::vector<int32_t> &touched);
  // Forgets every step (a new drawing).
  void clear();

  size_t undo_steps() const { return done_.size(); }
  size_t redo_steps() const { return undone_.size(); }
  // Keeps at most `steps` steps to undo (at least one); the oldest go first.
  void set_step_limit(size_t steps);
  size_t step_limit() const { return limit_; }
  // True when steps were let go for the limit since the last clear.
  bool forgot_steps() const { return forgot_; }

  static constexpr size_t kDefaultStepLimit = 1000;

 private:
  struct Seed {
    uint64_t next_handle = 1;
    bool handles_made = false;
    std::vector<AddedLayer> added_layers;  // a layer goes with the entity that made it
  };
  struct Change {
    int32_t index = -1;
    EntityState before, after;
  };
  struct Step {
    std::string label;
    std::vector<Change> changes;
    Seed seed_before, seed_after;
  };
  void open(const Drawing &drawing);
  void trim();  // lets the oldest steps go past the limit
  static Seed seed_of(const Drawing &drawing) {
    return {drawing.next_handle, drawing.handles_made, drawing.added_layers};
  }
  static void put_seed(Drawing &drawing, const Seed &seed);

  bool is_open_ = false;
  Step open_;
  std::unordered_map<int32_t, size_t> open_index_;  // entity -> its change in open_
  std::deque<Step> done_;
  std::vector<Step> undone_;
  size_t limit_ = kDefaultStepLimit;
  bool forgot_ = false;
  std::string label_;
};

}  // namespace host::db
