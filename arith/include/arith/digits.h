// Digit strings: decimal text, one character per digit, most significant first.
//
// A digit string holds the characters '0'..'9'; the first operand of summa and
// minus may carry one leading '-'. Leading zeros are allowed and keep the value.
// Canonical form: no leading zeros, zero as "0", a negative value as "-" and its
// canonical magnitude.
//
// Every operation keeps the exact result form of the schoolbook algorithm it
// stands for (widths and leading zeros included): callers and tests rely on it.
// Every pass is linear in the operands' lengths. Operands that are only read
// come back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace velmora::arith {

// a := a + b.
// a non-negative: the sum written with exactly max(len a, len b) digits (leading
// zeros kept), one more when it does not fit; characters other than digits in
// either operand count as 0, and an empty b counts as zero.
// a negative: canonical form.
void summa(std::string& a, const std::string& b);

// a := a - b, b non-negative and not empty.
// a non-negative: canonical form.
// a negative: "-" followed by |a| + b written as summa writes it.
// Characters other than digits count as the digit 0.
void minus(std::string& a, const std::string& b);

// product := x * y, both non-negative and not empty.
// The product has at least len x + len y - 1 digits, leading zeros filling up
// to that width; a zero product is that many zeros.
void umnogenie(const std::string& x, const std::string& y, std::string& product);

// d1 := 300 * d^2 and d3 := 30 * d, d non-negative and not empty.
// d1 has at least 2 * len d + 1 digits and d3 at least len d + 1, leading zeros
// filling up to that width (root digits "0" give "000" and "00").
void umnogenie30(const std::string& d, std::string& d1, std::string& d3);

// Helpers shared by the engine: the value of a digit character ('0'..'9',
// anything else 0), and a digit string's canonical magnitude.
constexpr int digitValue(char c) noexcept { return c >= '0' && c <= '9' ? c - '0' : 0; }
std::string_view stripLeadingZeros(std::string_view digits) noexcept;

}  // namespace velmora::arith
