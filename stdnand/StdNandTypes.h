// Device description records that the NAND engine is built from.
//
// These records are compiled into the device file and read only by the
// module (the host reads DEVPARMS alone), so they are plain C++ structures
// in the machine's own layout; only their field order matters.
#pragma once

#include <cstdint>

#include "DevParms.h"

// Geometry of a device table without pins (the older form): the same first
// nine words as StdNandParamsPins.
struct StdNandParams {
  uint32_t devBlocks;       // blocks in the device
  uint32_t imageBlocks;     // blocks of the image range
  uint32_t pagesPerBlock;
  uint32_t blkBadMax;       // most bad blocks per socket
  uint32_t pageMainWords;   // main-area bus words per page
  uint32_t pageSpareWords;  // spare-area bus words per page
  uint32_t aleStyle;        // address-cycle style 0..7
  uint32_t progTimeout;     // read busy time-out (status polls)
  uint32_t resetTimeout;    // reset busy time-out (status polls)
};

// Geometry, control pins and scheme selection of a device table.
struct StdNandParamsPins {
  uint32_t devBlocks;
  uint32_t imageBlocks;
  uint32_t pagesPerBlock;
  uint32_t blkBadMax;
  uint32_t pageMainWords;
  uint32_t pageSpareWords;
  uint32_t aleStyle;
  uint32_t progTimeout;      // read busy time-out (status polls)
  uint32_t resetTimeout;
  uint32_t ctrlPins[4];      // control pins 2 to 5: WE, OE, ALE, CLE
  uint32_t pinCE;            // control pin 1
  uint32_t pinSE;            // SE pin (A9 on adapter K719)
  char* bbSchemeSFName;      // feature that selects the scheme; null: "Bad block handling type"
  uint32_t blockOffset;
  uint8_t waitStates[4];     // [1]: FPGA wait states; the others reserved
};

// One sector of a one-time-programmable area.
struct NandOtpSector {
  uint32_t hostSector;  // the host's sector number
  uint32_t block;
  uint32_t page;
  uint32_t column;
};

// Description of a device's one-time-programmable area: the command bytes
// that switch the device into OTP access and the list of its sectors.
struct NAND_OTP_Info {
  uint32_t sectorCount;
  uint8_t entryLength;        // bytes of entryCommands used
  uint8_t entryCommands[14];
  uint8_t flags;              // kSendReadConfirm, kSendProgConfirm
  uint8_t readConfirm;
  uint8_t progConfirm;
  uint8_t reserved[14];

  static constexpr uint8_t kSendReadConfirm = 1u << 0;  // readConfirm after the address
  static constexpr uint8_t kSendProgConfirm = 1u << 1;  // progConfirm after the data
  const NandOtpSector* sectors;
};

// One die of a multi-die device: its device ID, its chip-enable pin and its
// block range in device numbering.
struct NandDieInfo {
  uint16_t deviceId;
  uint32_t pinCE;
  uint32_t startBlock;
  uint32_t endBlock;
};

// 64-bit device description (the form-5 construction): sizes that do not
// fit 32 bits.
struct DEVPARMS_64 {
  uint64_t m_devSize;     // bus words, spare included
  uint64_t m_numSectors;
};

// One group of equal sectors of a 64-bit device description; a table of
// groups ends with a group of 0 sectors.
struct DEVSECTORGROUPS {
  uint32_t m_firstSector;  // the host's number of the group's first sector
  uint32_t m_numSectors;
  uint64_t m_sectorSize;   // bus words per sector
};
