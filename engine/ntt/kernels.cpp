#include "ntt/jobs.h"

#include "ntt/columns.h"
#include "ntt/crt.h"
#include "ntt/subtree.h"
#include "ntt/tables.h"

// The vector kernels are built for AVX-512 and for AVX2 with FMA, under
// target attributes, and picked at run time from what the processor says it
// has. Everything below the entry points is inlined into them (ntt_lanes.h),
// so each is built whole for its instruction set. x86-64 with GCC or clang
// gets them, on glibc and on MinGW-w64 (whose build moves vectors through
// the stack unaligned: Windows aligns it to 16 bytes, not to a vector's
// width); VELMORA_NO_CLONES leaves the plain kernels alone, for builds whose
// tools do not follow (a thread-sanitizer build).
#if defined(__x86_64__) && (defined(__GLIBC__) || defined(__MINGW64__)) && \
    (defined(__GNUC__) || defined(__clang__)) && !defined(VELMORA_NO_CLONES)
#define VELMORA_NTT_X86_TARGETS 1
#define VELMORA_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma,bmi,bmi2")))
#define VELMORA_TARGET_AVX2 __attribute__((target("avx2,fma,bmi,bmi2")))
#else
#define VELMORA_NTT_X86_TARGETS 0
#endif

namespace velmora::engine::ntt {
namespace {

#define VELMORA_NTT_KERNELS(NAME, ATTRIBUTES, W)                                              \
  ATTRIBUTES void NAME##BuildTables(const TableJob& job) { buildTables<W>(job); }             \
  ATTRIBUTES void NAME##ForwardColumns(const ColumnJob& job, std::size_t block, double* s) {  \
    forwardColumns<W>(job, block, s);                                                         \
  }                                                                                           \
  ATTRIBUTES void NAME##ForwardColumnsEveryPrime(const ColumnJob& job, std::size_t block,     \
                                                 double* s) {                                 \
    forwardColumnsEveryPrime<W>(job, block, s);                                               \
  }                                                                                           \
  ATTRIBUTES void NAME##InverseColumns(const ColumnJob& job, std::size_t block) {            \
    inverseColumns<W>(job, block);                                                            \
  }                                                                                           \
  ATTRIBUTES void NAME##Subtree(const SubtreeJob& job, std::size_t index, double* scratch) {  \
    runSubtree<W>(job, index, scratch);                                                       \
  }                                                                                           \
  ATTRIBUTES void NAME##Crt(const CrtJob& job, std::size_t piece) { runCrt<W>(job, piece); } \
  constexpr NttKernels NAME##Kernels = {                                                     \
      #NAME,         W,         NAME##BuildTables, NAME##ForwardColumns,                      \
      NAME##ForwardColumnsEveryPrime, NAME##InverseColumns, NAME##Subtree, NAME##Crt};

VELMORA_NTT_KERNELS(plain, , 1)
#if VELMORA_NTT_X86_TARGETS
VELMORA_NTT_KERNELS(avx2, VELMORA_TARGET_AVX2, 4)
VELMORA_NTT_KERNELS(avx512, VELMORA_TARGET_AVX512, 8)

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

bool hasAvx512() {
  return hasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}
#endif

}  // namespace

const NttKernels& nttKernels(int lanes) {
#if VELMORA_NTT_X86_TARGETS
  static const bool avx512 = hasAvx512();
  static const bool avx2 = hasAvx2();
  if ((lanes == 0 || lanes >= 8) && avx512) return avx512Kernels;
  if ((lanes == 0 || lanes >= 4) && avx2) return avx2Kernels;
#else
  (void)lanes;
#endif
  return plainKernels;
}

}  // namespace velmora::engine::ntt
