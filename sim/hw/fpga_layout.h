// The FPGA NAND controller's register block as the controller model decodes
// it: offsets from the block base, selector numbers, and the named bits of
// the page state machine's registers. Shared by the register decoding
// (fpga_controller.cpp) and the state machine (page_state_machine.cpp).
#pragma once

#include <cstdint>

namespace sim::fpga {

// ---- Offsets in the register block ----
constexpr uint32_t kSmFirst = 0x0080;  // state-machine registers, by word
constexpr uint32_t kSmLast = 0x00FC;
constexpr uint32_t kGangOff = 0x1000;
constexpr uint32_t kSingleOff = 0x1100;
constexpr uint32_t kCompareOff = 0x1200;
constexpr uint32_t kMaskOff = 0x1204;
constexpr uint32_t kWord13Off = 0x1300;
constexpr uint32_t kBramOff = 0x10000;
constexpr uint32_t kBramBytes = 0x8000;
constexpr uint32_t kSlotByteOff = 0x2000;  // address slots, from the BRAM start
// The second page buffer, from the BRAM start, by revision.
constexpr uint32_t kSecondBufferRev4 = 0x4000;  // revision 4 and later
constexpr uint32_t kSecondBufferRev3 = 0x1000;

// State-machine registers.
constexpr uint32_t kCtrl = 0x80;     // control (write), status (read)
constexpr uint32_t kCount = 0x84;    // configuration word
constexpr uint32_t kStart = 0x88;    // length word
constexpr uint32_t kCompQ = 0x8C;    // compare result (read only)
constexpr uint32_t kSwitch1 = 0x90;  // data lines the state machine drives
constexpr uint32_t kSwitch2 = 0x94;  // address lines it drives
constexpr uint32_t kPinOpt = 0xA0;   // which lines are CLE and ALE
constexpr uint32_t kBitErr = 0xA4;   // bit-error counts (read only)
constexpr uint32_t kExtPin = 0xA8;   // DUT-specific chip enables

// ---- Selectors ----
constexpr unsigned kSelDutData0 = 0;  // per-DUT write data, 0..3
constexpr unsigned kSelAdx = 4;       // address lines
constexpr unsigned kSelExtCfg = 5;
constexpr unsigned kSelDut = 6;
constexpr unsigned kSelDataEn = 7;
constexpr unsigned kSelBusMode = 9;
constexpr unsigned kSelVersion = 12;
constexpr unsigned kSelDutRead0 = 13;  // per-DUT read data, 13..16
constexpr unsigned kSelLegacy = 26;

constexpr uint32_t kPerSocketCompare = 0x0008;  // in the legacy control selector
constexpr uint32_t kExtPinEnable = 0x4000;      // in the extended configuration
constexpr uint32_t kPerDutDataAll = 0xFFFF;     // data enable: each DUT its own value

// ---- Control register: commands (write) ----
constexpr uint32_t kCmdProgram = 0x100;
constexpr uint32_t kCmdCompareFirst = 0x200;
constexpr uint32_t kCmdCompareNext = 0x400;
constexpr uint32_t kCmdAny = kCmdProgram | kCmdCompareFirst | kCmdCompareNext;
constexpr uint32_t kCmdReset = 0x10000;

// ---- Control register: status (read) ----
constexpr uint32_t kStatusBusy = 0x1;         // the state machine is busy
constexpr unsigned kStatusDutBusyShift = 4;   // bits 4-7: DUTs still busy
constexpr uint32_t kStatusInReset = kCmdReset;  // what a stuck reset leaves
constexpr uint32_t kStatusBits = kStatusInReset | 0xFF;

// ---- Configuration word ----
constexpr uint32_t kCountAddrCycles = 0x7;      // bits 0-2
constexpr uint32_t kCountSecondReadCmd = 0x10;  // read needs the 0x30 confirm
constexpr uint32_t kCountInterleaved = 0x20;    // program reads the page back
constexpr unsigned kCountWidthShift = 8;        // bits 8-10: bus width code
constexpr uint32_t kCountWidthMask = 0x7;
constexpr uint32_t kCountWidth8 = 3;            // the code of an 8-bit bus

// ---- Length word ----
constexpr uint32_t kStartUnits = 0xFFFF;         // transfer length in bus units
constexpr uint32_t kStartSecond = 0x20000000;    // the second page buffer and slot

// ---- Pin options: the lines the state machine drives as CLE and ALE ----
constexpr uint32_t kPinOptCleA29 = 0x0C000000;  // else A17
constexpr uint32_t kPinOptAleA30 = 0x20000000;
constexpr uint32_t kPinOptAleA28 = 0x02000000;  // else A18

// ---- Compare result and bit errors ----
constexpr unsigned kCompQOverShift = 4;  // bits 4-7: more errors than counted
constexpr uint32_t kBitErrMax = 15;      // a DUT's nibble of the bit-error register

}  // namespace sim::fpga
