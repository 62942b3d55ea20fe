// The undo history of the entry box.
#pragma once

#include <functional>
#include <vector>

#include "entry_box/entry_text.h"

namespace velmora::ui {

// Undo and redo as QLineEdit does them: a command for every character
// inserted or removed and for every selection removed, separators where the
// cursor moved between edits, and an undo that takes back commands until the
// kind of edit changes. The commands of one edit are kept together as a run
// (a position, how it moves from one command to the next, and the characters
// in text order), so a selection of millions of characters removed is one
// entry holding its text, which a long ASCII text shares.
class EditHistory {
 public:
  enum Type { Separator, Insert, Remove, Delete, RemoveSelection, DeleteSelection, SetSelection };

  // The state that undo and redo change; `changed` hears of each change of
  // the text: at `pos`, `removed` characters went and `inserted` came.
  struct Line {
    EntryText& text;
    qsizetype& cursor;
    qsizetype& selStart;
    qsizetype& selEnd;
    std::function<void(qsizetype pos, qsizetype removed, qsizetype inserted)> changed;
  };

  void clear();
  // The next command starts a new group (the cursor moved, a paste begins).
  void separate() { separator_ = true; }

  // One command each, recorded with the line as it is before the change.
  void addSetSelection(const Line& line);
  // Characters typed or pasted at `pos`, one Insert command each.
  void addInsert(const Line& line, qsizetype pos, const EntryText& chars);
  // Characters removed by one kind of removal, one command each: the first
  // command at `firstPos`, each next one `step` (-1 or 0) further; `chars`
  // are the removed characters in the order they stood in the text.
  void addRemoval(const Line& line, Type type, qsizetype firstPos, int step, EntryText chars,
                  qsizetype selStart, qsizetype selEnd);

  bool canUndo() const { return undoState_ > 0; }
  bool canRedo() const { return undoState_ < runs_.size(); }
  void undo(const Line& line);
  void redo(const Line& line);

 private:
  struct Run {
    Type type = Separator;
    qsizetype pos = 0;    // the first command's position (the cursor for a separator)
    int step = 0;         // position change from one command to the next
    qsizetype count = 1;  // commands in the run
    EntryText chars;      // the characters the commands insert or remove, in text order
    qsizetype selStart = 0;
    qsizetype selEnd = 0;
  };

  void push(const Line& line, Run run);
  static bool merge(Run& last, const Run& next);
  static void undoRun(const Line& line, const Run& run);
  static void redoRun(const Line& line, const Run& run);

  std::vector<Run> runs_;
  std::size_t undoState_ = 0;  // runs before it are done, runs from it on undone
  bool separator_ = false;
};

}  // namespace velmora::ui
