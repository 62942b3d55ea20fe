// Arithmetic modulo a prime p < 2^50 on residues held in doubles, and the
// bounds that keep it exact.
//
// A residue is any integer-valued double congruent to the value; the
// transforms let it grow to a few multiples of p between reductions (lazy
// reduction) and say, at each step, how far. Bounds below are in units of p:
// "κ" means |x| <= κ·p.
//
// The product x·t (|t| <= τ·p) is exact in two parts: h = fl(x·t), and
// l = x·t - h by one fused multiply-add. The quotient q = round(h / p) comes
// from the precomputed 1/p, and x·t - q·p = fma(-q, p, h) + l, both steps exact
// because the results are integers below 2^53. The rounding of q uses the sum
// with 1.5·2^52, exact for |h/p| < 2^51.
#pragma once

#include "ntt/lanes.h"
#include "ntt/primes.h"

#include <cfloat>
#include <cstdint>
#include <limits>

#if defined(__FAST_MATH__)
#error "the transforms need exact floating point: build them without -ffast-math"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the transforms need doubles evaluated as doubles (FLT_EVAL_METHOD 0)"
#endif

namespace velmora::engine::ntt {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "the transforms need IEEE double precision");

// x + kRound - kRound is x rounded to the nearest integer, for |x| < 2^51.
inline constexpr double kRound = 6755399441055744.0;  // 1.5·2^52

// ---- Bounds, in units of p ------------------------------------------------
//
// Every prime is below 2^50·(1 - 2^-13) (ntt_primes.h), so p·2^-52 < 1/4 and
// an error of |x·t|·2^-52 is at most κ·τ/4 of p.
inline constexpr double kPrimeRatio = 1.0 - 0x1p-13;  // p / 2^50 <= this
static_assert(kPrimeCeiling <= 0x1p50 * kPrimeRatio);

// |lazyMulMod(x, t)| <= lazyMulModBound(κ, τ)·p: the rounding of q to an integer
// leaves p/2, and the two roundings of h·(1/p) leave |x·t|·(2^-52 + 2^-106).
constexpr double lazyMulModBound(double kappa, double tau) {
  return 0.5 + kappa * tau * kPrimeRatio / 4 * (1 + 0x1p-52);
}
// |h/p| < 2^51, where the rounding of q is exact.
constexpr bool lazyMulModExact(double kappa, double tau) {
  return kappa * tau * kPrimeRatio * (1 + 0x1p-50) < 2;
}
// |reduce(x)| <= reduceBound(κ)·p; for κ < 3.99 the result is the centred
// residue itself, |r| <= (p - 1)/2, as it is an integer within p/2 + 1/2.
constexpr double reduceBound(double kappa) { return 0.5 + kappa * 0x1p-53; }

// Twiddles and constants are centred residues: τ = 1/2.
inline constexpr double kTwiddle = 0.5;
// A reduced residue, used as the second factor of a product.
inline constexpr double kReduced = reduceBound(8);

// ---- Operations -----------------------------------------------------------

// A prime and its reciprocal in every lane.
template <int W>
struct Modulus {
  Lanes<W> p;
  Lanes<W> inverse;  // fl(1/p)
  double scalarP;
};

template <int W>
VELMORA_NTT_INLINE Modulus<W> modulusOf(double p) {
  return {broadcast<W>(p), broadcast<W>(1.0 / p), p};
}

// r ≡ x·t (mod p), |r| <= lazyMulModBound(κ, τ)·p, provided lazyMulModExact(κ, τ):
// lazy, a residue within that bound rather than reduced (ntt/primes.h's
// mulMod is the exact product on integers).
template <int W>
VELMORA_NTT_INLINE Lanes<W> lazyMulMod(Lanes<W> x, Lanes<W> t, const Modulus<W>& m) {
  const Lanes<W> round = broadcast<W>(kRound);
  const Lanes<W> h = x * t;
  const Lanes<W> l = fma<W>(x, t, -h);
  const Lanes<W> q = fma<W>(h, m.inverse, round) - round;
  return fma<W>(-q, m.p, h) + l;
}

// r ≡ x (mod p), |r| <= reduceBound(κ)·p.
template <int W>
VELMORA_NTT_INLINE Lanes<W> reduce(Lanes<W> x, const Modulus<W>& m) {
  const Lanes<W> round = broadcast<W>(kRound);
  const Lanes<W> q = fma<W>(x, m.inverse, round) - round;
  return fma<W>(-q, m.p, x);
}

// The residue of x in [0, p), for |x| <= p/2 + 1.
template <int W>
VELMORA_NTT_INLINE Lanes<W> normalise(Lanes<W> x, const Modulus<W>& m) {
  return addWhereNegative<W>(x, m.p);
}

// The centred double of a residue 0 <= r < p.
inline double centred(std::uint64_t r, std::uint64_t p) {
  return r > p / 2 ? -static_cast<double>(p - r) : static_cast<double>(r);
}

}  // namespace velmora::engine::ntt
