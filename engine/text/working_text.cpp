/*
 * Turns a Working, the record of a digit-by-digit cube root, into a plain-text page in English or
 * Russian. workingText writes the title and fraction-digit count, the radicand split into its
 * leading group and triples, the legend, one aligned block for the leading group and one for each
 * recorded step, a closing note and the result string the caller passes in. groupBlock and
 * stepBlock turn the record into labelled Rows, which writeBlock lays out with one label width
 * shared across blocks; WorkingWords supplies the wording, whose "{}" slots fill replaces in
 * order.
 */
#include "engine/working_text.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace velmora::engine {
namespace {

// The pattern with each "{}" replaced by the next value.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "{}" is replaced only while values remain; after that it is copied as is, and surplus
    // values are dropped. Example: fill("Step {}: bring down {}", {"2", "005"}) gives "Step 2:
    // bring down 005".
    if (pattern.compare(i, 2, "{}") == 0 && value != values.end()) {
      text += *value++;
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

// Columns are counted in characters; every character of the page is one
// column wide in a monospaced font, and UTF-8 continuation bytes take none.
std::size_t width(std::string_view text) {
  // Counts the bytes whose top two bits are not 10, so only ASCII and UTF-8 lead bytes count: "d³"
  // is three bytes but two columns.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void pad(std::string& line, std::size_t columns) {
  const std::size_t w = width(line);
  if (w < columns) line.append(columns - w, ' ');
}

std::string superscript(std::string_view digits) {
  static constexpr std::string_view kSuperscripts[] = {"⁰", "¹", "²", "³", "⁴",
                                                       "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string text;
  // Each character must be '0' to '9', since c − '0' indexes the table directly.
  for (char c : digits) text += kSuperscripts[c - '0'];
  return text;
}

// One line of a block: a label, a number right-aligned in the block's column,
// and a note after it.
struct Row {
  std::string label;
  std::string number;
  std::string note;
};

struct Block {
  std::string heading;
  std::vector<Row> rows;
};

void writeBlock(std::string& page, const Block& block, std::size_t labelColumns) {
  std::size_t numberColumns = 0;
  // Numbers are ASCII digit strings, so their byte size is their width; the widest one sets this
  // block's own number column.
  for (const Row& row : block.rows) numberColumns = std::max(numberColumns, row.number.size());
  page += block.heading;
  page += '\n';
  for (const Row& row : block.rows) {
    std::string line = "  " + row.label;
    // Pads so that every number ends at column 2 + labelColumns + 2 + numberColumns: with 12 and
    // 6, the number "272" is padded to 19 and ends at 22.
    pad(line, 2 + labelColumns + 2 + numberColumns - row.number.size());
    line += row.number;
    if (!row.note.empty()) line += "  " + row.note;
    page += line;
    page += '\n';
  }
}

std::string subtrahendLabel(int t) {
  // t must be 0 to 9 to stay one character; for 5 the label reads "5·d1 + 5²·d3 + 5³".
  const std::string digit(1, static_cast<char>('0' + t));
  return digit + "·d1 + " + digit + "²·d3 + " + digit + "³";
}

Block groupBlock(const Working& w, const WorkingWords& words) {
  return {std::string(words.leadingGroup),
          {{"f", w.group.f, {}},
           {std::string(words.groupRoot), w.group.root, {}},
           {"d³", w.group.cube, {}},
           {"f1 = f − d³", w.group.remainder, {}}}};
}

Block stepBlock(const WorkingStep& step, std::size_t number, const WorkingWords& words) {
  // words.step gets two values, the 1-based step number and the triple brought down, so it needs
  // two "{}".
  Block block{fill(words.step, {std::to_string(number), step.triple}), {}};
  auto& rows = block.rows;
  rows.push_back({"f2 = 1000·f1 + c", step.f2, {}});
  rows.push_back({"d1 = 300·d²", step.d1, {}});
  rows.push_back({"d3 = 30·d", step.d3, {}});
  rows.push_back({std::string(words.trial), std::to_string(step.trial),
                  step.trialCapped ? std::string(words.trialCapped) : std::string()});
  // Each rejected digit, in the order stored in overshoots, gets a row with its subtrahend before
  // the row of the digit that was kept.
  for (const Overshoot& o : step.overshoots) {
    const std::string digit(1, static_cast<char>('0' + o.digit));
    rows.push_back({subtrahendLabel(o.digit), o.subtrahend, fill(words.tooBig, {digit})});
  }
  const std::string digit(1, static_cast<char>('0' + step.digit));
  rows.push_back({subtrahendLabel(step.digit), step.subtrahend, fill(words.kept, {digit})});
  rows.push_back({"f1 = f2 − (" + subtrahendLabel(step.digit) + ")", step.remainder, {}});
  rows.push_back({"d", step.rootDigits, {}});
  return block;
}

// Initialised by position, so each string must stay in the place of its WorkingWords member; the
// legend ends in a newline because workingText adds only one more after it.
constexpr WorkingWords kEnglish{
    "Cube root of {}, digit by digit",
    "Digits after the comma: {}",
    "Leading group {}, then one triple for each further root digit.",
    "d is the root found so far and f1 its remainder; d1 = 300·d², d3 = 30·d.\n"
    "Each step brings down the next triple c: f2 = 1000·f1 + c.\n"
    "The next digit t is the largest with t·d1 + t²·d3 + t³ ≤ f2. The trial\n"
    "digit f2 : d1 (at most 9) can be too big; it is then lowered by one.\n",
    "Leading group",
    "d, the largest with d³ ≤ f",
    "No triple follows: the leading group gives the whole root.",
    "Step {}: bring down {}",
    "trial digit f2 : d1",
    "d1 goes into f2 ten times or more",
    "> f2: {} is too big",
    "≤ f2: the digit is {}",
    "… Steps not shown: {}",
    "The radicand is 0, and so is its root.",
    "Result: {}",
};

constexpr WorkingWords kRussian{
    "Кубический корень из {} по разрядам",
    "Знаков после запятой: {}",
    "Начальная группа {}, затем по тройке цифр на каждый следующий разряд корня.",
    "d — уже найденная часть корня, f1 — остаток; d1 = 300·d², d3 = 30·d.\n"
    "Каждый шаг сносит следующую тройку цифр c: f2 = 1000·f1 + c.\n"
    "Следующая цифра t — наибольшая, при которой t·d1 + t²·d3 + t³ ≤ f2.\n"
    "Пробная цифра f2 : d1 (не больше 9) может оказаться велика;\n"
    "тогда её уменьшают на единицу.\n",
    "Начальная группа",
    "d, наибольшее с d³ ≤ f",
    "Троек больше нет: весь корень даёт начальная группа.",
    "Шаг {}: сносим {}",
    "пробная цифра f2 : d1",
    "d1 укладывается в f2 десять раз и больше",
    "> f2: {} — много",
    "≤ f2: цифра {}",
    "… Не показано шагов: {}",
    "Подкоренное число равно 0, и корень равен 0.",
    "Результат: {}",
};

}  // namespace

const WorkingWords& englishWorkingWords() { return kEnglish; }
const WorkingWords& russianWorkingWords() { return kRussian; }

std::string workingText(const Working& w, const WorkingWords& words, std::string_view result) {
  std::string page = fill(words.title, {w.radicand}) + '\n';
  if (w.zero) {
    page += '\n';
    page += words.zero;
    page += "\n\n" + fill(words.result, {result}) + '\n';
    return page;
  }
  page += fill(words.fraction, {std::to_string(w.fractionDigits)}) + "\n\n";

  // The scaled radicand, split as the method takes it.
  std::string split = w.group.f;
  for (const WorkingStep& step : w.steps) split += ' ' + step.triple;
  if (!w.complete()) split += " …";
  // With k fraction digits the radicand was scaled by 1000^k; for k = 2 the left side reads "2 ·
  // 1000²" when the radicand is 2.
  const std::string scaled =
      w.fractionDigits > 0 ? w.radicand + " · 1000" + superscript(std::to_string(w.fractionDigits))
                           : w.radicand;
  // The equation is left out when both sides read the same, as when an integer radicand is its own
  // leading group.
  if (scaled != split) page += scaled + " = " + split + '\n';
  if (w.totalSteps > 0) {
    page += fill(words.split, {w.group.f}) + "\n\n";
    page += words.legend;
  }
  page += '\n';

  std::vector<Block> blocks{groupBlock(w, words)};
  for (std::size_t i = 0; i < w.steps.size(); ++i) blocks.push_back(stepBlock(w.steps[i], i + 1, words));
  // One label width for all blocks keeps the labels aligned down the page; number widths are still
  // worked out per block.
  std::size_t labelColumns = 0;
  for (const Block& block : blocks)
    for (const Row& row : block.rows) labelColumns = std::max(labelColumns, width(row.label));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) page += '\n';
    writeBlock(page, blocks[i], labelColumns);
  }

  // At most one note: no triples at all, or else the count of hidden steps when the record is
  // incomplete, e.g. 12 − 5 = 7.
  if (w.totalSteps == 0) {
    page += '\n';
    page += words.noTriples;
    page += '\n';
  } else if (!w.complete()) {
    page += '\n' + fill(words.moreSteps, {std::to_string(w.totalSteps - w.steps.size())}) + '\n';
  }
  page += '\n' + fill(words.result, {result}) + '\n';
  return page;
}

}  // namespace velmora::engine
