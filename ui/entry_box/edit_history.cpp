#include "entry_box/edit_history.h"

#include <cassert>

namespace velmora::ui {

namespace {

[[maybe_unused]] bool removesCharacters(EditHistory::Type type) {
  return type == EditHistory::Remove || type == EditHistory::RemoveSelection;
}

bool deletesCharacters(EditHistory::Type type) {
  return type == EditHistory::Delete || type == EditHistory::DeleteSelection;
}

}  // namespace

void EditHistory::clear() {
  runs_.clear();
  undoState_ = 0;
  separator_ = false;
}

void EditHistory::push(const Line& line, Run run) {
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(undoState_), runs_.end());
  if (separator_ && undoState_ > 0 && runs_.back().type != Separator)
    runs_.push_back(Run{Separator, line.cursor, 0, 1, {}, line.selStart, line.selEnd});
  separator_ = false;
  if (runs_.empty() || !merge(runs_.back(), run)) runs_.push_back(std::move(run));
  undoState_ = runs_.size();
}

// Whether `next`, recorded right after `last`, continues it: the same kind of
// command, the same selection, positions going on as they went.
bool EditHistory::merge(Run& last, const Run& next) {
  if (last.type != next.type || last.selStart != next.selStart || last.selEnd != next.selEnd)
    return false;
  const auto steps = [](const Run& run, int step) { return run.count == 1 || run.step == step; };
  switch (last.type) {
    case Insert:
      if (next.pos != last.pos + last.count) return false;
      last.chars.insert(last.chars.size(), next.chars);
      break;
    case Remove:
    case RemoveSelection:
    case Delete:
    case DeleteSelection:
      if (next.pos == last.pos - last.count && steps(last, -1) && steps(next, -1)) {
        // Positions going down: the new characters stood before the others.
        last.chars.insert(0, next.chars);
        last.step = -1;
      } else if (deletesCharacters(last.type) && next.pos == last.pos && steps(last, 0) &&
                 steps(next, 0)) {
        // Delete at one place: each character stood after the one before.
        last.chars.insert(last.chars.size(), next.chars);
        last.step = 0;
      } else {
        return false;
      }
      break;
    case Separator:
    case SetSelection:
      return false;
  }
  last.count += next.count;
  return true;
}

void EditHistory::addSetSelection(const Line& line) {
  push(line, Run{SetSelection, line.cursor, 0, 1, {}, line.selStart, line.selEnd});
}

void EditHistory::addInsert(const Line& line, qsizetype pos, const EntryText& chars) {
  if (chars.isEmpty()) return;
  push(line, Run{Insert, pos, 1, chars.size(), chars, -1, -1});
}

void EditHistory::addRemoval(const Line& line, Type type, qsizetype firstPos, int step,
                             EntryText chars, qsizetype selStart, qsizetype selEnd) {
  assert(removesCharacters(type) || deletesCharacters(type));
  assert(step == -1 || (step == 0 && deletesCharacters(type)));
  if (chars.isEmpty()) return;
  const qsizetype count = chars.size();
  push(line, Run{type, firstPos, step, count, std::move(chars), selStart, selEnd});
}

// The run's commands taken back, last first: the net change.
void EditHistory::undoRun(const Line& line, const Run& run) {
  switch (run.type) {
    case Separator:
      break;
    case SetSelection:
      line.selStart = run.selStart;
      line.selEnd = run.selEnd;
      line.cursor = run.pos;
      break;
    case Insert:
      line.text.remove(run.pos, run.count);
      line.changed(run.pos, run.count, 0);
      line.cursor = run.pos;
      break;
    case Remove:
    case RemoveSelection:
      // Each command put its character back and the cursor after it.
      line.text.insert(run.pos - run.count + 1, run.chars);
      line.changed(run.pos - run.count + 1, 0, run.count);
      line.cursor = run.pos + 1;
      break;
    case Delete:
    case DeleteSelection: {
      // Each command put its character back and the cursor before it.
      const qsizetype at = run.step == 0 ? run.pos : run.pos - run.count + 1;
      line.text.insert(at, run.chars);
      line.changed(at, 0, run.count);
      line.cursor = run.pos;
      break;
    }
  }
}

// The run's commands done again, first first: the net change.
void EditHistory::redoRun(const Line& line, const Run& run) {
  switch (run.type) {
    case Separator:
    case SetSelection:
      line.selStart = run.selStart;
      line.selEnd = run.selEnd;
      line.cursor = run.pos;
      break;
    case Insert:
      line.text.insert(run.pos, run.chars);
      line.changed(run.pos, 0, run.count);
      line.cursor = run.pos + run.count;
      break;
    case Remove:
    case RemoveSelection:
    case Delete:
    case DeleteSelection: {
      const qsizetype from = run.step == 0 ? run.pos : run.pos - run.count + 1;
      line.text.remove(from, run.count);
      line.changed(from, run.count, 0);
      line.selStart = run.selStart;
      line.selEnd = run.selEnd;
      line.cursor = from;
      break;
    }
  }
}

void EditHistory::undo(const Line& line) {
  while (undoState_ > 0) {
    const Run& run = runs_[--undoState_];
    undoRun(line, run);
    if (run.type == Separator) continue;
    // One undo takes back one kind of edit: it stops where the kind changes
    // (a separator stops typing, not the removal of a selection).
    if (undoState_ > 0) {
      const Type next = runs_[undoState_ - 1].type;
      if (next != run.type && next < RemoveSelection &&
          (run.type < RemoveSelection || next == Separator))
        break;
    }
  }
}

void EditHistory::redo(const Line& line) {
  while (undoState_ < runs_.size()) {
    const Run& run = runs_[undoState_++];
    redoRun(line, run);
    if (undoState_ < runs_.size()) {
      const Type next = runs_[undoState_].type;
      if (next != run.type && run.type < RemoveSelection && next != Separator &&
          (next < RemoveSelection || run.type == Separator))
        break;
    }
  }
}

}  // namespace velmora::ui
