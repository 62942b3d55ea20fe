// The top levels of a transform, a block of columns at a time, from the
// operands' coefficients (ntt_reading.h) on.
//
// A branch of M = R·S residues is R rows of S (ntt_plan.h). The top K - s
// levels pair whole rows, so a block of `columnWidth` columns of every row
// (of every branch, for the radix-3 step) is small enough for the cache:
// it is read from the operand, taken through all those levels and left
// there, one pass over memory for all of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ntt/jobs.h"
#include "ntt/lanes.h"
#include "ntt/modular.h"
#include "ntt/reading.h"
#include "ntt/transform.h"

namespace velmora::engine::ntt {

// The radix-3 step and the top levels of a block of columns whose rows are
// filled in.
template <int W>
VELMORA_NTT_INLINE void forwardTopLevels(const NttShape& shape, const PrimeTables& tables,
                                         double* first, const Modulus<W>& m) {
  const std::size_t rows = shape.rows();
  const std::size_t width = shape.columnWidth;
  const std::size_t stride = shape.rowStride();
  if (shape.branches == 3) {
    for (std::size_t r = 0; r < rows; ++r) {
      forwardRadix3<W>(first + r * stride, first + (rows + r) * stride,
                       first + (2 * rows + r) * stride, width, tables.rho, m);
    }
  }
  for (std::size_t e = 0; e < static_cast<std::size_t>(shape.branches); ++e) {
    forwardTree<W>(first + e * rows * stride, Rows{rows, stride, width}, shape.topDepths(),
                   tables.topForward[e], m);
  }
}

// Forward, one prime: block `block` of columns, from the operand's
// coefficients through the radix-3 step and the top levels, in place in
// job.residues. scratch: the chunks of one row of the block.
template <int W>
VELMORA_NTT_INLINE void forwardColumns(const ColumnJob& job, std::size_t block, double* scratch) {
  const NttShape& shape = *job.shape;
  const Modulus<W> m = modulusOf<W>(job.tables[0]->p);
  const std::size_t width = shape.columnWidth;
  const std::size_t column = block * width;
  for (std::size_t row = 0; row < shape.subtrees(); ++row) {
    const std::size_t first = row * shape.subtreeLength() + column;
    double* out = job.residues[0] + row * shape.rowStride() + column;
    if (first >= job.operand.coefficients) {
      std::memset(out, 0, width * sizeof(double));
      continue;
    }
    readChunkRow<W>(job.operand, job.bits, first, width, scratch);
    combineChunkRow<W>(scratch, width, job.bits, out, *job.tables[0], m);
  }
  forwardTopLevels<W>(shape, *job.tables[0], job.residues[0] + column, m);
}

// Forward, every prime at once: the operand's chunks are read once for the
// block (into scratch) and made into each prime's residues.
template <int W>
VELMORA_NTT_INLINE void forwardColumnsEveryPrime(const ColumnJob& job, std::size_t block,
                                                 double* scratch) {
  const NttShape& shape = *job.shape;
  const std::size_t width = shape.columnWidth;
  const std::size_t column = block * width;
  const std::size_t rowChunks = width * ((job.bits + kChunkBits - 1) / kChunkBits);
  // Rows past the operand's last coefficient are zeros.
  const std::size_t rows = std::min(
      shape.subtrees(),
      (job.operand.coefficients + shape.subtreeLength() - 1 - column) / shape.subtreeLength());
  for (std::size_t row = 0; row < rows; ++row) {
    readChunkRow<W>(job.operand, job.bits, row * shape.subtreeLength() + column, width,
                    scratch + row * rowChunks);
  }
  for (int j = 0; j < job.primes; ++j) {
    const Modulus<W> m = modulusOf<W>(job.tables[j]->p);
    for (std::size_t row = 0; row < shape.subtrees(); ++row) {
      double* out = job.residues[j] + row * shape.rowStride() + column;
      if (row < rows) {
        combineChunkRow<W>(scratch + row * rowChunks, width, job.bits, out, *job.tables[j], m);
      } else {
        std::memset(out, 0, width * sizeof(double));
      }
    }
    forwardTopLevels<W>(shape, *job.tables[j], job.residues[j] + column, m);
  }
}

// Whether the inverse has top levels at all (one branch of one row has none).
inline bool hasInverseColumns(const NttShape& shape) {
  return shape.branches != 1 || shape.rows() != 1;
}

// Inverse: block `block` of columns of job.residues[0] back through the top
// levels and the radix-3 step, in place.
template <int W>
VELMORA_NTT_INLINE void inverseColumns(const ColumnJob& job, std::size_t block) {
  const NttShape& shape = *job.shape;
  const PrimeTables& tables = *job.tables[0];
  const Modulus<W> m = modulusOf<W>(tables.p);
  const std::size_t rows = shape.rows();
  const std::size_t width = shape.columnWidth;
  const std::size_t stride = shape.rowStride();
  double* first = job.residues[0] + block * width;
  for (std::size_t e = 0; e < static_cast<std::size_t>(shape.branches); ++e) {
    inverseTree<W>(first + e * rows * stride, Rows{rows, stride, width}, shape.topDepths(),
                   tables.topInverse[e], m);
  }
  if (shape.branches == 3) {
    for (std::size_t r = 0; r < rows; ++r) {
      inverseRadix3<W>(first + r * stride, first + (rows + r) * stride,
                       first + (2 * rows + r) * stride, width, tables.rho, m);
    }
  }
}

}  // namespace velmora::engine::ntt
