// Where the simulated programmer's registers live.
//
// The addresses are the stand-in's own choice: the module only ever gets
// them from the host (FPGARegAddrGet, SingleSocketBaseGet, HostValue14Get
// to HostValue16Get) or, for the processor's registers, from IMMR.
//
//   0xFA400000  FPGA register block base (selector 4's address & ~0xFFFF)
//     + 0x000C  scope register (dutReg's upper 16 bits | 0x000C)
//     + 0x0080  state-machine registers up to + 0x00AC
//     + 0x0200  selector n register at + 0x200 + 4n (n = 0..31)
//     + 0x1000  gang data port            (HostValue14Get)
//     + 0x1100  single-socket data port   (SingleSocketBaseGet)
//     + 0x1200  compare value port        (HostValue15Get)
//     + 0x1204  compare mask register     (HostValue16Get)
//     + 0x1300  host word 13              (HostValue13Get)
//     + 0x10000 first page buffer, + 0x12000 address slots,
//     + 0x14000 second page buffer
//   0xFA20099C  the controller's 16-bit free-running timer
//   0xFF000000  processor internal registers (IMMR base); memory
//               controller chip-select base/option registers at + 0x100
#pragma once

#include <cstdint>

namespace sim::addr {

constexpr uint32_t kFpgaBase = 0xFA400000;
constexpr uint32_t kFpgaSize = 0x20000;
constexpr uint32_t kScopeReg = kFpgaBase + 0x000C;
constexpr uint32_t kSelectorBase = kFpgaBase + 0x0200;
constexpr uint32_t kSelectorCount = 32;
constexpr uint32_t kGangDataPort = kFpgaBase + 0x1000;
constexpr uint32_t kSingleDataPort = kFpgaBase + 0x1100;
constexpr uint32_t kComparePort = kFpgaBase + 0x1200;
constexpr uint32_t kCompareMask = kFpgaBase + 0x1204;
constexpr uint32_t kHostWord13 = kFpgaBase + 0x1300;
constexpr uint32_t kBramA = kFpgaBase + 0x10000;
constexpr uint32_t kBramAddr = kFpgaBase + 0x12000;
constexpr uint32_t kBramC = kFpgaBase + 0x14000;

constexpr uint32_t kTimerReg = 0xFA20099C;

constexpr uint32_t kImmrBase = 0xFF000000;
constexpr uint32_t kMemCtrlBase = kImmrBase + 0x100;
constexpr uint32_t kMemCtrlSize = 0x40;

constexpr uint32_t SelectorAddr(uint32_t selector) { return kSelectorBase + 4 * selector; }

}  // namespace sim::addr
