/*
 * Routes every register access of the platform functions through one shared Bus to the device
 * whose range holds the address. Single accesses look the device up each time; block and run calls
 * look it up once and hand over the whole run, or fall back to single accesses when no one device
 * can take it. The range of the last hit is kept between calls, both to speed up lookups and to
 * bound-check blocks. Accesses are counted whether or not a device answers, and those that miss
 * are recorded as fault texts.
 */
#include "sim/hw/bus.h"

#include <algorithm>
#include <cstdio>

#include "platform/regs.h"

namespace sim {

Bus& Bus::Instance() {
  static Bus bus;
  return bus;
}

// A device holds one range at a time, so mapping it again moves it. The bus keeps only the
// pointer: unmap a device before destroying it. Ranges should be disjoint, because a lookup tries
// the last hit before the list order.
void Bus::Map(uint32_t base, uint32_t size, BusDevice* device) {
  Unmap(device);
  ranges_.push_back({base, size, device});
}

void Bus::Unmap(BusDevice* device) {
  ranges_.erase(std::remove_if(ranges_.begin(), ranges_.end(),
                               [device](const Range& r) { return r.device == device; }),
                ranges_.end());
  // The last hit is a copy of the list entry, so erasing the entry is not enough: Find would go on
  // returning the removed device.
  if (last_.device == device) last_ = Range{};
}

void Bus::Clear() {
  ranges_.clear();
  last_ = Range{};
  faults_.clear();
  ResetCounts();
}

// One unsigned comparison covers both ends: an address below the base wraps to a huge offset and
// fails. An empty range has size 0 and never matches.
BusDevice* Bus::Find(uintptr_t addr) {
  // Accesses come in runs on one device (block RAM, a data port): try the
  // range of the last hit first.
  if (addr - last_.base < last_.size) return last_.device;
  return Search(addr);
}

BusDevice* Bus::Search(uintptr_t addr) {
  for (const Range& r : ranges_) {
    if (addr >= r.base && addr - r.base < r.size) {
      last_ = r;
      return r.device;
    }
  }
  return nullptr;
}

uint32_t Bus::Read(uintptr_t addr, unsigned width) {
  ++reads_;
  BusDevice* device = Find(addr);
  if (device == nullptr) return UnmappedRead(addr, width);
  return device->Read(static_cast<uint32_t>(addr), width);
}

void Bus::Write(uintptr_t addr, unsigned width, uint32_t value) {
  ++writes_;
  BusDevice* device = Find(addr);
  if (device == nullptr) {
    UnmappedWrite(addr, width, value);
    return;
  }
  device->Write(static_cast<uint32_t>(addr), width, value);
}

// Relies on Find leaving the matching range in last_, whether it came from there or from Search.
// For a range of size 0x2000, two words from offset 0x1FF8 end at 0x1FFC and fit; three reach
// 0x2000 and give null. The test against addr catches a run that wraps round the address space.
BusDevice* Bus::FindBlock32(uintptr_t addr, size_t count) {
  BusDevice* device = count != 0 ? Find(addr) : nullptr;
  const uintptr_t last = addr + 4 * (count - 1);
  if (device == nullptr || last < addr || last - last_.base >= last_.size) return nullptr;
  return device;
}

void Bus::WriteBlock32(uintptr_t addr, const uint32_t* words, size_t count) {
  BusDevice* device = FindBlock32(addr, count);
  if (device == nullptr) {
    // Going word by word lets a run cross from one device to another, and gives each unmapped word
    // its own fault. Write does the counting here.
    for (size_t k = 0; k < count; ++k) Write(addr + 4 * k, 32, words[k]);
    return;
  }
  writes_ += count;
  device->WriteBlock32(static_cast<uint32_t>(addr), words, count);
}

void Bus::WriteBlockBe32(uintptr_t addr, const uint8_t* bytes, size_t count) {
  BusDevice* device = FindBlock32(addr, count);
  if (device == nullptr) {
    for (size_t k = 0; k < count; ++k) Write(addr + 4 * k, 32, byteorder::LoadBe32(bytes + 4 * k));
    return;
  }
  writes_ += count;
  device->WriteBlockBe32(static_cast<uint32_t>(addr), bytes, count);
}

size_t Bus::FindDifference32(uintptr_t addr, const uint32_t* expected, size_t count) {
  BusDevice* device = FindBlock32(addr, count);
  if (device == nullptr) {
    for (size_t k = 0; k < count; ++k)
      if (Read(addr + 4 * k, 32) != expected[k]) return k;
    return count;
  }
  const size_t k = device->FindDifference32(static_cast<uint32_t>(addr), expected, count);
  // The differing word was read too: a mismatch at index 2 counts 3 reads, while a full match
  // counts just count.
  reads_ += k < count ? k + 1 : count;
  return k;
}

void Bus::WriteRepeat16(uintptr_t addr, const uint16_t* values, size_t count) {
  BusDevice* device = count != 0 ? Find(addr) : nullptr;
  if (device == nullptr) {
    for (size_t k = 0; k < count; ++k) Write(addr, 16, values[k]);
    return;
  }
  writes_ += count;
  device->WriteRepeat16(static_cast<uint32_t>(addr), values, count);
}

uint16_t Bus::WriteReadPairs16(uintptr_t write_addr, const uint16_t* values, uintptr_t read_addr,
                               size_t count) {
  BusDevice* device = count != 0 ? Find(read_addr) : nullptr;
  // Both addresses must belong to the same device; otherwise the loop keeps each write ahead of
  // its read across the two.
  if (device == nullptr || Find(write_addr) != device) {
    uint16_t ored = 0;
    for (size_t k = 0; k < count; ++k) {
      Write(write_addr, 16, values[k]);
      ored = static_cast<uint16_t>(ored | Read(read_addr, 16));
    }
    return ored;
  }
  writes_ += count;
  reads_ += count;
  return device->WriteReadPairs16(static_cast<uint32_t>(write_addr), values, static_cast<uint32_t>(read_addr),
                                  count);
}

uint32_t Bus::UnmappedRead(uintptr_t addr, unsigned width) {
  char text[80];
  // The address is padded to 8 digits but may grow to 16, which still fits the buffer.
  std::snprintf(text, sizeof text, "read%u of unmapped address 0x%08llX", width,
                static_cast<unsigned long long>(addr));
  faults_.push_back(text);
  return 0;
}

void Bus::UnmappedWrite(uintptr_t addr, unsigned width, uint32_t value) {
  char text[96];
  std::snprintf(text, sizeof text, "write%u of 0x%X to unmapped address 0x%08llX", width, value,
                static_cast<unsigned long long>(addr));
  faults_.push_back(text);
}

}  // namespace sim

