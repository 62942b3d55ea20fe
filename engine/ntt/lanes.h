// Lanes of doubles: the few vector operations the transforms are written in,
// for a width W of 1, 4 or 8 doubles.
//
// W = 8 is one AVX-512 register, W = 4 one AVX2 register; the code built for
// them is compiled under a target attribute (ntt_kernels.cpp), into which all
// of these functions are inlined. W = 1 is plain double arithmetic and builds
// with any compiler. Nothing here may be compiled as a separate call: an
// out-of-line copy would be built for the base instruction set.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define VELMORA_NTT_INLINE inline __attribute__((always_inline))
#define VELMORA_NTT_HAS_VECTORS 1
#else
#define VELMORA_NTT_INLINE inline
#define VELMORA_NTT_HAS_VECTORS 0
#endif

// GCC on x86: its built-ins for what the vector extensions do not say (fused
// multiply-adds, gathers), declared with the intrinsics' header. Clang's
// differ; its kernels go by loops over the lanes.
#if VELMORA_NTT_HAS_VECTORS && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELMORA_NTT_X86_BUILTINS 1
#include <immintrin.h>
#else
#define VELMORA_NTT_X86_BUILTINS 0
#endif

// Loops over the lanes of a register or over a register file, unrolled so
// that the registers stay registers.
#if defined(__clang__)
#define VELMORA_NTT_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define VELMORA_NTT_UNROLL _Pragma("GCC unroll 16")
#else
#define VELMORA_NTT_UNROLL
#endif

namespace velmora::engine::ntt {

template <int W>
struct LaneType;
template <>
struct LaneType<1> {
  using type = double;
};
#if VELMORA_NTT_HAS_VECTORS
template <>
struct LaneType<4> {
  typedef double type __attribute__((vector_size(32)));
};
template <>
struct LaneType<8> {
  typedef double type __attribute__((vector_size(64)));
};
#endif

template <int W>
using Lanes = typename LaneType<W>::type;

// Lanes of 64-bit words, as wide as Lanes<W>.
template <int W>
struct WordLaneType;
#if VELMORA_NTT_HAS_VECTORS
template <>
struct WordLaneType<4> {
  typedef std::uint64_t type __attribute__((vector_size(32)));
};
template <>
struct WordLaneType<8> {
  typedef std::uint64_t type __attribute__((vector_size(64)));
};
#endif

template <int W>
using WordLanes = typename WordLaneType<W>::type;

template <int W>
VELMORA_NTT_INLINE Lanes<W> load(const double* p) {
  Lanes<W> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <int W>
VELMORA_NTT_INLINE void store(double* p, Lanes<W> v) {
  std::memcpy(p, &v, sizeof v);
}

template <int W>
VELMORA_NTT_INLINE Lanes<W> broadcast(double x) {
  if constexpr (W == 1) {
    return x;
  } else {
    return Lanes<W>{} + x;
  }
}

inline double fusedMultiplyAdd(double a, double b, double c) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_fma(a, b, c);
#else
  return std::fma(a, b, c);
#endif
}

// a·b + c rounded once, lane by lane: one instruction in the AVX2 and
// AVX-512 kernels. GCC's x86 built-ins say so outright (they are expanded in
// the kernels they are inlined into); elsewhere a loop over the lanes, which
// the compilers vectorise where the target has FMA.
template <int W>
VELMORA_NTT_INLINE Lanes<W> fma(Lanes<W> a, Lanes<W> b, Lanes<W> c) {
  if constexpr (W == 1) {
    return fusedMultiplyAdd(a, b, c);
  } else {
#if VELMORA_NTT_X86_BUILTINS
    if constexpr (W == 8) {
      return __builtin_ia32_vfmaddpd512_mask(a, b, c, static_cast<unsigned char>(0xff), 4);
    } else if constexpr (W == 4) {
      return __builtin_ia32_vfmaddpd256(a, b, c);
    }
#endif
    Lanes<W> r;
    VELMORA_NTT_UNROLL
    for (int i = 0; i < W; ++i) r[i] = fusedMultiplyAdd(a[i], b[i], c[i]);
    return r;
  }
}

// x + p where x < 0, else x.
template <int W>
VELMORA_NTT_INLINE Lanes<W> addWhereNegative(Lanes<W> x, Lanes<W> p) {
  if constexpr (W == 1) {
    return x < 0 ? x + p : x;
  } else {
    return x < Lanes<W>{} ? x + p : x;
  }
}

// The transpose of the W×W matrix whose rows are r[0..W): on return r[c]
// holds lane c of every former row, lane l from row l. Its own inverse.
template <int W>
VELMORA_NTT_INLINE void transpose(Lanes<W>* r) {
  if constexpr (W == 4) {
    const Lanes<4> t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
    const Lanes<4> t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
    const Lanes<4> t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
    const Lanes<4> t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  } else if constexpr (W == 8) {
    // Pairs of lanes, then pairs of pairs, then halves.
    Lanes<8> t[8];
    VELMORA_NTT_UNROLL
    for (int i = 0; i < 8; i += 2) {
      t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
      t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    Lanes<8> s[8];
    VELMORA_NTT_UNROLL
    for (int i = 0; i < 8; i += 4) {
      s[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      s[i + 2] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
      s[i + 1] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
      s[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    VELMORA_NTT_UNROLL
    for (int i = 0; i < 4; ++i) {
      r[i] = __builtin_shufflevector(s[i], s[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
      r[i + 4] = __builtin_shufflevector(s[i], s[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
  } else {
    static_assert(W == 1, "lanes come in widths of 1, 4 and 8");
    (void)r;
  }
}

}  // namespace velmora::engine::ntt
