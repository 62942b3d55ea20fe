#include "entry_box/line_blocks.h"

#include <algorithm>
#include <cassert>

#include <QTextBoundaryFinder>

namespace velmora::ui {

namespace {

// The first place at or after `pos` where a cursor may stand: never inside a
// surrogate pair or a grapheme cluster. ASCII text may be cut anywhere.
qsizetype cursorStopFrom(const EntryText& text, qsizetype pos) {
  if (text.isAscii() || pos <= 0 || pos >= text.size()) return pos;
  // Clusters are short: a window around the place decides.
  constexpr qsizetype kAround = 32;
  const qsizetype from = std::max<qsizetype>(0, pos - kAround);
  const QString window = text.mid(from, 2 * kAround);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
  finder.setPosition(pos - from);
  if (finder.isAtBoundary()) return pos;
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? from + window.size() : from + next;
}

}  // namespace

void LineBlocks::clear() {
  blocks_.assign(1, Block{0, 0, nextId_++});
  summed_ = false;
}

void LineBlocks::cut(const EntryText& text, qsizetype from, qsizetype n, const Measure& measure,
                     std::vector<Block>& out) {
  // Pieces of kBlock to 2 kBlock characters (fewer only when the whole is),
  // none of them empty unless the whole is: each cut aims kBlock characters
  // or more past the one before and before the end, and the cursor stop
  // found there is at most 64 characters on (cursorStopFrom's window).
  const qsizetype pieces = std::max<qsizetype>(1, n / kBlock);
  qsizetype at = from;
  const qsizetype end = from + n;
  for (qsizetype i = 1; i <= pieces; ++i) {
    qsizetype next = i == pieces ? end : cursorStopFrom(text, from + n * i / pieces);
    next = std::clamp(next, at, end);
    assert(next > at || n == 0);
    out.push_back(Block{next - at, measure(text, at, next - at), nextId_++});
    at = next;
  }
}

void LineBlocks::reset(const EntryText& text, const Measure& measure) {
  // Made aside, then put in place: a failed allocation leaves the old blocks.
  std::vector<Block> fresh;
  fresh.reserve(static_cast<std::size_t>(text.size() / kBlock + 1));
  cut(text, 0, text.size(), measure, fresh);
  blocks_.swap(fresh);
  summed_ = false;
}

void LineBlocks::update(const EntryText& text, qsizetype pos, qsizetype removed, qsizetype inserted,
                        const Measure& measure) {
  // The blocks the change touched, in the old line.
  qsizetype first = blockOf(pos);
  qsizetype last = removed > 0 ? blockOf(pos + removed - 1) : first;
  qsizetype from = start(first);
  qsizetype n = start(last) + block(last).length - from - removed + inserted;
  // A block that has become small joins a neighbour.
  if (n < kBlock / 4) {
    if (last + 1 < count()) {
      ++last;
      n += block(last).length;
    } else if (first > 0) {
      --first;
      from = start(first);
      n += block(first).length;
    }
  }
  // The empty line keeps one empty block, a longer one has none: what the
  // change leaves of the blocks it touched comes to nothing only when it
  // touched them all (a neighbour joined has characters), and only then does
  // cut() make its one empty piece.
  assert(n > 0 || (first == 0 && last + 1 == count()));
  std::vector<Block> fresh;
  cut(text, from, n, measure, fresh);
  blocks_.erase(blocks_.begin() + first, blocks_.begin() + last + 1);
  blocks_.insert(blocks_.begin() + first, fresh.begin(), fresh.end());
  summed_ = false;
}

void LineBlocks::sum() const {
  if (summed_) return;
  starts_.resize(blocks_.size() + 1);
  lefts_.resize(blocks_.size() + 1);
  qsizetype at = 0;
  qint64 x = 0;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    starts_[b] = at;
    lefts_[b] = x;
    at += blocks_[b].length;
    x += blocks_[b].width;
  }
  starts_.back() = at;
  lefts_.back() = x;
  summed_ = true;
}

qsizetype LineBlocks::start(qsizetype b) const {
  sum();
  return starts_[static_cast<std::size_t>(b)];
}

qint64 LineBlocks::left(qsizetype b) const {
  sum();
  return lefts_[static_cast<std::size_t>(b)];
}

qint64 LineBlocks::width() const {
  sum();
  return lefts_.back();
}

qsizetype LineBlocks::blockOf(qsizetype pos) const {
  sum();
  // The last block whose start is at or before pos.
  const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, pos);
  return std::max<qsizetype>(0, (it - starts_.begin()) - 1);
}

qsizetype LineBlocks::blockAt(qint64 x) const {
  sum();
  const auto it = std::upper_bound(lefts_.begin(), lefts_.end() - 1, x);
  return std::max<qsizetype>(0, (it - lefts_.begin()) - 1);
}

}  // namespace velmora::ui
