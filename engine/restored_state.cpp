#include "engine/restored_state.h"

#include <cassert>
#include <stdexcept>
#include <utility>
#include <variant>

#include "engine/decimal_conversion.h"
#include "engine/natural_value.h"
#include "engine/newton_root.h"
#include "engine/radicand.h"

namespace velmora::engine {
namespace {

bool allDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// X: the typed digits followed by `zeroTriples` triples of zeros.
mpz_class scaled(const std::string& typed, std::uint64_t zeroTriples) {
  mpz_class x = fromDecimal(typed);
  if (zeroTriples > 0) {
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, 3 * zeroTriples);
    multiply(x, x, scale);
  }
  return x;
}

}  // namespace

RootState restoredState(std::string_view radicandText, std::string rootDigits,
                        std::int64_t fractionDigits) {
  if (!allDigits(rootDigits)) throw std::invalid_argument("root digits expected");
  // Read at no precision: the radicand's own fraction triples, to which the
  // state's further digits add zero triples.
  Normalised n = normalise(radicandText, 0);
  if (std::holds_alternative<RefusedRadicand>(n))
    throw std::invalid_argument(std::get<RefusedRadicand>(n).message);
  std::string typed;
  std::uint64_t zeroTriples = 0;
  if (auto* s = std::get_if<ScaledRadicand>(&n)) {
    if (fractionDigits < s->fractionDigits)
      throw std::invalid_argument("fewer fraction digits than the radicand has");
    typed = std::move(s->digits);
    zeroTriples = static_cast<std::uint64_t>(fractionDigits - s->fractionDigits);
  } else if (fractionDigits < 0) {
    throw std::invalid_argument("negative fraction digit count");
  }

  RootState state;
  state.display = resultText(rootDigits, fractionDigits);
  state.fractionDigits = fractionDigits;
  const auto rootLength = static_cast<std::uint64_t>(rootDigits.size());
  state.rootDigits = Natural(std::move(rootDigits));
  // The zero radicand: every root digit is 0, and so is the remainder.
  if (typed.empty()) return state;

  // X and D^3 in binary (about 0.42 bytes a digit, 3 |D| digits each) and
  // GMP's room for the product's pieces, with D's own binary form.
  const std::uint64_t bytes = 10 * rootLength + 2 * typed.size();
  state.remainder = NaturalAccess::deferred(
      [root = state.rootDigits, typed = std::move(typed), zeroTriples] {
        mpz_class x = scaled(typed, zeroTriples);
        const mpz_class& d = NaturalAccess::binary(root);
        mpz_class cube;
        multiply(cube, d, d);
        multiply(cube, cube, d);
        x -= cube;
        assert(sgn(x) >= 0 && "the root digits are above the cube root");
        return x;
      },
      bytes);
  return state;
}

}  // namespace velmora::engine
