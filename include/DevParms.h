// Device parameter records as the device file compiles them in and the
// host reads them (through GetDevParms, GetDevPins, GetDevSectors).
//
// DEVPARMS is 21 big-endian words (84 bytes):
//
//   0x00 u32 m_devCount      record count
//   0x04 u32 m_algoNumber    algorithm (device) number
//   0x08 4 B m_mfgId         identification bytes; the last is the maker ID
//   0x0C u16 m_deviceId      device ID
//   0x0E u8  m_DataWidth     data width in bits
//   0x0F u8  reserved
//   0x10 u32 m_devSize       device size in bus words, spare included
//   0x14 u32 m_numSectors    number of sectors (blocks)
//   0x18 u16 m_pinCount      package pins
//   0x1A 3 x u16 m_vccSetting  supply 1, 2 and 3 levels
//   0x20 u32 reserved
//   0x24 u32 m_eraseTimeout  status polls after an erase command
//   0x28 u32 m_progTimeout   status polls after a program command
//   0x2C u32 m_value2C       device value handed to the host
//   0x30 u32 m_bbMarkSpec    bad-mark word
//   0x34 u32 m_apiFlags      API flags
//   0x38 u32 m_algFlags      flags word
//   0x3C u32 m_devOptions    die word
//   0x40 5 x u32 reserved
//
// Every multi-byte field is a byteorder::BeU16/BeU32, so the record holds
// these bytes on every build and reads as plain numbers.
#pragma once

#include <cstdint>

#include "ByteOrder.h"

struct DEVPARMS {
  byteorder::BeU32 m_devCount;
  byteorder::BeU32 m_algoNumber;
  uint8_t m_mfgId[4];
  byteorder::BeU16 m_deviceId;
  uint8_t m_DataWidth;
  uint8_t m_reserved0F;
  byteorder::BeU32 m_devSize;
  byteorder::BeU32 m_numSectors;
  byteorder::BeU16 m_pinCount;
  byteorder::BeU16 m_vccSetting[3];
  byteorder::BeU32 m_reserved20;
  byteorder::BeU32 m_eraseTimeout;
  byteorder::BeU32 m_progTimeout;
  byteorder::BeU32 m_value2C;
  byteorder::BeU32 m_bbMarkSpec;
  byteorder::BeU32 m_apiFlags;
  byteorder::BeU32 m_algFlags;
  byteorder::BeU32 m_devOptions;
  byteorder::BeU32 m_reserved40[5];
};
static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS is 21 words");

// Bits of DEVPARMS::m_apiFlags.
namespace api_flags {
constexpr uint32_t kTwoByteRead = 1u << 0;  // the read command has a second byte
// Also a two-byte read; besides, external interrupts are masked during
// 8-bit gang data transfers and the read's second byte goes out again
// after its ready wait.
constexpr uint32_t kReadConfirmAgain = 1u << 4;
// Either of them: a large-page device, whose read is confirmed and whose
// spare area follows the main area in the column space.
constexpr uint32_t kReadConfirm = kTwoByteRead | kReadConfirmAgain;
constexpr uint32_t kAddressIntMask = 1u << 8;        // interrupts masked around address cycles
constexpr uint32_t kProgStatusEveryPage = 1u << 12;  // program status right after every page
constexpr uint32_t kCePulseAfterCommand = 1u << 16;  // chip enable high and low after a command
constexpr uint32_t kReadyBitGiven = 1u << 23;        // the ready bit is 1 << bits 22-20
constexpr uint32_t kReadyBitShift = 20;
constexpr uint32_t kReadyBitField = 0x7;
}  // namespace api_flags

// Bits of DEVPARMS::m_algFlags (the flags word).
namespace alg_flags {
constexpr uint32_t kResetBeforeProgram = 1u << 0;
constexpr uint32_t kResetDieInIdLoop = 1u << 1;       // after every pass of the ID check loop
constexpr uint32_t kResetBeforeRead = 1u << 2;
constexpr uint32_t kResetDeviceAfterErase = 1u << 3;  // once per erase run, not per block
constexpr uint32_t kResetDieAfterVerify = 1u << 4;    // after every verified block
constexpr uint32_t kGangFFBeforeDutSwitch = 1u << 5;  // 0xFF on the gang data port first
constexpr uint32_t kResetBeforeMarkRead = 1u << 6;    // default detection style
constexpr uint32_t kBusyPollShift = 8;                // bits 11-8: busy-poll code
constexpr uint32_t kBusyPollField = 0xF;
}  // namespace alg_flags

// Bits of DEVPARMS::m_devOptions (the die word).
namespace dev_options {
constexpr uint32_t kEraseThroughScheme = 1u << 0;
constexpr uint32_t kRepeatIdAndStatus = 1u << 1;  // read-ID and read-status commands twice
constexpr uint32_t kProcessorPath = 1u << 2;      // never the state machine
// Bits 6-4: the pages that carry bad-block marks.
constexpr uint32_t kMarkPageLast = 1u << 4;
constexpr uint32_t kMarkPageSecondLast = 1u << 5;
constexpr uint32_t kMarkPageFirst = 1u << 6;
constexpr uint32_t kMarkPages = kMarkPageLast | kMarkPageSecondLast | kMarkPageFirst;
constexpr uint32_t kMarkPagesShift = 4;
constexpr uint32_t kDiesShift = 8;  // bits 11-8: dies - 1
constexpr uint32_t kDiesField = 0xF;
constexpr uint32_t kSubtractStartBlock = 1u << 12;  // die blocks count from the die's start
constexpr uint32_t kLargeReadIntMask = 1u << 30;    // interrupts masked during a large-page read
constexpr uint32_t kSupply3First = 1u << 31;        // supply 3 before supply 1
}  // namespace dev_options

// Bits of DEVPARMS::m_bbMarkSpec (the bad-mark word).
namespace bb_mark_spec {
constexpr uint32_t kOffsetGiven = 1u << 15;  // the mark offset is the low byte
constexpr uint32_t kOffsetField = 0xFF;
}  // namespace bb_mark_spec

// One ball of the package: its pin code (PIN_NAME_E) and its kind
// (PIN_LEVEL_E); pin 0x1F with kind 0 is a ball without function.
struct DEVPINS {
  byteorder::BeU32 m_pinName;
  byteorder::BeU32 m_pinLevel;
};
static_assert(sizeof(DEVPINS) == 8, "DEVPINS is two words");

// One sector: first and last address in bus words.
struct DEVSECTORS {
  byteorder::BeU32 m_first;
  byteorder::BeU32 m_last;
};
static_assert(sizeof(DEVSECTORS) == 8, "DEVSECTORS is two words");

// Record forms of 64-bit device descriptions; no device here uses them.
struct DEVSECTORGROUPS;
struct DEVPARMS_64;
