// What the transform kernels are handed: one prime's constants and tables,
// and the jobs of the passes (a block of columns, a subtree, a piece of the
// recombination). The orchestration (fast_multiply.cpp) fills them in; the
// kernels (ntt_kernels.cpp) run them.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>

#include "ntt/plan.h"
#include "ntt/primes.h"

namespace velmora::engine::ntt {

// One prime's constants and twiddles for one shape. Twiddles are centred
// residues. A node of a branch's tree is (depth d, index k), its block the
// k-th of 2^d equal blocks; it splits a residue polynomial modulo x^(2m) - c²
// into the two modulo x^m - c and x^m + c, and its twiddle is c.
struct PrimeTables {
  std::uint64_t modulus = 0;
  double p = 0;
  // The primitive cube root of unity ρ of the radix-3 step.
  double rho = 0;
  // Branch e is the polynomial modulo x^M - ρ^e; γ_e is the root of ζ^e with
  // ζ^M = ρ (γ_0 = 1), and its inverse.
  std::uint64_t gamma[3] = {1, 1, 1};
  std::uint64_t gammaInverse[3] = {1, 1, 1};
  // Top levels of branch e, node (d, k) at [2^d + k], d < K - s; index 0
  // unused. Forward twiddles and their inverses.
  double* topForward[3] = {};
  double* topInverse[3] = {};
  // The roots of the subtrees: y[k] = ω_M^bitrev(k) on K - s bits, so that
  // subtree k of branch e is the polynomial modulo x^S - (γ_e·y[k])^S.
  std::uint64_t* y = nullptr;
  std::uint64_t* yInverse = nullptr;
  // A subtree's twiddles at its root (k = 0, e = 0), laid out as the subtree
  // kernels read them (ntt_subtree.h); each subtree scales them by its root.
  double* baseForward = nullptr;
  double* baseInverse = nullptr;
  // 2^(48·t) mod p, for reading chunks of coefficients.
  double chunkWeight[kMaxChunks] = {};
};

// An operand, read as consecutive coefficients of `bits` bits.
struct Operand {
  const mp_limb_t* limbs = nullptr;
  std::size_t size = 0;
  std::size_t coefficients = 0;
};

// Setting up one prime's tables (prime index `prime` of the list).
struct TableJob {
  int prime = 0;
  const NttShape* shape = nullptr;
  PrimeTables* tables = nullptr;
  double* scratch = nullptr;  // S doubles
};

// The top levels: forward from an operand's coefficients into the residues
// of one prime or of every prime at once (reading the operand once), or
// inverse in place (one prime).
struct ColumnJob {
  const NttShape* shape = nullptr;
  int primes = 1;
  const PrimeTables* tables[kMaxPrimes] = {};
  double* residues[kMaxPrimes] = {};
  unsigned bits = 0;
  Operand operand;
};

// The subtrees of one prime: both operands' transforms (or one, squared),
// their pointwise product and its inverse, into `first`.
struct SubtreeJob {
  const NttShape* shape = nullptr;
  const PrimeTables* tables = nullptr;
  double* first = nullptr;
  double* second = nullptr;  // null: the square of `first`; else transformed in place
};

// The recombination: each coefficient's residues become an integer by
// Garner's method and are added up into limbs at b-bit steps.
struct CrtJob {
  const NttShape* shape = nullptr;
  int primes = 0;
  unsigned bits = 0;
  std::size_t coefficients = 0;  // of the product
  std::size_t chunk = 0;         // coefficients per piece
  const double* residues[kMaxPrimes] = {};
  double p[kMaxPrimes] = {};
  // v_j = x_j·weight[j][j] + sum over i < j of v_i·weight[j][i] (mod p_j).
  double weight[kMaxPrimes][kMaxPrimes] = {};
  // Products of the first j primes, 64-bit words, low first.
  std::uint64_t radix[kMaxPrimes][kMaxPrimes] = {};
  mp_limb_t* result = nullptr;
  std::size_t resultLimbs = 0;
  // Per piece, the carries that stopped at the piece after next.
  std::uint64_t* carries = nullptr;
};

// The transform kernels, compiled once for each vector width, and the choice
// of the widest that the processor runs.

struct NttKernels {
  const char* name;
  int lanes;
  void (*buildTables)(const TableJob& job);
  void (*forwardColumns)(const ColumnJob& job, std::size_t block, double* scratch);
  void (*forwardColumnsEveryPrime)(const ColumnJob& job, std::size_t block, double* scratch);
  void (*inverseColumns)(const ColumnJob& job, std::size_t block);
  void (*subtree)(const SubtreeJob& job, std::size_t index, double* scratch);
  void (*crt)(const CrtJob& job, std::size_t piece);
};

// The kernels of `lanes` doubles per vector (8: AVX-512, 4: AVX2 with FMA,
// 1: plain), or the widest this processor runs when lanes is 0 or more than
// it runs.
const NttKernels& nttKernels(int lanes = 0);

}  // namespace velmora::engine::ntt
