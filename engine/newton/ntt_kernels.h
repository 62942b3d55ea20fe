// The transform kernels, compiled once for each vector width, and the choice
// of the widest that the processor runs.
#pragma once

#include <cstddef>

#include "newton/ntt_jobs.h"

namespace velmora::engine::ntt {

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
