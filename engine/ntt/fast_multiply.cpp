#include "ntt/fast_multiply.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "memory/memory_budget.h"
#include "memory/platform.h"
#include "ntt/crt.h"
#include "ntt/columns.h"
#include "ntt/jobs.h"
#include "ntt/jobs.h"
#include "ntt/modular.h"
#include "run/phase_barrier.h"
#include "ntt/plan.h"
#include "ntt/primes.h"
#include "run/run_meter.h"
#include "run/tuning.h"

namespace velmora::engine {
namespace {

using ntt::NttKernels;
using ntt::NttPlan;

const MultiplyTuning kAutomatic{};

// The tuning a product runs with: the control's, or the automatic one.
const MultiplyTuning& tuningOf(const MultiplyControl& control) {
  return control.tuning != nullptr ? *control.tuning : kAutomatic;
}

// The scratch memory of one product, in one block, from the caller's
// MultiplyScratch or its own: a failed allocation throws before any work.
class Workspace {
 public:
  Workspace(const ntt::NttMemory& memory, MultiplyScratch* kept)
      : block_((kept != nullptr ? kept : &own_)->reserve(memory.blockBytes())), free_(block_) {}

  // The next `count` elements of T, on a cache line of their own.
  template <class T>
  T* take(std::size_t count) {
    T* at = reinterpret_cast<T*>(free_);
    free_ += ntt::lineBytes(count * sizeof(T));
    return at;
  }
  std::uint64_t used() const { return static_cast<std::uint64_t>(free_ - block_); }

 private:
  MultiplyScratch own_;  // unused when the caller's is given
  std::byte* block_;
  std::byte* free_;
};

// One product on transforms: the plan, the buffers and the jobs of its
// passes.
class TransformProduct {
 public:
  enum class Pass { Tables, Columns, Subtrees, Recombination };
  struct Phase {
    Pass pass;
    int prime;
    std::size_t items;
  };

  // The product's coefficients are added up into r[0..rn).
  TransformProduct(const NttKernels& kernels, const NttPlan& plan, int workers,
                   MultiplyScratch* scratch, mp_limb_t* r, std::size_t rn, const mp_limb_t* a, std::size_t an,
                   const mp_limb_t* b, std::size_t bn);

  const std::vector<Phase>& phases() const { return phases_; }
  // What is left once every phase is done: the carries the pieces of the
  // recombination left for later.
  void finish() { ntt::addPendingCarries(crt_, plan_.crtChunks()); }
  void run(const Phase& phase, std::size_t item, int worker);

 private:
  std::size_t columnBlocks() const { return plan_.shape.columnBlocks(); }
  bool inverseColumns() const { return ntt::hasInverseColumns(plan_.shape); }
  void setUpRecombination(mp_limb_t* r, std::size_t limbs);