namespace platform {

uint8_t RegRead8(uintptr_t addr) { return static_cast<uint8_t>(sim::Bus::Instance().Read(addr, 8)); }
uint16_t RegRead16(uintptr_t addr) { return static_cast<uint16_t>(sim::Bus::Instance().Read(addr, 16)); }
uint32_t RegRead32(uintptr_t addr) { return sim::Bus::Instance().Read(addr, 32); }
void RegWrite8(uintptr_t addr, uint8_t value) { sim::Bus::Instance().Write(addr, 8, value); }
void RegWrite16(uintptr_t addr, uint16_t value) { sim::Bus::Instance().Write(addr, 16, value); }
void RegWrite32(uintptr_t addr, uint32_t value) { sim::Bus::Instance().Write(addr, 32, value); }
void RegWriteBlock32(uintptr_t addr, const uint32_t* words, size_t count) {
  sim::Bus::Instance().WriteBlock32(addr, words, count);
}
void RegWriteBlockBe32(uintptr_t addr, const uint8_t* bytes, size_t count) {
  sim::Bus::Instance().WriteBlockBe32(addr, bytes, count);
}
size_t RegFindDifference32(uintptr_t addr, const uint32_t* expected, size_t count) {
  return sim::Bus::Instance().FindDifference32(addr, expected, count);
}
void RegWriteRepeat16(uintptr_t addr, const uint16_t* values, size_t count) {
  sim::Bus::Instance().WriteRepeat16(addr, values, count);
}
uint16_t RegWriteReadPairs16(uintptr_t writeAddr, const uint16_t* values, uintptr_t readAddr, size_t count) {
  return sim::Bus::Instance().WriteReadPairs16(writeAddr, values, readAddr, count);
}

}  // namespace platform
