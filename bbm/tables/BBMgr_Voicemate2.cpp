// Voicemate2 (ID 51), D blocks, base = D - 1524, groups at base + 398 g
// (g = 0 to 2, the last ending at D - 331).
//
// Runs per socket: P1 = the first two consecutive good blocks at or after
// 65, P2 .. P7 each at or after the one before + 2, T = the first three at
// or after P7 + 2.
//
//   logical blocks     physical block
//   0                  skip translation from 0
//   1 .. 64            skip from 1, above 64 becomes 64
//   65 .. 78           P(k) + j, k = (L - 65) / 2 + 1, j = (L - 65) mod 2
//   79, 80, 81         T, T + 1, T + 2
//   82 .. 192          192 (all of them)
//   193 .. 448         skip from 193, above 448 becomes 448
//   449 .. 512         skip from 449, above 512 becomes 512
//   513 .. base - 1    skip from 513, above base - 1 becomes base - 1
//   the groups         voicemate2.cpp
//   D - 330 .. D - 1   skip from D - 330 (error 40 past the device end)
//
//   record  block                      record  block
//   0       first good at or after 1   17, 18  T + 3
//   1       65                         19      193
//   2k      P(k), k = 1 .. 7           20      first good at or after 193
//   2k + 1  P(k) + 2                   21      449
//   16      T                          22      first good at or after 449
//   23      513                        24      D - 330
//   25      D
//
// Block 79's address table (ECC words in block 80) points into T + 2.
#include "bbm/tables/BBMgr_Voicemate2.h"

#include "platform/ose.h"

namespace {

constexpr uint32_t kTopBlocks = 330;
constexpr uint32_t kBaseBack = 1524;

}  // namespace

void BBMgr_Voicemate2::Initialize() {
  const uint32_t D = m_dev_blocks;
  const uint32_t base = D - kBaseBack;
  Layout l{};
  l.file = __FILE__;
  const Region regions[] = {
      {0, 0, REGION_SKIP, 0xFFFFFFFFu, 0},     {1, 64, REGION_SKIP, 64, 0},
      {65, 78, REGION_RUNS, 0, 2},             {79, 81, REGION_RUNS, 7, 3},
      {82, 192, REGION_FIXED, 192, 0},         {193, 448, REGION_SKIP, 448, 0},
      {449, 512, REGION_SKIP, 512, 0},         {513, base - 1, REGION_SKIP, base - 1, 0},
      {D - kTopBlocks, D - 1, REGION_SKIP, 0xFFFFFFFFu, 0},
  };
  l.regionCount = sizeof regions / sizeof regions[0];
  for (uint32_t k = 0; k < l.regionCount; ++k) l.regions[k] = regions[k];
  l.tables[0] = FixedTable{79, 90, 7};
  l.tableCount = 1;
  l.groups = 3;
  l.groupBase = base;
  l.groupSlot = 0;
  l.minBlocks = kBaseBack + 514;  // the region from 513 must hold a block
  m_layout = l;
  Voicemate2Scheme::Initialize();
}

BBMgr_Voicemate2::~BBMgr_Voicemate2() { dbgprintf("BBMgr_Voicemate2: dtor\n"); }

void BBMgr_Voicemate2::FreshRecords(int socket) {
  Store_Address_Into_Managment_Block(socket, 1, 65);
  Store_Address_Into_Managment_Block(socket, 19, 193);
  Store_Address_Into_Managment_Block(socket, 21, 449);
  Store_Address_Into_Managment_Block(socket, 23, 513);
  Store_Address_Into_Managment_Block(socket, 24, m_dev_blocks - kTopBlocks);
  Store_Address_Into_Managment_Block(socket, 25, m_dev_blocks);
}

void BBMgr_Voicemate2::RunRecords(int socket) {
  const uint32_t s = static_cast<uint32_t>(socket);
  Store_Address_Into_Managment_Block(socket, 0, Search_Valid_Block(socket, 1));
  uint32_t from = 65;
  for (uint32_t k = 1; k <= 7; ++k) {
    const uint32_t p = Assign_Dynamic_Region(socket, from, 2);
    Store_Address_Into_Managment_Block(socket, 2 * k, p);
    Store_Address_Into_Managment_Block(socket, 2 * k + 1, p + 2);
    m_run_start[s][k - 1] = p;
    from = p + 2;
  }
  const uint32_t t = Assign_Dynamic_Region(socket, from, 3);
  Store_Address_Into_Managment_Block(socket, 16, t);
  Store_Address_Into_Managment_Block(socket, 17, t + 3);
  Store_Address_Into_Managment_Block(socket, 18, t + 3);
  m_run_start[s][7] = t;
  Store_Address_Into_Managment_Block(socket, 20, Search_Valid_Block(socket, 193));
  Store_Address_Into_Managment_Block(socket, 22, Search_Valid_Block(socket, 449));
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Voicemate2, 51>("Voicemate2", "BBMgr_Voicemate2");
}  // namespace
