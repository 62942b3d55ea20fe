#include "bignum/products.h"
#include "newton/fraction_digits.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "newton/newton_root.h"
#include "bignum/two_threads.h"

namespace velmora::engine {
namespace {

// Guard bits above the n log2 10 a piece of n digits needs: a fraction cut to
// that many bits is within 2^-64 of a unit of its last digit.
constexpr long kPieceGuardBits = 64;
// A left-over fraction this close below one (2^7 units of 2^-64) may hide a
// carry into the digits: the carry is decided from the uncut fraction.
constexpr std::uint64_t kNearOne = ~std::uint64_t{0} - (std::uint64_t{1} << 7) + 1;
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
// 10^19, the largest power of ten in a 64-bit word: a piece is written 19
// digits at a time.
constexpr mp_limb_t kTenTo19 = 10000000000000000000ULL;

// A piece of n digits splits into a first part of this many and the rest,
// n / 2: where it splits, what it costs and which powers of ten it takes.
constexpr std::size_t firstPart(std::size_t n) { return n - n / 2; }

static_assert(sizeof(mp_limb_t) == 8 && GMP_NAIL_BITS == 0, "the digits are taken a 64-bit word at a time");

mp_limb_t wordPowerOfTen(int k) {
  mp_limb_t p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// Writes v < 10^width as `width` digits.
void writeWord(char* out, int width, mp_limb_t v) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// The top 64 bits of the fraction v / 2^F, F a multiple of 64: the floor of
// v 2^64 / 2^F.
std::uint64_t topWord(const mpz_class& v, long F) {
  const auto at = static_cast<mp_size_t>(F / 64 - 1);
  return mpz_size(v.get_mpz_t()) > static_cast<std::size_t>(at) ? mpz_getlimbn(v.get_mpz_t(), at) : 0;
}

// What the pieces of one conversion share.
class Pieces : public ConversionProgress {
 public:
  Pieces(char* base, std::size_t digits, const std::atomic<bool>* stop, const ConversionReport& report,
         const CheckPrimes* check, const SettledDigits& settled, PowersOfTen* powers)
      : Pieces(base, digits, leafDigits(), stop, report, check, settled, powers) {}

  // The most digits of a piece written directly, read once from the tuning
  // for the work planned and the splits made.
  static std::size_t leafDigits() { return std::max<std::size_t>(1, tuning().fractionLeafDigits); }

  bool leaf(std::size_t digits) const { return digits <= leaf_; }
  bool parallel(std::size_t digits) const { return twoCores() && digits >= parallel_; }

  // 10^exponent, worked out once for all the pieces that split there.
  std::shared_ptr<const mpz_class> power(std::size_t exponent) { return powers_(exponent); }

  const CheckPrimes* const check;

  // What a split of n digits of an F-bit fraction needs under the first
  // prime, worked out once for all the splits of that shape: 10^n1, 10^n2,
  // 2^-F and 2^(F-F2).
  struct SplitResidues {
    std::uint64_t tenToN1 = 0, tenToN2 = 0, inverseTwoToF = 0, twoToCut = 0;
  };
  const SplitResidues& residue(std::size_t n, long F) {
    const std::lock_guard lock(residuesLock_);
    auto [at, made] = residues_.try_emplace({n, F});
    if (made) {
      const std::size_t n1 = firstPart(n), n2 = n - n1;
      const CheckModulus& p = check->moduli[0];
      at->second.tenToN1 = p.powerOfTen(n1);
      at->second.inverseTwoToF = p.pow(p.inverse(2), static_cast<std::uint64_t>(F));
      at->second.twoToCut = p.powerOfTwo(static_cast<std::uint64_t>(F - std::min(F, fractionBitsFor(n2))));
      at->second.tenToN2 = p.powerOfTen(n2);
    }
    return at->second;
  }

  // The digits at out[0..length) are final and checked but for a carry
  // into a run of nines at their end; the beginning of the whole that is so
  // grows, and `settled` hears of it.
  void settle(const char* out, std::size_t length) {
    if (!settled_ || length == 0) return;
    const auto start = static_cast<std::size_t>(out - base_);
    const std::lock_guard lock(settledLock_);
    if (start + length <= prefix_) return;  // made again, and settled before
    auto& end = ranges_[start];
    end = std::max(end, start + length);
    const std::size_t before = prefix_;
    for (auto at = ranges_.begin(); at != ranges_.end() && at->first <= prefix_; at = ranges_.erase(at))
      prefix_ = std::max(prefix_, at->second);
    if (prefix_ > before) settled_(prefix_);
  }

  // The work of a conversion of `digits` digits, in the units pieceDone
  // counts: each level of splits costs about the same, its products' length
  // adding up to the whole, and so do the pieces written at the bottom.
  static std::size_t workFor(std::size_t digits, std::size_t leaf) {
    std::size_t levels = 1;
    for (std::size_t piece = digits; piece > leaf; piece = firstPart(piece)) ++levels;
    return digits * levels;
  }

 private:
  Pieces(char* base, std::size_t digits, std::size_t leaf, const std::atomic<bool>* stop,
         const ConversionReport& report, const CheckPrimes* check, const SettledDigits& settled,
         PowersOfTen* powers)
      : ConversionProgress(workFor(digits, leaf), stop, report),
        check(check),
        leaf_(leaf),
        parallel_(tuning().conversionParallelDigits),
        powers_(powers != nullptr ? *powers : own_),
        base_(base),
        settled_(settled) {}

  std::size_t leaf_, parallel_;
  PowersOfTen own_;
  PowersOfTen& powers_;
  std::mutex residuesLock_;
  std::map<std::pair<std::size_t, long>, SplitResidues> residues_;
  char* base_;
  const SettledDigits& settled_;
  std::mutex settledLock_;
  std::map<std::size_t, std::size_t> ranges_;  // settled ranges beyond the prefix
  std::size_t prefix_ = 0;
};

// A piece as written, and whether its digits are all nines: no carry can
// reach those, since a piece of n digits is below 10^n.
struct Written : FractionDigits {
  bool nines = false;
};

// A short piece, exactly: the fraction times 10^19 over and over, each time
// the word carried out of it being the next 19 digits.
Written writeLeaf(char* out, std::size_t n, const mpz_class& v, long F, bool last, Pieces& pieces) {
  const auto words = static_cast<std::size_t>(F / 64);
  std::vector<mp_limb_t> fraction(words, 0);
  mpz_export(fraction.data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, v.get_mpz_t());
  const auto times = [&](mp_limb_t m) { return mpn_mul_1(fraction.data(), fraction.data(), static_cast<mp_size_t>(words), m); };
  Written d;
  std::size_t at = 0;
  for (; at + 19 <= n; at += 19) {
    const mp_limb_t word = times(kTenTo19);
    writeWord(out + at, 19, word);
  }
  if (at < n) {
    const int rest = static_cast<int>(n - at);
    const mp_limb_t word = times(wordPowerOfTen(rest));
    writeWord(out + at, rest, word);
  }
  d.leftover = fraction[words - 1];
  d.nines = std::all_of(out, out + n, [](char c) { return c == '9'; });
  // The digits are read back as they stand in memory, not taken from the
  // words that were written: what the checks above vouch for is the text.
  strike(Fault::RootDigit, out + n / 2);
  if (pieces.check != nullptr) d.residue = pieces.check->moduli[0].ofDigits(out, n);
  // The last piece is no split's first half, which its split's product
  // checks: it is checked against its value worked out apart.
  if (last && pieces.check != nullptr) {
    mpz_class power, value;
    power = powerOfTen(n);
    value = v * power;
    mpz_fdiv_q_2exp(value.get_mpz_t(), value.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
    if (pieces.check->moduli[0].of(value) != d.residue) checkFailed("the last piece of the fraction's digits");
  }
  if (last) pieces.settle(out, n);
  pieces.pieceDone(n);
  return d;
}

// floor(v 10^n / 2^F) to out[0..n), 0 <= v < 2^F, F a multiple of 64; returns
// the fraction left over, below the true one by less than 2^-57.
//
// v 10^n1 = H 2^F + g splits the digits: H's are the first n1 and those of
// g / 2^F the other n2. H comes from v cut to F1 bits (enough for n1 digits),
// g / 2^F is exact and cut to F2 bits for its own digits. Cutting lowers a
// value by less than 2^-64 of a unit of its last digit (the guard bits), so a
// piece's digits come out one too low only where the true leftover lies
// within 2^-64 below one:
// - the first piece's digits v1 10^n1 = H - delta, delta < 2^-64, are H - 1
//   exactly when g / 2^F < delta. Then g's top word is 0 and the first
//   piece's leftover, g - delta + 1, is past one half: one is added to its
//   digits. (A true leftover g / 2^F near one keeps its piece's digits, and
//   the first piece's leftover is then past one half too, but g's top word is
//   not 0.)
// - the second piece's leftover lies within 2^-57 below one where a run of
//   nines or zeros crosses its end. Digits that are all nines are right as
//   they stand. Otherwise the uncut g decides at once, however long the run:
//   the exact leftover, the low F bits of g 10^n2, is either near one (no
//   carry) or below 2^-56 (one is added to the digits). That costs a product
//   the size of this split's, where making the piece again from the uncut g
//   would cost its whole conversion, and again at every level below.
//
// Checked, the split's product stands behind its first half: those digits
// must be H = (v 10^n1 - g) / 2^F modulo each prime.
Written writeNode(char* out, std::size_t n, const mpz_class& v, long F, bool top, bool last, Pieces& pieces,
                  const std::uint64_t* vResidue = nullptr) {
  pieces.checkStop();
  if (pieces.leaf(n)) return writeLeaf(out, n, v, F, last, pieces);
  const std::size_t n1 = firstPart(n);
  const std::size_t n2 = n - n1;
  const long F1 = std::min(F, fractionBitsFor(n1));
  const long F2 = std::min(F, fractionBitsFor(n2));

  // g = frac(v 10^n1) 2^F, exact; made again from v in the rare case the
  // second half needs it whole, rather than held through both halves.
  const auto fractionAfterFirstHalf = [&] {
    mpz_class g, product;
    multiply(product, v, *pieces.power(n1));
    mpz_tdiv_r_2exp(g.get_mpz_t(), product.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
    return g;
  };
  mpz_class g = fractionAfterFirstHalf();
  strike(Fault::ConversionProduct, g, static_cast<unsigned long>(F / 2));
  const bool gTiny = topWord(g, F) == 0;
  const mpz_class second = shiftedDown(g, F - F2);
  const mpz_class first = F1 < F ? shiftedDown(v, F - F1) : v;
  pieces.pieceDone(n);
  // The split's check, under the first prime: the digits of the first half
  // are H = (v 10^n1 - g) / 2^F. v's residue comes from the split above; g's
  // is read as the second half's input (which that half then takes as its
  // own) and the bits cut from it, and the first half's input is read for it
  // to take: a pass and a half over v's length, no more.
  std::uint64_t high = 0, firstResidue = 0, secondResidue = 0;
  const Pieces::SplitResidues* split = nullptr;  // this shape's, when checked
  if (pieces.check != nullptr) {
    const CheckModulus& p = pieces.check->moduli[0];
    const std::uint64_t vHere = vResidue != nullptr ? *vResidue : p.of(v);
    secondResidue = p.of(second);
    const auto cutWords = static_cast<std::size_t>((F - F2) / 64);
    const std::size_t gWords = std::min(cutWords, mpz_size(g.get_mpz_t()));
    const std::uint64_t cut = gWords == 0 ? 0 : mpn_mod_1(mpz_limbs_read(g.get_mpz_t()), static_cast<mp_size_t>(gWords), p.prime());
    split = &pieces.residue(n, F);
    const std::uint64_t gHere = p.add(p.mul(secondResidue, split->twoToCut), cut);
    firstResidue = F1 < F ? p.of(first) : vHere;
    high = p.mul(p.sub(p.mul(vHere, split->tenToN1), gHere), split->inverseTwoToF);
  }
  releaseLimbs(g);

  // The first half is mended and checked as soon as it is written: it is
  // then settled, while the second half may still be under way.
  Written left, right;
  const auto firstHalf = [&] {
    left = writeNode(out, n1, first, F1, false, false, pieces, pieces.check != nullptr ? &firstResidue : nullptr);
    if (F1 < F && gTiny && left.leftover >= kHalf) {
      incrementDigits(out, n1);
      left.nines = false;
      if (pieces.check != nullptr) left.residue = pieces.check->moduli[0].ofDigits(out, n1);
    }
    if (pieces.check != nullptr && left.residue != high) checkFailed("a split of the fraction's digits");
    pieces.settle(out, n1);
  };
  runBoth(top && pieces.parallel(n), firstHalf,
          [&] {
            right = writeNode(out + n1, n2, second, F2, false, last, pieces,
                              pieces.check != nullptr ? &secondResidue : nullptr);
          });
  if (F2 < F && right.leftover >= kNearOne && !right.nines) {
    pieces.checkStop();
    mpz_class exact;
    multiply(exact, fractionAfterFirstHalf(), *pieces.power(n2));
    right.leftover = topWord(exact, F);
    if (right.leftover < kHalf) {
      incrementDigits(out + n1, n2);
      // The digits now stand for floor(g 10^n2 / 2^F), read back from the
      // text against that product under the first prime.
      if (pieces.check != nullptr) {
        const CheckModulus& p = pieces.check->moduli[0];
        right.residue = p.ofDigits(out + n1, n2);
        mpz_fdiv_q_2exp(exact.get_mpz_t(), exact.get_mpz_t(), static_cast<mp_bitcnt_t>(F));
        if (p.of(exact) != right.residue) checkFailed("a carry into the fraction's digits");
      }
    }
  }

  Written d;
  d.leftover = right.leftover;
  d.nines = left.nines && right.nines;
  if (pieces.check != nullptr) {
    const CheckModulus& p = pieces.check->moduli[0];
    d.residue = p.add(p.mul(left.residue, split->tenToN2), right.residue);
  }
  return d;
}

}  // namespace

// Adds one to the decimal digits out[0..n), which are not all nines.
void incrementDigits(char* out, std::size_t n) {
  std::size_t i = n;
  while (i > 0 && out[i - 1] == '9') out[--i] = '0';
  assert(i > 0);
  if (i > 0) ++out[i - 1];
}

void makeSplitPowers(PowersOfTen& powers, std::size_t n) {
  // A level's pieces differ in length by one at most: two lengths a level.
  const std::size_t leaf = Pieces::leafDigits();
  std::set<std::size_t, std::greater<>> level{n};
  while (!level.empty() && *level.begin() > leaf) {
    std::set<std::size_t, std::greater<>> next;
    for (const std::size_t piece : level) {
      if (piece <= leaf) continue;
      const std::size_t n1 = firstPart(piece);
      powers(n1);
      next.insert({n1, piece - n1});
    }
    level = std::move(next);
  }
}

long fractionBitsFor(std::size_t n) {
  // log2 10 = 3.3219280948873623478..., rounded up; one bit more for the
  // rounding of the product.
  const auto bits = static_cast<long>(std::ceil(static_cast<long double>(n) * 3.3219280948873623479L)) + 1;
  return (bits + kPieceGuardBits + 63) / 64 * 64;
}

FractionDigits writeFractionDigits(char* out, std::size_t n, const mpz_class& f, long F,
                                   const std::atomic<bool>* stop, const ConversionReport& report,
                                   const CheckPrimes* check, const SettledDigits& settled,
                                   const std::uint64_t* fResidue, PowersOfTen* powers) {
  assert(mpz_sgn(f.get_mpz_t()) == 0 ||
         (mpz_sgn(f.get_mpz_t()) > 0 && static_cast<long>(mpz_sizeinbase(f.get_mpz_t(), 2)) <= F));
  Pieces pieces(out, n, stop, report, check, settled, powers);
  // Whole words: f / 2^F = (f 2^pad) / 2^(F + pad).
  const long pad = (64 - F % 64) % 64;
  mpz_class padded;
  if (pad != 0) mpz_mul_2exp(padded.get_mpz_t(), f.get_mpz_t(), static_cast<mp_bitcnt_t>(pad));
  const mpz_class& whole = pad != 0 ? padded : f;
  if (n == 0) {
    FractionDigits d;
    d.leftover = topWord(whole, F + pad);
    return d;
  }
  // f 2^pad under the first prime, when f's is known.
  std::uint64_t padded0 = 0;
  if (check != nullptr && fResidue != nullptr)
    padded0 = check->moduli[0].mul(*fResidue, check->moduli[0].powerOfTwo(static_cast<std::uint64_t>(pad)));
  return writeNode(out, n, whole, F + pad, true, true, pieces,
                   check != nullptr && fResidue != nullptr ? &padded0 : nullptr);
}

}  // namespace velmora::engine
