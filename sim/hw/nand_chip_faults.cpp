// The simulated NAND chip's injected faults: the named cases of NandFault
// and the calls that set each of them up.
#include "sim/hw/nand_chip.h"

namespace sim {

// Turns fault descriptions into chip state. Inject maps a spec to one setter call or ID change.
// Some faults act at once on configuration, presence or stored pages; others append to lists of
// rows, blocks, commands or flips, and nothing here takes an entry out again, so faults add up
// over calls.
const char* NandFaultName(NandFault fault) {
  switch (fault) {
    case NandFault::kEmptySocket: return "empty socket";
    case NandFault::kWrongMakerId: return "wrong maker ID";
    case NandFault::kWrongDeviceId: return "wrong device ID";
    case NandFault::kFactoryBadBlock: return "factory bad block";
    case NandFault::kProgramFailure: return "program failure";
    case NandFault::kEraseFailure: return "erase failure";
    case NandFault::kNeverReady: return "never ready";
    case NandFault::kWriteProtect: return "write protect";
    case NandFault::kBitErrors: return "bit errors";
    case NandFault::kGrowingBadMark: return "growing bad mark";
    case NandFault::kOtpContents: return "OTP contents";
  }
  return "?";
}

void NandChip::Inject(const NandFaultSpec& fault) {
  // Only the OTP case uses this: with 64 pages per block, block 1 page 3 is OTP row 67.
  const uint32_t row = fault.block * Geometry().pages_per_block + fault.page;
  switch (fault.fault) {
    case NandFault::kEmptySocket:
      SetPresent(false);
      return;
    case NandFault::kWrongMakerId:
      if (config_.id.empty()) config_.id.resize(1);
      config_.id[0] = fault.value;
      return;
    case NandFault::kWrongDeviceId:
      // An empty ID becomes two zero units, so the maker then reads 0; a one-unit ID keeps its
      // maker.
      if (config_.id.size() < 2) config_.id.resize(2);
      config_.id[1] = fault.value;
      return;
    case NandFault::kFactoryBadBlock:
      SetFactoryBad(fault.block);
      return;
    case NandFault::kProgramFailure:
      FailProgramAt(fault.block, fault.page);
      return;
    case NandFault::kEraseFailure:
      FailEraseAt(fault.block);
      return;
    case NandFault::kNeverReady:
      NeverReadyAfter(static_cast<uint8_t>(fault.value));
      return;
    case NandFault::kWriteProtect:
      SetWriteProtect(true);
      return;
    case NandFault::kBitErrors:
      FlipOnRead(fault.block, fault.page, fault.unit, fault.value);
      return;
    case NandFault::kGrowingBadMark:
      GrowBadMarkAfter(fault.block, fault.after_cycles);
      return;
    case NandFault::kOtpContents:
      SetOtpPageBytes(row, fault.bytes);
      return;
  }
}

void NandChip::SetFactoryBad(uint32_t block) {
  // Guards the index into bad_; a block beyond the chip is ignored.
  if (block >= Geometry().blocks) return;
  bad_[block] = true;
  ApplyMark(block);
}

bool NandChip::IsFactoryBad(uint32_t block) const {
  // The range test comes first so that bad_ is not indexed past its end; such a block counts as
  // not bad.
  return block < Geometry().blocks && bad_[block];
}

void NandChip::FailProgramAt(uint32_t block, uint32_t page) {
  fail_program_rows_.push_back(block * Geometry().pages_per_block + page);
}

void NandChip::FailEraseAt(uint32_t block) { fail_erase_blocks_.push_back(block); }

void NandChip::NeverReadyAfter(uint8_t command) { never_ready_cmds_.push_back(command); }

void NandChip::FlipOnRead(uint32_t block, uint32_t page, uint32_t unit, uint16_t xor_mask) {
  flips_.push_back(Flip{block * Geometry().pages_per_block + page, unit, xor_mask});
}

void NandChip::GrowBadMark(uint32_t block) { SetFactoryBad(block); }

void NandChip::GrowBadMarkAfter(uint32_t block, uint64_t cycles) {
  if (cycles == 0) {
    GrowBadMark(block);
    return;
  }
  // Held as an absolute tick: 20 cycles asked for at clock 100 fall due at 120. The clock stands
  // still without power, so time spent off does not count.
  grow_events_.push_back(GrowEvent{block, clock_ + cycles});
  // next_event_ is derived from the list and has to follow each change to it.
  UpdateNextEvent();
}

// Unlike FlipOnRead, this changes the array itself, so an erase or a full page overwrite removes
// the effect. The same mask applied twice restores the page.
void NandChip::PokeBits(uint32_t block, uint32_t page, uint32_t unit, uint16_t xor_mask) {
  const NandGeometry& g = Geometry();
  if (block >= g.blocks || page >= g.pages_per_block || unit >= page_units_) return;
  const uint32_t row = block * g.pages_per_block + page;
  // Works on a scratch copy because the stored page may be shared with other rows or chips, which
  // must not see the change.
  uint8_t* p = PageCopy(row);
  SetStoredUnit(p, unit, static_cast<uint16_t>(StoredUnit(p, unit) ^ xor_mask));
  // XOR can set bits back to 1, so the page may end up erased and must then be freed to keep
  // storage sparse.
  PutOrFreePage(row, p);
}

}  // namespace sim
