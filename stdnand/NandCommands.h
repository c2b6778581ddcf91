// The NAND command bytes the engine sends as command-latch cycles, and the
// bits of the device's status byte it tests.
#pragma once

#include <cstdint>

namespace nandcmd {

constexpr uint8_t kRead = 0x00;         // read main array (READ_MAIN_ARRAY in messages)
constexpr uint8_t kReadConfirm = 0x30;  // second byte of a large-page read
constexpr uint8_t kReadSpare = 0x50;    // small-page read of the spare area
constexpr uint8_t kProgram = 0x80;
constexpr uint8_t kProgramConfirm = 0x10;
constexpr uint8_t kEraseSetup = 0x60;
constexpr uint8_t kEraseConfirm = 0xD0;
constexpr uint8_t kReadStatus = 0x70;
constexpr uint8_t kReadId = 0x90;
constexpr uint8_t kReset = 0xFF;

// Status byte after kReadStatus.
constexpr uint16_t kStatusFail = 0x01;          // the last program or erase failed
constexpr uint16_t kStatusReady = 0x40;         // unless the device records name another bit
constexpr uint16_t kStatusNotProtected = 0x80;  // write protection off

}  // namespace nandcmd
