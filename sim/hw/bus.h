// The simulated address space behind the register-access seam.
//
// Devices claim address ranges; every platform::RegRead*/RegWrite* is
// routed to the device that holds the address, with its width. An access
// that no device claims is counted as a fault (tests can fail on it) and
// reads as 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class BusDevice {
 public:
  virtual ~BusDevice() = default;
  // width is 8, 16 or 32.
  virtual uint32_t Read(uint32_t addr, unsigned width) = 0;
  virtual void Write(uint32_t addr, unsigned width, uint32_t value) = 0;
};

class Bus {
 public:
  static Bus& Instance();

  void Map(uint32_t base, uint32_t size, BusDevice* device);
  void Unmap(BusDevice* device);
  void Clear();

  uint32_t Read(uintptr_t addr, unsigned width);
  void Write(uintptr_t addr, unsigned width, uint32_t value);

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
