// Where a character of a long line stands, without laying the line out.
#pragma once

#include <functional>
#include <vector>

#include <QtGlobal>

#include "entry_box/entry_text.h"

namespace velmora::ui {

// The line cut into blocks of a few hundred characters, each with its width
// in 1/64 pixel (the unit of Qt's text layout, so that sums are exact). The
// entry box lays out and draws only the blocks in view; these widths place
// them, and say which block holds a character or an x. An edit measures
// only the blocks it touched. A line of ten million characters keeps some
// twenty thousand blocks, 24 bytes each.
class LineBlocks {
 public:
  // Blocks are cut at this length, and kept between a quarter of it and
  // twice it as edits change them.
  static constexpr qsizetype kBlock = 512;

  // The width of characters [pos, pos + n) of the text, in 1/64 pixel.
  using Measure = std::function<qint64(const EntryText& text, qsizetype pos, qsizetype n)>;

  struct Block {
    qsizetype length = 0;
    qint64 width = 0;
    quint64 id = 0;  // new whenever the block's characters change
  };

  LineBlocks() { clear(); }

  // A fresh line; the empty line has one empty block.
  void reset(const EntryText& text, const Measure& measure);
  // The text changed at `pos`: `removed` characters went, `inserted` came.
  void update(const EntryText& text, qsizetype pos, qsizetype removed, qsizetype inserted,
              const Measure& measure);
  void clear();

  qsizetype count() const { return static_cast<qsizetype>(blocks_.size()); }
  const Block& block(qsizetype b) const { return blocks_[static_cast<std::size_t>(b)]; }
  qsizetype start(qsizetype b) const;
  qint64 left(qsizetype b) const;  // 1/64 pixel from the line's start
  qint64 width() const;
  // The block holding the character at `pos`; the last block for the end.
  qsizetype blockOf(qsizetype pos) const;
  // The block under `x` (1/64 pixel); the first or the last beyond the line.
  qsizetype blockAt(qint64 x) const;

 private:
  // Blocks of about kBlock characters for [from, from + n) of the text, cut
  // where a cursor may stand.
  void cut(const EntryText& text, qsizetype from, qsizetype n, const Measure& measure,
           std::vector<Block>& out);
  void sum() const;

  std::vector<Block> blocks_;
  quint64 nextId_ = 1;
  mutable std::vector<qsizetype> starts_;  // per block, and the length at the end
  mutable std::vector<qint64> lefts_;      // per block, and the width at the end
  mutable bool summed_ = false;
};

}  // namespace velmora::ui