  const NttKernels& kernels_;
  NttPlan plan_;
  ntt::NttMemory memory_;
  Workspace workspace_;
  ntt::Operand a_;
  ntt::Operand b_;
  double* residues_[ntt::kMaxPrimes] = {};
  double* second_ = nullptr;
  ntt::PrimeTables tables_[ntt::kMaxPrimes];
  std::vector<double*> scratch_;
  ntt::CrtJob crt_;
  std::vector<Phase> phases_;
};

TransformProduct::TransformProduct(const NttKernels& kernels, const NttPlan& plan, int workers,
                                   MultiplyScratch* scratch, mp_limb_t* r, std::size_t rn, const mp_limb_t* a,
                                   std::size_t an, const mp_limb_t* b, std::size_t bn)
    : kernels_(kernels),
      plan_(plan),
      memory_(ntt::memoryOf(plan, workers)),
      workspace_(memory_, scratch),
      scratch_(static_cast<std::size_t>(workers)) {
  const ntt::NttShape& shape = plan_.shape;
  const std::size_t length = shape.bufferLength();
  a_ = {a, an, plan_.aCoefficients};
  b_ = {b, bn, plan_.bCoefficients};
  for (int j = 0; j < plan_.primes; ++j) residues_[j] = workspace_.take<double>(length);
  if (!plan_.square) second_ = workspace_.take<double>(length);
  for (int j = 0; j < plan_.primes; ++j) {
    ntt::PrimeTables& t = tables_[j];
    const std::size_t rows = shape.rows();
    t.baseForward = workspace_.take<double>(shape.subtreeLength());
    t.baseInverse = workspace_.take<double>(shape.subtreeLength());
    for (int e = 0; e < shape.branches; ++e) {
      t.topForward[e] = workspace_.take<double>(rows);
      t.topInverse[e] = workspace_.take<double>(rows);
    }
    t.y = workspace_.take<std::uint64_t>(rows);
    t.yInverse = workspace_.take<std::uint64_t>(rows);
  }
  for (double*& s : scratch_) s = workspace_.take<double>(memory_.workerScratchDoubles);
  crt_.carries = workspace_.take<std::uint64_t>(plan_.crtChunks());
  assert(workspace_.used() == memory_.blockBytes());
  setUpRecombination(r, rn);

  // The passes, prime after prime. The first operand is read once, for
  // every prime; the second, for each prime in turn into its one buffer.
  // The inverse top levels of one prime share a phase with the forward top
  // levels of the next: they touch different buffers.
  const std::size_t blocks = columnBlocks();
  phases_.push_back({Pass::Tables, 0, static_cast<std::size_t>(plan_.primes)});
  for (int j = 0; j <= plan_.primes; ++j) {
    std::size_t items = 0;
    if (j > 0 && inverseColumns()) items += blocks;
    if (j == 0) items += blocks;
    if (j < plan_.primes && !plan_.square) items += blocks;
    if (items > 0) phases_.push_back({Pass::Columns, j, items});
    if (j < plan_.primes) phases_.push_back({Pass::Subtrees, j, shape.subtrees()});
  }
  // Even pieces of the recombination, then odd ones (ntt_crt.h).
  phases_.push_back({Pass::Recombination, 0, (plan_.crtChunks() + 1) / 2});
  if (plan_.crtChunks() > 1) phases_.push_back({Pass::Recombination, 1, plan_.crtChunks() / 2});
}

// Garner's weights: v_j = x_j·(1/N)·(1/P_j) - sum over i < j of v_i·P_i/P_j
// (mod p_j), and the products P_j in words.
void TransformProduct::setUpRecombination(mp_limb_t* r, std::size_t limbs) {
  using ntt::centred;
  using ntt::invMod;
  using ntt::mulMod;
  ntt::CrtJob& job = crt_;
  const int primes = plan_.primes;
  job.shape = &plan_.shape;
  job.primes = primes;
  job.bits = plan_.bits;
  job.coefficients = plan_.productCoefficients;
  job.chunk = plan_.crtChunk;
  job.result = r;
  job.resultLimbs = limbs;
  const std::uint64_t length = plan_.shape.length();
  for (int j = 0; j < primes; ++j) {
    const std::uint64_t p = ntt::kPrimes[static_cast<std::size_t>(j)].modulus;
    job.residues[j] = residues_[j];
    job.p[j] = static_cast<double>(p);
    // P_i mod p_j for i <= j.
    std::uint64_t radix[ntt::kMaxPrimes + 1];
    radix[0] = 1;
    for (int i = 0; i < j; ++i) {
      radix[i + 1] = mulMod(radix[i], ntt::kPrimes[static_cast<std::size_t>(i)].modulus % p, p);
    }
    const std::uint64_t inverseRadix = invMod(radix[j], p);
    const std::uint64_t inverseLength = invMod(length % p, p);
    job.weight[j][j] = centred(mulMod(inverseLength, inverseRadix, p), p);
    for (int i = 0; i < j; ++i) {
      job.weight[j][i] = centred((p - mulMod(radix[i], inverseRadix, p)) % p, p);
    }
  }
  // P_j in words: P_0 = 1, P_(j+1) = P_j·p_j.
  std::uint64_t product[ntt::kMaxPrimes + 1] = {1};
  int words = 1;
  for (int j = 0; j < primes; ++j) {
    std::copy(product, product + words, job.radix[j]);
    assert(j == 0 || words == ntt::radixWords(j));
    std::uint64_t carry = 0;
    for (int w = 0; w < words; ++w) {
      product[w] = ntt::multiplyAdd(product[w], ntt::kPrimes[static_cast<std::size_t>(j)].modulus,
                                    0, carry, carry);
    }
    if (carry != 0) product[words++] = carry;
  }
}

void TransformProduct::run(const Phase& phase, std::size_t item, int worker) {
  double* scratch = scratch_[static_cast<std::size_t>(worker)];
  const int prime = phase.prime;
  switch (phase.pass) {
    case Pass::Tables: {
      const ntt::TableJob job{static_cast<int>(item), &plan_.shape, &tables_[item], scratch};
      kernels_.buildTables(job);
      return;
    }
    case Pass::Columns: {
      // Items: the inverse of the prime before, the first operand for every
      // prime (in the first phase), the second operand for this prime.
      const std::size_t blocks = columnBlocks();
      ntt::ColumnJob job;
      job.shape = &plan_.shape;
      job.bits = plan_.bits;
      if (prime > 0 && inverseColumns()) {
        if (item < blocks) {
          job.tables[0] = &tables_[prime - 1];
          job.residues[0] = residues_[prime - 1];
          kernels_.inverseColumns(job, item);
          return;
        }
        item -= blocks;
      }
      if (prime == 0) {
        if (item < blocks) {
          job.primes = plan_.primes;
          for (int j = 0; j < plan_.primes; ++j) {
            job.tables[j] = &tables_[j];
            job.residues[j] = residues_[j];
          }
          job.operand = a_;
          kernels_.forwardColumnsEveryPrime(job, item, scratch);
          return;
        }
        item -= blocks;
      }
      job.tables[0] = &tables_[prime];
      job.residues[0] = second_;
      job.operand = b_;
      kernels_.forwardColumns(job, item, scratch);
      return;
    }
    case Pass::Subtrees: {
      const ntt::SubtreeJob job{&plan_.shape, &tables_[prime], residues_[prime], second_};
      kernels_.subtree(job, item, scratch);
      return;
    }
    case Pass::Recombination:
      kernels_.crt(crt_, 2 * item + static_cast<std::size_t>(prime));
      return;
  }
}

// The phases of a product on one or two workers. Both take items of a phase
// from a shared counter and meet at a barrier at its end; there, once, the
// stop is read, so that both see the same answer. A worker that sees a stop
// between items takes no more.
class Team {
 public:
  Team(TransformProduct& product, const MultiplyControl& control)
      : product_(product), stop_(control.stop), pieceDone_(control.pieceDone) {}

