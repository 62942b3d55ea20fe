// Where the fraction's conversion splits its pieces, for tests that put
// digits at the seams.
#pragma once

#include <cstddef>
#include <vector>

// Appends to `places` where the conversion splits a piece of n digits
// starting at `at`, down to pieces of at most `leaf` digits.
inline void splitPlaces(std::size_t at, std::size_t n, std::size_t leaf, std::vector<std::size_t>& places) {
  if (n <= leaf) return;
  const std::size_t n1 = n - n / 2;
  places.push_back(at + n1);
  splitPlaces(at, n1, leaf, places);
  splitPlaces(at + n1, n / 2, leaf, places);
}
