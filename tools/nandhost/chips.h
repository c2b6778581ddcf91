// The simulated chips of the four sockets as a block store for the device
// directories and the placement search.
#pragma once

#include "devdir.h"
#include "options.h"
#include "sim/nand_programmer.h"

namespace nandhost {

class ChipStore : public BlockStore {
 public:
  explicit ChipStore(sim::NandProgrammer& programmer) : programmer_(programmer) {}

  bool BlockErased(int skt, uint32_t block) const override { return Chip(skt).BlockErased(block); }
  void BlockRead(int skt, uint32_t block, std::vector<uint8_t>& out) const override {
    out = Chip(skt).SaveBlock(block);
  }
  void BlockLoad(int skt, uint32_t block, const std::vector<uint8_t>& bytes) override {
    programmer_.Chip(static_cast<unsigned>(DutOfSocket(skt))).LoadBlock(block, bytes);
  }

 private:
  const sim::NandChip& Chip(int skt) const {
    return programmer_.Chip(static_cast<unsigned>(DutOfSocket(skt)));
  }

  sim::NandProgrammer& programmer_;
};

}  // namespace nandhost
