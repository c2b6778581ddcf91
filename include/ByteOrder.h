// Byte-order helpers for records whose byte layout is fixed.
//
// Records that the host, a device or the loader reads byte for byte
// (device parameter records, module sections, on-flash tables, spare
// areas) are stored through these helpers, never through a cast of a byte
// pointer to a wider type, so that they hold the same bytes on every build.
//
// Load/Store functions read or write one value at a byte address;
// BeU16/BeU32 (LeU16/LeU32) are record fields of one or four bytes'
// alignment that hold the value in big-endian (little-endian) order and
// convert on access. They are literal types: a table built from them is
// constant-initialised.
#pragma once

#include <cstdint>

namespace byteorder {

constexpr uint16_t LoadBe16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
constexpr uint32_t LoadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
constexpr uint16_t LoadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
constexpr uint32_t LoadLe32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

constexpr void StoreBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
constexpr void StoreBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
constexpr void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Char-pointer overloads, for buffers typed as characters.
inline uint16_t LoadBe16(const char* p) { return LoadBe16(reinterpret_cast<const uint8_t*>(p)); }
inline uint32_t LoadBe32(const char* p) { return LoadBe32(reinterpret_cast<const uint8_t*>(p)); }
inline uint16_t LoadLe16(const char* p) { return LoadLe16(reinterpret_cast<const uint8_t*>(p)); }
inline uint32_t LoadLe32(const char* p) { return LoadLe32(reinterpret_cast<const uint8_t*>(p)); }
inline void StoreBe16(char* p, uint16_t v) { StoreBe16(reinterpret_cast<uint8_t*>(p), v); }
inline void StoreBe32(char* p, uint32_t v) { StoreBe32(reinterpret_cast<uint8_t*>(p), v); }
inline void StoreLe16(char* p, uint16_t v) { StoreLe16(reinterpret_cast<uint8_t*>(p), v); }
inline void StoreLe32(char* p, uint32_t v) { StoreLe32(reinterpret_cast<uint8_t*>(p), v); }

// Swaps the two bytes of a 16-bit word.
constexpr uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

namespace detail {
template <typename T, bool Big>
class Field {
 public:
  constexpr Field() : bytes_{} {}
  constexpr Field(T value) : bytes_{} { Put(value); }  // NOLINT: implicit, as a plain field
  constexpr operator T() const { return Get(); }
  constexpr Field& operator=(T value) {
    Put(value);
    return *this;
  }
  constexpr T Get() const {
    T v = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) {
      unsigned shift = Big ? 8 * (sizeof(T) - 1 - i) : 8 * i;
      v = static_cast<T>(v | (static_cast<T>(bytes_[i]) << shift));
    }
    return v;
  }
  constexpr void Put(T value) {
    for (unsigned i = 0; i < sizeof(T); ++i) {
      unsigned shift = Big ? 8 * (sizeof(T) - 1 - i) : 8 * i;
      bytes_[i] = static_cast<uint8_t>(value >> shift);
    }
  }
  const uint8_t* Bytes() const { return bytes_; }

 private:
  uint8_t bytes_[sizeof(T)];
};
}  // namespace detail

using BeU16 = detail::Field<uint16_t, true>;
using BeU32 = detail::Field<uint32_t, true>;
using LeU16 = detail::Field<uint16_t, false>;
using LeU32 = detail::Field<uint32_t, false>;

static_assert(sizeof(BeU16) == 2 && alignof(BeU16) == 1, "BeU16 is two bytes");
static_assert(sizeof(BeU32) == 4 && alignof(BeU32) == 1, "BeU32 is four bytes");

}  // namespace byteorder
