#include "engine/state_numbers.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <variant>

#include "bignum/check.h"
#include "bignum/natural_value.h"
#include "bignum/two_threads.h"
#include "memory/memory_budget.h"
#include "run/tuning.h"
#include "engine/errors.h"
#include "engine/radicand.h"

namespace velmora::engine {
namespace {

// The bytes: this tag, the count of digits after the comma, the root's and
// the remainder's count of 64-bit words, then their words, lowest first, in
// the machine's own order (both processes run on one machine).
constexpr std::string_view kTag = "vmn1";
constexpr std::size_t kHeader = kTag.size() + 3 * sizeof(std::uint64_t);

std::size_t wordsOf(const mpz_class& v) { return mpz_size(v.get_mpz_t()); }

void putWord(std::string& out, std::uint64_t word) {
  char bytes[sizeof word];
  std::memcpy(bytes, &word, sizeof word);
  out.append(bytes, sizeof word);
}

std::uint64_t wordAt(std::string_view in, std::size_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, in.data() + at, sizeof word);
  return word;
}

void putNumber(std::string& out, const mpz_class& v) {
  const std::size_t at = out.size();
  out.resize(at + 8 * wordsOf(v));
  std::size_t written = 0;
  mpz_export(out.data() + at, &written, -1, sizeof(std::uint64_t), 0, 0, v.get_mpz_t());
}

mpz_class numberAt(std::string_view in, std::size_t at, std::size_t words) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), words, -1, sizeof(std::uint64_t), 0, 0, in.data() + at);
  return v;
}

}  // namespace

void workOutNumbers(const RootState& state, const std::atomic<bool>* stop) {
  const StopScope scope(stop);
  // One plan for both numbers, so that the remainder's products find the
  // pages the root's gave back: those of a continuation's peak.
  const std::uint64_t digits = NaturalAccess::hasText(state.rootDigits) ? state.rootDigits.text().size() : 0;
  const RunMemory memory((std::uint64_t{64} << 10) + 16 * digits);
  (void)NaturalAccess::binary(state.rootDigits);
  (void)NaturalAccess::binary(state.remainder);
}

std::string stateNumbers(const RootState& state, const std::atomic<bool>* stop) {
  workOutNumbers(state, stop);
  const mpz_class& root = NaturalAccess::binary(state.rootDigits);
  const mpz_class& remainder = NaturalAccess::binary(state.remainder);
  std::string out;
  out.reserve(kHeader + 8 * (wordsOf(root) + wordsOf(remainder)));
  out += kTag;
  putWord(out, static_cast<std::uint64_t>(state.fractionDigits));
  putWord(out, wordsOf(root));
  putWord(out, wordsOf(remainder));
  putNumber(out, root);
  putNumber(out, remainder);
  return out;
}

bool takeNumbers(const RootState& state, std::string_view radicandText, std::string_view numbers) {
  if (numbers.size() < kHeader || numbers.substr(0, kTag.size()) != kTag) return false;
  const std::uint64_t fractionDigits = wordAt(numbers, kTag.size());
  const std::uint64_t rootWords = wordAt(numbers, kTag.size() + 8);
  const std::uint64_t remainderWords = wordAt(numbers, kTag.size() + 16);
  const std::uint64_t payload = (numbers.size() - kHeader) / 8;
  if (fractionDigits != static_cast<std::uint64_t>(state.fractionDigits) || rootWords > payload ||
      remainderWords != payload - rootWords || (numbers.size() - kHeader) % 8 != 0 || rootWords == 0)
    return false;
  // Only a state rebuilt from its digits takes numbers: its text is what
  // they are checked against.
  if (!NaturalAccess::hasText(state.rootDigits)) return false;
  const Normalised n = normalise(radicandText, 0);
  const auto* s = std::get_if<ScaledRadicand>(&n);
  if (s == nullptr || state.fractionDigits < s->fractionDigits) return false;
  const auto z = static_cast<std::uint64_t>(state.fractionDigits - s->fractionDigits);

  mpz_class root = numberAt(numbers, kHeader, rootWords);
  mpz_class remainder = numberAt(numbers, kHeader + 8 * rootWords, remainderWords);
  const std::string& digits = state.rootDigits.text();
  const CheckPrimes check = CheckPrimes::draw();
  std::array<std::uint64_t, CheckPrimes::kCount> radicand = check.ofDigits(s->digits.data(), s->digits.size());
  for (std::size_t i = 0; i < radicand.size(); ++i) {
    const CheckModulus& p = check.moduli[i];
    radicand[i] = p.mul(radicand[i], p.powerOfTen(3 * z));
  }
  try {
    verifyRootAndRemainder(check, radicand, root, remainder, digits.data(), digits.size());
  } catch (const ResultCheckFailed&) {
    return false;
  }
  NaturalAccess::attach(state.rootDigits, std::move(root));
  NaturalAccess::attach(state.remainder, std::move(remainder));
  return true;
}

}  // namespace velmora::engine
