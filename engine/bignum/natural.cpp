/*
 * Keeps one number in a shared Value that can hold a decimal text, a GMP binary form, or a
 * function that makes the binary form later. A missing form is made on first request, under the
 * value's mutex, with double-checked atomic flags: acquire loads outside the lock, relaxed ones
 * inside it. text() may first need the binary form from binaryLocked, then converts it to decimal.
 * Each conversion reserves memory with RunMemory, then gives this thread's product scratch back.
 * Equality tries the shared pointer first, then the texts, then the binary forms.
 */
#include "engine/natural.h"

#include <new>
#include <ostream>
#include <string_view>
#include <utility>

#include "bignum/decimal_conversion.h"
#include "memory/memory_budget.h"
#include "bignum/natural_value.h"
#include "bignum/products.h"

namespace velmora::engine {
namespace {

// The digits of a text without its leading zeros, "0" for zero: "0000" and
// "0" are one value.
std::string_view withoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  // All zeros keeps only the last one ("000" becomes "0"); an empty text stays empty.
  if (first == std::string_view::npos) return digits.empty() ? digits : digits.substr(digits.size() - 1);
  return digits.substr(first);
}

std::shared_ptr<Natural::Value> textValue(std::string digits) {
  auto value = std::make_shared<Natural::Value>();
  value->text = std::move(digits);
  // The release store pairs with the acquire loads in text() and hasText(), so a reader that sees
  // the flag also sees the text.
  value->hasText.store(true, std::memory_order_release);
  return value;
}

// The binary form, under the value's lock.
const mpz_class& binaryLocked(const Natural::Value& v) {
  // Relaxed is enough here because the caller holds `converting`, which orders this with the
  // earlier writer.
  if (!v.hasBinary.load(std::memory_order_relaxed)) {
    if (v.make) {
      const RunMemory memory(v.makeBytes);
      v.binary = v.make();
      releaseProductScratch();
      // Dropping `make` frees what it captured; the hasBinary flag keeps it from being called
      // again.
      v.make = nullptr;
    } else {
      // The value, and GMP's room for the products that make it.
      const RunMemory memory((std::uint64_t{64} << 10) + 2 * v.text.size());
      v.binary = fromDecimal(v.text);
      releaseProductScratch();
    }
    // The flag is set only after `binary` is written, so a lock-free reader in
    // NaturalAccess::binary sees the whole value.
    v.hasBinary.store(true, std::memory_order_release);
  }
  return v.binary;
}

}  // namespace

Natural::Natural() : Natural(std::string("0")) {}
Natural::Natural(std::string digits) : value_(textValue(std::move(digits))) {}
Natural::Natural(const char* digits) : Natural(std::string(digits)) {}

const std::string& Natural::text() const {
  const Value& v = *value_;
  if (!v.hasText.load(std::memory_order_acquire)) {
    const std::lock_guard lock(v.converting);
    // Checked again under the lock: another thread may have made the text while this one waited.
    if (!v.hasText.load(std::memory_order_relaxed)) {
      const mpz_class& binary = binaryLocked(v);
      // The text, GMP's own and the pieces' halves.
      const RunMemory memory((std::uint64_t{64} << 10) + 5 * mpz_sizeinbase(binary.get_mpz_t(), 10));
      v.text = toDecimal(binary);
      releaseProductScratch();
      v.hasText.store(true, std::memory_order_release);
    }
  }
  return v.text;
}

bool Natural::operator==(const Natural& other) const {
  // Both refer to the same Value, so no conversion is needed.
  if (value_ == other.value_) return true;
  // Both texts at hand: compare them; otherwise compare in binary, which
  // costs no conversion to text.
  if (NaturalAccess::hasText(*this) && NaturalAccess::hasText(other))
    return withoutLeadingZeros(text()) == withoutLeadingZeros(other.text());
  return NaturalAccess::binary(*this) == NaturalAccess::binary(other);
}

std::ostream& operator<<(std::ostream& out, const Natural& n) { return out << n.text(); }

Natural NaturalAccess::fromBinary(mpz_class binary, std::string digits) {
  auto value = std::make_shared<Natural::Value>();
  value->binary = std::move(binary);
  value->hasBinary.store(true, std::memory_order_release);
  // An empty `digits` means the text is unknown and will be made on first read.
  if (!digits.empty()) {
    value->text = std::move(digits);
    value->hasText.store(true, std::memory_order_release);
  }
  return Natural(std::move(value));
}

Natural NaturalAccess::deferred(std::function<mpz_class()> make, std::uint64_t bytes,
                                std::string digits) {
  auto value = std::make_shared<Natural::Value>();
  value->make = std::move(make);
  value->makeBytes = bytes;
  if (!digits.empty()) {
    value->text = std::move(digits);
    value->hasText.store(true, std::memory_order_release);
  }
  return Natural(std::move(value));
}

const mpz_class& NaturalAccess::binary(const Natural& n) {
  const Natural::Value& v = *n.value_;
  if (!v.hasBinary.load(std::memory_order_acquire)) {
    const std::lock_guard lock(v.converting);
    return binaryLocked(v);
  }
  return v.binary;
}

bool NaturalAccess::hasText(const Natural& n) {
  return n.value_->hasText.load(std::memory_order_acquire);
}

}  // namespace velmora::engine
