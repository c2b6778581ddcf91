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
