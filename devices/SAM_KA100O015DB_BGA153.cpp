// Device file: the four records that describe the device, and the factory
// that builds the NAND engine from them.
//
// DEVPARMS is read by the host as well, byte for byte: 21 big-endian words
// (84 bytes), laid out in DevParms.h. The other records are read only by the
// module.
#include "devices/SAM_KA100O015DB_BGA153.h"

#include "AlgoCreate.h"
#include "stdnand/StdNand.h"

namespace SAM_KA100O015DB_BGA153 {

DEVPARMS _parms = {
    1,                         // record count
    2181,                      // algorithm (device) number
    {0x64, 0x00, 0x00, 0xEC},  // identification bytes; maker ID last
    0x00BC,                    // device ID
    16,                        // data width
    0,
    0x10800000,                // bus words, spare included
    2048,                      // sectors (blocks)
    153,                       // package pins
    {180, 800, 160},           // supply 1, 2, 3 levels
    0,
    3000,                      // erase time-out (status polls)
    5000,                      // program time-out (status polls)
    3,
    0x8000,                    // bad-mark word: offset from the low byte (0)
    0x1,                       // API flags: two-byte read command
    0,                         // flags word
    0,                         // die word: one die, marks on pages 0 and 1
    {0, 0, 0, 0, 0},
};

namespace {

// The balls with a function: control pins, supplies and the sixteen data
// lines; every other ball is 0x1F (no function).
constexpr struct {
  uint32_t pin;
  uint32_t kind;
} kUsedBalls[] = {
    {3, 11},   {1, 10},   {9, 5},    {10, 7},   {8, 6},    {189, 1},  {12, 1},
    {190, 1},  {225, 1},  {0x20, 4}, {0x21, 4}, {0x22, 4}, {0x23, 4}, {0x24, 4},
    {0x25, 4}, {0x26, 4}, {0x27, 4}, {0x60, 4}, {0x61, 4}, {0x62, 4}, {0x63, 4},
    {0x64, 4}, {0x65, 4}, {0x66, 4}, {0x67, 4},
};

}  // namespace

DEVPINS _pins[kBalls] = {};

// The first and the last sector (one block, 0x21000 words each).
DEVSECTORS _sects[kSectorPairs] = {
    {0x00000000, 0x00020FFF},
    {0x107DF000, 0x107FFFFF},
};

StdNandParamsPins alg_params = {
    2048,              // blocks in the device
    2048,              // blocks of the image range
    64,                // pages per block
    40,                // most bad blocks per socket
    2048,              // main words per page
    64,                // spare words per page
    5,                 // address-cycle style: 2 column + 3 row cycles
    70,                // read busy time-out
    5000,              // reset busy time-out
    {10, 9, 190, 189}, // WE, OE, ALE (A30), CLE (A29)
    8,                 // CE
    0,                 // SE pin
    nullptr,           // scheme selected by "Bad block handling type"
    0,                 // block offset
    {0, 0, 0, 0},      // FPGA wait states 0
};

namespace {

// Fills the pin table at start-up (before the host loads anything).
const bool kPinsFilled = [] {
  for (unsigned i = 0; i < kBalls; ++i) {
    _pins[i].m_pinName = 0x1F;
    _pins[i].m_pinLevel = 0;
  }
  unsigned i = 0;
  for (const auto& ball : kUsedBalls) {
    _pins[i].m_pinName = ball.pin;
    _pins[i].m_pinLevel = ball.kind;
    ++i;
  }
  return true;
}();

}  // namespace

}  // namespace SAM_KA100O015DB_BGA153

extern "C" TWAlgorithm* AlgoCreate(void) {
  using namespace SAM_KA100O015DB_BGA153;
  StdNand* engine =
      StdNand::CreateObj(&_parms, _pins, _sects, &alg_params, 0, 0, 0, 0, 0, false);
  return engine;
}