  // Runs every phase; false when stopped.
  bool run(int workers) {
    PhaseBarrier<Completion> barrier(workers, Completion{this});
    std::thread helper;
    if (workers == 2) {
      try {
        helper = std::thread([this, &barrier] { work(1, barrier); });
      } catch (const std::system_error&) {
        barrier.arrive_and_drop();  // on with one worker
      }
    }
    work(0, barrier);
    if (helper.joinable()) helper.join();
    if (failure_) std::rethrow_exception(failure_);
    return !cancelled_;
  }

 private:
  struct Completion {
    Team* team;
    void operator()() noexcept {
      team->next_.store(0, std::memory_order_relaxed);
      team->cancelled_ = team->abandoned_.load(std::memory_order_relaxed) || team->stopped();
    }
  };

  bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  void work(int worker, PhaseBarrier<Completion>& barrier) {
    for (const TransformProduct::Phase& phase : product_.phases()) {
      for (;;) {
        if (stopped()) {
          abandoned_.store(true, std::memory_order_relaxed);
          break;
        }
        const std::size_t item = next_.fetch_add(1, std::memory_order_relaxed);
        if (item >= phase.items) break;
        // A failure (memory for a piece's own use) ends the product as a stop
        // does: both workers still meet at every barrier, and the failure is
        // passed on once the other has ended.
        try {
          product_.run(phase, item, worker);
          if (pieceDone_) pieceDone_();
        } catch (...) {
          const std::lock_guard lock(failureLock_);
          if (!failure_) failure_ = std::current_exception();
          abandoned_.store(true, std::memory_order_relaxed);
          break;
        }
      }
      barrier.arrive_and_wait();
      if (cancelled_) return;
    }
  }

