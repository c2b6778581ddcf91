/*
 * Checks the bad blocks and faults asked for in the options and sets them up on the simulated
 * chips. The Apply functions make no socket or range checks of their own, so CheckFaults has to
 * pass first. Flips have their own pass: ApplyFaults skips them and ApplyFlips handles nothing
 * else, so a mixed list of faults needs both calls.
 */
#include "faults.h"

#include <algorithm>
#include <string>

namespace nandhost {

namespace {

sim::NandChip& ChipOf(sim::NandProgrammer& programmer, int skt) {
  return programmer.Chip(static_cast<unsigned>(DutOfSocket(skt)));
}

bool Populated(const Options& o, int skt) {
  return std::find(o.sockets.begin(), o.sockets.end(), skt) != o.sockets.end();
}

// A chip answers a reset and never becomes ready again.
constexpr uint8_t kBusyAfterCommand = 0xFF;

}  // namespace

void CheckFaults(const Options& o, const sim::NandGeometry& geo) {
  for (const auto& [skt, blocks] : o.bad) {
    // The socket is tested before its blocks, so even an empty list for an unpopulated socket is
    // refused.
    if (!Populated(o, skt)) throw UsageError("--bad names socket " + std::to_string(skt) + ", which is not populated");
    for (uint32_t b : blocks)
      if (b >= geo.blocks)
        throw UsageError("--bad block " + std::to_string(b) + " is beyond the device (" + std::to_string(geo.blocks) +
                         " blocks)");
  }
  for (const Fault& f : o.faults) {
    const std::string what = "--fault on socket " + std::to_string(f.skt);
    if (!Populated(o, f.skt)) throw UsageError(what + ": the socket is not populated");
    // Busy, Id and Empty act on the whole chip, so their block number is not looked at. Numbers
    // count from 0: with 16 blocks, 15 is the last one accepted.
    const bool addressed = f.kind == Fault::Kind::Prog || f.kind == Fault::Kind::Erase || f.kind == Fault::Kind::Flip;
    if (addressed && f.block >= geo.blocks)
      throw UsageError(what + ": block " + std::to_string(f.block) + " is beyond the device");
    // An Erase fault names a block only, so the page limit applies to Prog and Flip, and the unit
    // limit below to Flip alone.
    if ((f.kind == Fault::Kind::Prog || f.kind == Fault::Kind::Flip) && f.page >= geo.pages_per_block)
      throw UsageError(what + ": page " + std::to_string(f.page) + " is beyond the block (" +
                       std::to_string(geo.pages_per_block) + " pages)");
    if (f.kind == Fault::Kind::Flip && f.unit >= geo.PageUnits())
      throw UsageError(what + ": unit " + std::to_string(f.unit) + " is beyond the page (" +
                       std::to_string(geo.PageUnits()) + " units)");
  }
}

void ApplyFactoryBadBlocks(const std::map<int, std::vector<uint32_t>>& bad, sim::NandProgrammer& programmer) {
  for (const auto& [skt, blocks] : bad)
    for (uint32_t b : blocks) ChipOf(programmer, skt).SetFactoryBad(b);
}

void ApplyFaults(const std::vector<Fault>& faults, sim::NandProgrammer& programmer) {
  for (const Fault& f : faults) {
    sim::NandChip& chip = ChipOf(programmer, f.skt);
    switch (f.kind) {
      case Fault::Kind::Prog: chip.FailProgramAt(f.block, f.page); break;
      case Fault::Kind::Erase: chip.FailEraseAt(f.block); break;
      case Fault::Kind::Busy: chip.NeverReadyAfter(kBusyAfterCommand); break;
      case Fault::Kind::Id: chip.SetId({f.maker, f.device}); break;
      case Fault::Kind::Empty: chip.SetPresent(false); break;
      case Fault::Kind::Flip: break;
    }
  }
}

void ApplyFlips(const std::vector<Fault>& faults, sim::NandProgrammer& programmer) {
  // The bit number becomes a one-bit mask: bit 3 gives 0x0008. The mask is 16 bits wide, so bits 0
  // to 15 fit.
  for (const Fault& f : faults)
    if (f.kind == Fault::Kind::Flip)
      ChipOf(programmer, f.skt).PokeBits(f.block, f.page, f.unit, static_cast<uint16_t>(1u << f.bit));
}

}  // namespace nandhost
