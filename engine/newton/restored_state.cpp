#include "engine/restored_state.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>

#include "engine/errors.h"
#include "engine/radicand.h"
#include "bignum/products.h"
#include "bignum/check.h"
#include "bignum/decimal_conversion.h"
#include "bignum/natural_value.h"
#include "newton/newton_root.h"

namespace velmora::engine {
namespace {

bool allDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

}  // namespace

RootState restoredState(std::string_view radicandText, std::string rootDigits,
                        std::int64_t fractionDigits, bool display) {
  if (!allDigits(rootDigits)) throw std::invalid_argument("root digits expected");
  if (fractionDigits < 0) throw std::invalid_argument("negative fraction digit count");
  // Read at no precision: the radicand's own fraction triples, to which the
  // state's further digits add zero triples.
  Normalised n = normalise(radicandText, 0);
  if (const auto* refused = std::get_if<RefusedRadicand>(&n))
    throw std::invalid_argument(std::string(errorText(refused->error)));
  std::string typed;
  std::uint64_t z = 0;
  if (auto* s = std::get_if<ScaledRadicand>(&n)) {
    if (fractionDigits < s->fractionDigits)
      throw std::invalid_argument("fewer fraction digits than the radicand has");
    typed = std::move(s->digits);
    z = static_cast<std::uint64_t>(fractionDigits - s->fractionDigits);
    // The floor of the cube root of N = M 1000^z has one digit for each
    // triple of N, the first not zero: a count no run leaves (a fraction
    // digit count beyond the root digits given among them) is refused here,
    // before anything of its size is made.
    // A run writes that digit first: a root with a leading zero is refused.
    const std::uint64_t triples = (typed.size() + 2) / 3;
    if (rootDigits[0] == '0' || z > rootDigits.size() || rootDigits.size() - z != triples)
      throw std::invalid_argument("the root digits do not fit the radicand and fraction digit count");
  } else if (rootDigits.find_first_not_of('0') != std::string::npos ||
             static_cast<std::uint64_t>(fractionDigits) != rootDigits.size() - 1) {
    // The zero radicand: its root is "0" at start-up and a zero for each
    // root digit once continued, one more than the digits after the comma.
    throw std::invalid_argument("the zero radicand's root is a zero for each root digit");
  }

  RootState state;
  if (display) state.display = resultText(rootDigits, fractionDigits);
  state.fractionDigits = fractionDigits;
  const auto rootLength = static_cast<std::uint64_t>(rootDigits.size());
  state.rootDigits = Natural(std::move(rootDigits));
  // The zero radicand: the root 0, and so is the remainder.
  if (typed.empty()) return state;

  // The remainder N - D^3, N = M 1000^z with M the typed digits, when first
  // read; checked as a run's own remainder is, so that root digits that are
  // not the floor of the cube root are caught there (ResultCheckFailed),
  // never continued from. Its memory: N and D^3 in binary (0.42 bytes a
  // digit, 3 |D| digits each), D, GMP's room for the products, the typed
  // digits' value.
  const std::uint64_t bytes = (std::uint64_t{64} << 10) + 10 * rootLength + 2 * typed.size();
  state.remainder = NaturalAccess::deferred(
      [d = state.rootDigits, typed = std::move(typed), z] {
        const mpz_class m = fromDecimal(typed);
        const mpz_class& root = NaturalAccess::binary(d);
        mpz_class x = remainderOf(m, z, root);
        verifyLong(m, z, root, x, d.text());
        return x;
      },
      bytes);
  return state;
}

}  // namespace velmora::engine