  TransformProduct& product_;
  const std::atomic<bool>* stop_;
  const std::function<void()>& pieceDone_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> abandoned_{false};
  bool cancelled_ = false;
  std::mutex failureLock_;
  std::exception_ptr failure_;
};

int workersOf(const MultiplyControl& control) { return std::clamp(control.threads, 1, 2); }

// The threads a planned product runs on.
int workersOf(const MultiplyControl& control, const NttPlan& plan, const MultiplyTuning& tuning) {
  const std::size_t from =
      tuning.parallelResidues != 0 ? tuning.parallelResidues : engine::tuning().transformParallelResidues;
  const std::size_t residues = static_cast<std::size_t>(plan.primes) * plan.shape.length();
  return residues >= from ? workersOf(control) : 1;
}

// Whether [p, p + n) and [q, q + m) are apart.
[[maybe_unused]] bool apart(const mp_limb_t* p, std::size_t n, const mp_limb_t* q, std::size_t m) {
  const auto x = reinterpret_cast<std::uintptr_t>(p);
  const auto y = reinterpret_cast<std::uintptr_t>(q);
  return x + n * sizeof(mp_limb_t) <= y || y + m * sizeof(mp_limb_t) <= x;
}

// A product longer than the longest transform would need hundreds of
// gigabytes: it is refused as memory that cannot be had.
NttPlan planOrRefuse(std::size_t an, std::size_t bn, bool square, int lanes,
                     const MultiplyTuning& tuning, const MultiplyControl& control) {
  const NttPlan plan = ntt::planProduct(an, bn, square, lanes, tuning, control.memoryLimit,
                                        workersOf(control));
  if (plan.primes == 0) throw std::bad_alloc();
  return plan;
}

// The product on `plan`, its coefficients added up into r[0..rn).
void runPlanned(const NttKernels& kernels, const NttPlan& plan, const MultiplyTuning& tuning,
                const MultiplyControl& control, mp_limb_t* r, std::size_t rn, const mp_limb_t* a, std::size_t an,
                const mp_limb_t* b, std::size_t bn) {
  const int workers = workersOf(control, plan, tuning);
  TransformProduct product(kernels, plan, workers, control.scratch, r, rn, a, an, b, bn);
  Team team(product, control);
  if (!team.run(workers)) throw RunCancelled{};
  product.finish();
}

}  // namespace

void fastMultiply(mp_limb_t* r, const mp_limb_t* a, std::size_t an, const mp_limb_t* b,
                  std::size_t bn, const MultiplyControl& control) {
  assert(an >= bn && bn >= 1);
  assert(apart(r, an + bn, a, an) && apart(r, an + bn, b, bn));
  const MultiplyTuning& tuning = tuningOf(control);
  const NttKernels& kernels = ntt::nttKernels(tuning.lanes);
  const bool square = a == b && an == bn;
  runPlanned(kernels, planOrRefuse(an, bn, square, kernels.lanes, tuning, control), tuning, control, r, an + bn,
             a, an, b, bn);
}

std::uint64_t fastWrappedBits(std::uint64_t minBits, std::size_t an, std::size_t bn, bool square,
                              const MultiplyControl& control) {
  const MultiplyTuning& tuning = tuningOf(control);
  return ntt::wrappedProductBits(minBits, std::max(an, bn), std::min(an, bn), square,
                                 ntt::nttKernels(tuning.lanes).lanes, tuning);
}

bool fastMultiplyWrapped(mp_limb_t* r, std::uint64_t N, const mp_limb_t* a, std::size_t an, const mp_limb_t* b,
                         std::size_t bn, const MultiplyControl& control) {
  assert(an >= bn && bn >= 1);
  const std::size_t rn = fastWrappedLimbs(N);
  assert(apart(r, rn, a, an) && apart(r, rn, b, bn));
  const MultiplyTuning& tuning = tuningOf(control);
  const NttKernels& kernels = ntt::nttKernels(tuning.lanes);
  const bool square = a == b && an == bn;
  const NttPlan plan = ntt::planWrapped(N, an, bn, square, kernels.lanes, tuning);
  if (plan.primes == 0) return false;
  runPlanned(kernels, plan, tuning, control, r, rn, a, an, b, bn);
  return true;
}

std::size_t fastWrappedLimbs(std::uint64_t N) {
  return static_cast<std::size_t>((N + 63) / 64) + ntt::kWrapSpillLimbs;
}

std::uint64_t fastMultiplyBytes(std::size_t an, std::size_t bn, bool square,
                                const MultiplyControl& control) {
  const MultiplyTuning& tuning = tuningOf(control);
  const NttKernels& kernels = ntt::nttKernels(tuning.lanes);
  const NttPlan plan = ntt::planProduct(std::max(an, bn), std::min(an, bn), square, kernels.lanes,
                                        tuning, control.memoryLimit, workersOf(control));
  if (plan.primes == 0) return std::numeric_limits<std::uint64_t>::max();
  return ntt::memoryOf(plan, workersOf(control, plan, tuning)).bytes();
}

std::uint64_t fastMultiplyBytes(std::size_t an, std::size_t bn, bool square) {
  MultiplyControl two;
  two.threads = 2;
  return fastMultiplyBytes(an, bn, square, two);
}

void MultiplyScratch::release() {
  if (block_ != nullptr) {
    if (fromArena_) {
      giveArenaBlock(block_);
    } else {
      ::operator delete(block_, std::align_val_t{64});
    }
  }
  block_ = nullptr;
  bytes_ = 0;
  fromArena_ = false;
}

namespace {

// Working space from this size on asks for transparent huge pages: the
// passes over the residues stride across many rows, and on 4 KB pages their
// misses of the address cache cost more than the arithmetic. Measured on a
// 2-core AMD EPYC (Zen 5, AVX-512) virtual machine, one thread: a square of
// 1,000,000 limbs a side 222-297 ms of CPU on 4 KB pages, 55-79 ms on 2 MB
// ones; 2,000,000 limbs 457-476 ms and 126-130 ms. Four huge pages.
constexpr std::uint64_t kHugeScratchBytes = std::uint64_t{8} << 20;

}  // namespace

std::byte* MultiplyScratch::reserve(std::uint64_t bytes) {
  if (bytes <= bytes_) return block_;
  release();
  if (bytes > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
  // An arena's blocks start on a page.
  if (void* block = takeArenaBlock(static_cast<std::size_t>(bytes))) {
    block_ = static_cast<std::byte*>(block);
    fromArena_ = true;
  } else {
    block_ = static_cast<std::byte*>(::operator new(static_cast<std::size_t>(bytes), std::align_val_t{64}));
    if (bytes >= kHugeScratchBytes) platform::askForHugePages(block_, bytes);
  }
  bytes_ = bytes;
  return block_;
}

std::size_t fastMultiplyThreshold() {
  switch (ntt::nttKernels().lanes) {
    case 8: return tuning().transformLimbsAvx512;
    case 4: return tuning().transformLimbsAvx2;
    default: return std::numeric_limits<std::size_t>::max();
  }
}

const char* fastMultiplyKernel() { return ntt::nttKernels().name; }

}  // namespace velmora::engine
