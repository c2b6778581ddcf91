// The special bad-block mark record and its evaluation.
//
// A scheme whose `HasSpecialBBmark` is true describes where its bad-block
// mark sits with a record of 16-bit codes: entry k stands for the k-th bus
// unit of a page's spare area (a byte on an 8-bit bus, a 16-bit word on a
// 16-bit bus, counted from the first spare unit); the first entry holding
// 15 ends the record.
//
//   code  unit part tested                       combination
//   0     none (the unit is not part of the mark)
//   1     whole unit                              AND
//   2     whole unit                              OR
//   3     bits 0-7 (compare mask 0xFF00)          AND
//   4     bits 0-7                                OR
//   5     bits 8-15 (compare mask 0x00FF)         AND
//   6     bits 8-15                               OR
//   15    end of the record
//
// A tested part shows the mark when it is not erased (not all ones), or,
// with the engine's special-flag option, when it equals the flag. The first
// code 1-6 gives the starting socket set; every later odd code intersects,
// every later even code unites; an empty set after an AND code ends the
// walk with the empty set.
//
// The engine evaluates records against the devices (one bus read per entry
// walked) and the tests against spare bytes in memory; both use
// `SpecialBBmarkEvaluate`, which owns the walk.
#pragma once

#include <cstdint>

enum SPECIAL_BBMARK_CODE_E : uint16_t {
  BBMARK_CODE_NONE = 0,
  BBMARK_CODE_WORD_AND = 1,
  BBMARK_CODE_WORD_OR = 2,
  BBMARK_CODE_LOW_AND = 3,
  BBMARK_CODE_LOW_OR = 4,
  BBMARK_CODE_HIGH_AND = 5,
  BBMARK_CODE_HIGH_OR = 6,
  BBMARK_CODE_END = 15,
};

// True for the codes 1 to 6 that test a unit.
bool SpecialBBmarkIsTest(uint16_t code);
// Odd test codes combine by AND, even ones by OR.
bool SpecialBBmarkIsAnd(uint16_t code);
// The compare mask of a test code: bits set are ignored (0, 0xFF00, 0x00FF).
uint16_t SpecialBBmarkCompareMask(uint16_t code);

// Makes `record` (`entries` entries, at least one) test no unit: every
// entry 0 but the last, which holds the end code.
void SpecialBBmarkClear(uint16_t* record, uint32_t entries);

// What the walk asks of its caller, one call per entry walked, in order.
class SpecialBBmarkProbe {
 public:
  // Entry `index` has test code `code` (1-6): the mask of sockets whose unit
  // shows the mark.
  virtual uint16_t Test(uint32_t index, uint16_t code) = 0;
  // Entry `index` is not a test (code 0 or unknown); the device side reads
  // and drops the unit.
  virtual void Skip(uint32_t index) { (void)index; }

 protected:
  ~SpecialBBmarkProbe() = default;
};

// Walks `record` (at most `maxEntries` entries; the end code stops earlier)
// and returns the mask of sockets that carry the mark. `laterMask` is ANDed
// into the result after every combination that follows the starting test
// (the engine passes the sockets that may carry a flag mark; 0xFFFF
// otherwise). A null record, an empty record or one without test codes
// gives 0. Entries after the walk ends are not asked.
uint16_t SpecialBBmarkEvaluate(const uint16_t* record, uint32_t maxEntries,
                               SpecialBBmarkProbe& probe, uint16_t laterMask = 0xFFFF);

// The record against spare areas in memory: spare[s] is socket s's spare
// area (null: the socket shows no mark), units of `wordSize` bytes (1 or 2;
// a 16-bit unit is byte 2k in bits 8-15 and byte 2k+1 in bits 0-7).
// `spareBytes` bounds the units read; a unit past it shows no mark. With
// `useFlag`, a tested part shows the mark when it equals the same part of
// `flag` instead of when it is not erased.
uint16_t SpecialBBmarkTestSpare(const uint16_t* record, uint32_t maxEntries,
                                const unsigned char* const spare[4], uint32_t spareBytes,
                                uint32_t wordSize, bool useFlag = false, uint16_t flag = 0);

// ---- building a scheme's record ------------------------------------------
class BadBlockMgr;

// The error text of a bus that is neither 8 nor 16 bits wide.
extern const char* const kSpecialBBmarkWidthError;

// Takes a record of `entries` entries (at least one) from the host's memory
// service and makes it test no unit (SpecialBBmarkClear). No memory: 553,
// so a scheme never hands the engine a null record.
uint16_t* SpecialBBmarkAlloc(BadBlockMgr& scheme, uint32_t entries);

// One code at one entry, for records whose contents are fixed.
struct SpecialBBmarkEntry {
  uint16_t index;
  uint16_t code;
};
// Writes the fixed codes for the bus width: `byBus8` on an 8-bit bus,
// `byBus16` on a 16-bit bus (each list ends at an index of 0xFFFF); any other
// width raises 553 with kSpecialBBmarkWidthError. Entries not named keep
// their contents.
void SpecialBBmarkSetFixed(BadBlockMgr& scheme, uint16_t* record, const SpecialBBmarkEntry* byBus8,
                           const SpecialBBmarkEntry* byBus16);

// The codes of the partition schemes' record of `entries` entries, from the
// optional features "Special BB Mark Valid", "Bad Block Marker Offset" and
// "Bad Block Mark Masks" (absent: 0):
//   8-bit bus:  entry 0 = 3; entry 5 = 3 on 512-byte pages; with Valid,
//               entry [Offset] = 3 (Masks has no effect).
//   16-bit bus: entry 0 = 1; entry 5 = 1 on 256-word pages; with Valid,
//               entry [Offset] = 1, and with Masks 1 (2) the entries set
//               become 3 (5).
//   other bus:  553 kSpecialBBmarkWidthError.
// With Valid, an Offset that is not below both entries - 1 (the end code)
// and the spare units of a page raises 553.
void SpecialBBmarkSetUserCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries);

// The same codes without "Bad Block Mark Masks" (never read), as the i.MX
// DPS schemes set them; another bus raises 553 with kSpecialBBmarkWidthText.
extern const char* const kSpecialBBmarkWidthText;
void SpecialBBmarkSetUserCodesNoMasks(BadBlockMgr& scheme, uint16_t* record, uint32_t entries);

// The i.MX table schemes' form of SpecialBBmarkSetUserCodes: on an 8-bit
// bus with 512-byte pages entry 5 alone is set (not entry 0); another bus
// raises 553 with kSpecialBBmarkTableWidthText.
extern const char* const kSpecialBBmarkTableWidthText;
void SpecialBBmarkSetTableUserCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries);

// The record of the schemes for targets with the NAND flash controller
// (64 entries or more):
//   entry   8-bit bus   16-bit bus
//   0       3           1
//   5       0           1
//   6       0           15 (end)
//   53      3
//   54      15 (end)
// Other entries keep their contents; any other width raises 553 with
// kSpecialBBmarkWidthError.
void SpecialBBmarkSetNfc(BadBlockMgr& scheme, uint16_t* record);
