// The simulated address space behind the register-access seam.
//
// Devices claim address ranges; every platform::RegRead*/RegWrite* is
// routed to the device that holds the address, with its width. An access
// that no device claims is counted as a fault (tests can fail on it) and
// reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteOrder.h"

namespace sim {

class BusDevice {
 public:
  virtual ~BusDevice() = default;
  // width is 8, 16 or 32.
  virtual uint32_t Read(uint32_t addr, unsigned width) = 0;
  virtual void Write(uint32_t addr, unsigned width, uint32_t value) = 0;
  // `count` 32-bit writes at addr, addr + 4, ... in order, all inside the
  // device's range; a device that holds memory there may take them in one
  // go.
  virtual void WriteBlock32(uint32_t addr, const uint32_t* words, size_t count) {
    for (size_t k = 0; k < count; ++k) Write(addr + 4 * static_cast<uint32_t>(k), 32, words[k]);
  }
  // The same with the big-endian words of `count` * 4 bytes.
  virtual void WriteBlockBe32(uint32_t addr, const uint8_t* bytes, size_t count) {
    for (size_t k = 0; k < count; ++k)
      Write(addr + 4 * static_cast<uint32_t>(k), 32, byteorder::LoadBe32(bytes + 4 * k));
  }
  // 32-bit reads at addr, addr + 4, ... until one differs from expected[k]
  // (all inside the device's range): that k, or count.
  virtual size_t FindDifference32(uint32_t addr, const uint32_t* expected, size_t count) {
    for (size_t k = 0; k < count; ++k)
      if (Read(addr + 4 * static_cast<uint32_t>(k), 32) != expected[k]) return k;
    return count;
  }
  // `count` 16-bit writes at addr, in order; a register that takes them
  // as a run may take them in one go.
  virtual void WriteRepeat16(uint32_t addr, const uint16_t* values, size_t count) {
    for (size_t k = 0; k < count; ++k) Write(addr, 16, values[k]);
  }
  // `count` pairs of a 16-bit write at write_addr and a 16-bit read at
  // read_addr, in order; returns the reads ORed. A device that takes them
  // as a run may take them in one go.
  virtual uint16_t WriteReadPairs16(uint32_t write_addr, const uint16_t* values, uint32_t read_addr,
                                    size_t count) {
    uint16_t ored = 0;
    for (size_t k = 0; k < count; ++k) {
      Write(write_addr, 16, values[k]);
      ored = static_cast<uint16_t>(ored | Read(read_addr, 16));
    }
    return ored;
  }
};

class Bus {
 public:
  static Bus& Instance();

  void Map(uint32_t base, uint32_t size, BusDevice* device);
  void Unmap(BusDevice* device);
  void Clear();

  uint32_t Read(uintptr_t addr, unsigned width);
  void Write(uintptr_t addr, unsigned width, uint32_t value);
  // `count` 32-bit writes at addr, addr + 4, ...: counted as `count`
  // writes, handed to the device as one block when it holds them all.
  void WriteBlock32(uintptr_t addr, const uint32_t* words, size_t count);
  // The same with the big-endian words of `count` * 4 bytes.
  void WriteBlockBe32(uintptr_t addr, const uint8_t* bytes, size_t count);
  // Reads until one differs from expected: counted as the reads made,
  // handed to the device as one run when it holds them all.
  size_t FindDifference32(uintptr_t addr, const uint32_t* expected, size_t count);
  // `count` 16-bit writes at addr: counted as `count` writes, handed to
  // the device as one run.
  void WriteRepeat16(uintptr_t addr, const uint16_t* values, size_t count);
  // `count` write-read pairs: counted as `count` writes and `count` reads,
  // handed to the device as one run when it holds both addresses.
  uint16_t WriteReadPairs16(uintptr_t write_addr, const uint16_t* values, uintptr_t read_addr, size_t count);

  // Accesses made through the seam since the last reset.
  uint64_t ReadCount() const { return reads_; }
  uint64_t WriteCount() const { return writes_; }
  void ResetCounts() { reads_ = writes_ = 0; }

  // Accesses that hit no device.
  const std::vector<std::string>& Faults() const { return faults_; }
  void ClearFaults() { faults_.clear(); }

 private:
  struct Range {
    uintptr_t base = 0;
    uintptr_t size = 0;  // 0: no range
    BusDevice* device = nullptr;
  };
  BusDevice* Find(uintptr_t addr);
  // The device that holds all of `count` 32-bit accesses at addr, else null.
  BusDevice* FindBlock32(uintptr_t addr, size_t count);
  // Out of the way of the accesses that hit the last range.
  [[gnu::noinline]] BusDevice* Search(uintptr_t addr);
  [[gnu::noinline]] uint32_t UnmappedRead(uintptr_t addr, unsigned width);
  [[gnu::noinline]] void UnmappedWrite(uintptr_t addr, unsigned width, uint32_t value);

  std::vector<Range> ranges_;
  Range last_;  // the range that answered last
  std::vector<std::string> faults_;
  uint64_t reads_ = 0;
  uint64_t writes_ = 0;
};

}  // namespace sim
