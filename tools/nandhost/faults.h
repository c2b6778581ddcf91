// Factory bad blocks and injected faults, put onto the simulated chips.
#pragma once

#include <map>
#include <vector>

#include "options.h"
#include "sim/nand_programmer.h"

namespace nandhost {

// Throws UsageError for a block, page, unit or socket the device or the
// run does not have.
void CheckFaults(const Options& options, const sim::NandGeometry& geo);

// Everything but the bit flips: before power-up.
void ApplyFactoryBadBlocks(const std::map<int, std::vector<uint32_t>>& bad, sim::NandProgrammer& programmer);
void ApplyFaults(const std::vector<Fault>& faults, sim::NandProgrammer& programmer);

// The bit flips: after program (or, in a run without program, before the
// first operation), so that what was programmed carries them.
void ApplyFlips(const std::vector<Fault>& faults, sim::NandProgrammer& programmer);

}  // namespace nandhost
