// Register access seam.
//
// Every access of the module to a register of the programmer (the FPGA NAND
// controller, the programmer's control registers, the processor's memory
// controller and timer) goes through these functions: one access of the
// stated width at the address, in program order. On the target they are
// plain volatile loads and stores; here the hardware stand-in (sim/hw)
// decodes the address and acts on it.
//
// What the module relies on:
// - Every call is exactly one bus access; none is merged, repeated,
//   reordered or left out, so a caller counts on each read and write
//   reaching the register once.
// - A read may act: reading the gang data port is one read cycle on every
//   enabled DUT (each DUT's value latched in its read-data register, the
//   result the mask of DUTs that differ from the compare value under the
//   compare mask); reading the single-socket data port is one read cycle
//   on the selected DUT. Reads of other registers (status, results,
//   latched read data, block RAM, the timer) do not change them, except
//   that a read of the timer sees it move on.
// - Writes act as the register's description says (a write to the gang
//   data port is a bus cycle on every enabled DUT, command or address
//   latch cycle by the address-line register).
// - An address no register decodes: a read returns 0 and a write is
//   dropped, with no other effect; the stand-in records each such access
//   as a fault, which tests fail on. The module never uses one on purpose.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// One read of the stated width; side effects as listed above.
uint8_t RegRead8(uintptr_t addr);
uint16_t RegRead16(uintptr_t addr);
uint32_t RegRead32(uintptr_t addr);
// One write of the stated width.
void RegWrite8(uintptr_t addr, uint8_t value);
void RegWrite16(uintptr_t addr, uint16_t value);
void RegWrite32(uintptr_t addr, uint32_t value);

// A block transfer into consecutive 32-bit registers or board memory (a
// page buffer of the block RAM): exactly RegWrite32(addr + 4 * k, words[k])
// for k = 0 .. count - 1, in that order, `count` bus accesses. On the
// target it is that loop; the stand-in may take memory it holds as memory
// in one go, with the same effect and the same access count.
void RegWriteBlock32(uintptr_t addr, const uint32_t* words, size_t count);

// The same transfer of big-endian words read from consecutive bytes (a
// page of the image into a page buffer): exactly
// RegWrite32(addr + 4 * k, word k) for k = 0 .. count - 1, word k being
// bytes[4k] << 24 | bytes[4k + 1] << 16 | bytes[4k + 2] << 8 | bytes[4k + 3],
// `count` bus accesses. On the target it is that loop; the stand-in may
// take memory it holds as memory in one go, with the same effect and the
// same access count.
void RegWriteBlockBe32(uintptr_t addr, const uint8_t* bytes, size_t count);

// Reads of consecutive 32-bit registers or board memory against what they
// should hold: exactly RegRead32(addr + 4 * k) for k = 0, 1, ... until one
// differs from expected[k] or count reads are made. Returns that k, or
// count when none differs; the reads made are k + 1 (or count). On the
// target it is that loop; the stand-in may compare memory it holds in one
// go, with the same result and the same access count.
size_t RegFindDifference32(uintptr_t addr, const uint32_t* expected, size_t count);

// A run of writes to one register (a data port taking a page unit after
// unit): exactly RegWrite16(addr, values[k]) for k = 0 .. count - 1, in
// that order, `count` bus accesses. On the target it is that loop; the
// stand-in may hand the run to the register in one go, with the same
// effect and the same access count.
void RegWriteRepeat16(uintptr_t addr, const uint16_t* values, size_t count);

// A run of write-then-read pairs (a compare value set, then the data port
// read that compares against it): for k = 0 .. count - 1, exactly
// RegWrite16(writeAddr, values[k]) followed by RegRead16(readAddr), in that
// order, 2 * count bus accesses. Returns the reads ORed together. On the
// target it is that loop; the stand-in may hand the run to the registers
// in one go, with the same effect and the same access counts.
uint16_t RegWriteReadPairs16(uintptr_t writeAddr, const uint16_t* values, uintptr_t readAddr, size_t count);

// The processor's internal memory map register (IMMR); its upper 16 bits
// are the base address of the internal registers. Reading has no effect.
uint32_t ImmrRead();

// Masks the processor's external interrupts and returns the previous state;
// `ExtIntRestore` puts that state back. Pairs nest: each restore gives back
// the state its disable found.
uint32_t ExtIntDisable();
void ExtIntRestore(uint32_t state);

// The free-running system clock in microseconds (wraps at 2^32); each
// reading is at least the previous one, modulo the wrap.
uint32_t SystemClockGet();

template <typename T>
T RegRead(uintptr_t addr);
template <>
inline uint8_t RegRead<uint8_t>(uintptr_t addr) { return RegRead8(addr); }
template <>
inline uint16_t RegRead<uint16_t>(uintptr_t addr) { return RegRead16(addr); }
template <>
inline uint32_t RegRead<uint32_t>(uintptr_t addr) { return RegRead32(addr); }

inline void RegWrite(uintptr_t addr, uint8_t value) { RegWrite8(addr, value); }
inline void RegWrite(uintptr_t addr, uint16_t value) { RegWrite16(addr, value); }
inline void RegWrite(uintptr_t addr, uint32_t value) { RegWrite32(addr, value); }

}  // namespace platform

// One register of width T at a fixed address: reading converts, assigning
// writes. Compound assignments are one read followed by one write.
template <typename T>
class IoRef {
 public:
  explicit IoRef(uintptr_t addr) : addr_(addr) {}
  operator T() const { return platform::RegRead<T>(addr_); }
  IoRef& operator=(T value) {
    platform::RegWrite(addr_, value);
    return *this;
  }
  IoRef& operator=(const IoRef& other) { return *this = static_cast<T>(other); }
  IoRef& operator|=(T bits) { return *this = static_cast<T>(static_cast<T>(*this) | bits); }
  IoRef& operator&=(T bits) { return *this = static_cast<T>(static_cast<T>(*this) & bits); }

 private:
  uintptr_t addr_;
};

// A pointer to volatile registers of width T, as the target's code would
// hold one: `*p`, `p[i]` and pointer arithmetic in units of T.
template <typename T>
class IoPtr {
 public:
  constexpr IoPtr() : addr_(0) {}
  constexpr explicit IoPtr(uintptr_t addr) : addr_(addr) {}
  IoRef<T> operator*() const { return IoRef<T>(addr_); }
  IoRef<T> operator[](size_t index) const { return IoRef<T>(addr_ + index * sizeof(T)); }
  IoPtr operator+(size_t units) const { return IoPtr(addr_ + units * sizeof(T)); }
  uintptr_t Address() const { return addr_; }
  explicit operator bool() const { return addr_ != 0; }
  bool operator==(const IoPtr& other) const { return addr_ == other.addr_; }
  bool operator!=(const IoPtr& other) const { return addr_ != other.addr_; }

 private:
  uintptr_t addr_;
};
