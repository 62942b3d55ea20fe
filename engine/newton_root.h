// The cube root of a big integer by Newton's iteration: the long-run path.
//
// The digit method spends one pass over all digits on each new digit, so its
// time grows with the square of the length. Here the inverse cube root is
// refined by a division-free iteration that doubles its correct bits at each
// step, working at no more precision than the step needs; one final step
// gives the root, and one exact correction makes it the floor with its
// remainder. All of it costs a few multiplications at full length, which GMP
// does in quasi-linear time.
#pragma once

#include <gmpxx.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace velmora::engine {

struct BinaryRoot {
  mpz_class root;       // floor(cbrt(n))
  mpz_class remainder;  // n - root^3
};

// How the iteration reports: after each step, the bits of the root it has
// established and the share of its work done. May throw RunCancelled.
using NewtonReport = std::function<void(std::int64_t rootBits, double work)>;

// The root and remainder of n >= 1.
BinaryRoot newtonCubeRoot(const mpz_class& n, const NewtonReport& report = {});

// The root and remainder of n * 1000^k, given those of n >= 1: the root
// already held gives the leading digits and seeds the iteration.
BinaryRoot newtonContinue(const BinaryRoot& held, std::uint64_t k,
                          const NewtonReport& report = {});

// z := a * b; operands of more than about half a million bits are split and
// multiplied on two threads where the machine has them.
void multiply(mpz_class& z, const mpz_class& a, const mpz_class& b);

}  // namespace velmora::engine
