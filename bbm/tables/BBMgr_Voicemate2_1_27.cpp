// Voicemate2 with language groups (ID 65), D blocks, n groups (4 or 5),
// base = D - 398 n, groups at base + 398 g (the last ending at D - 1).
//
// Runs per socket: S = the first good block at or after 65; P1 = the first
// two consecutive good blocks at or after S + 1, P2 .. P7 each at or after
// the one before + 2; Q1 = the first four at or after P7 + 2, Q2 the first
// four at or after Q1 + 4.
//
//   logical blocks     physical block
//   0                  skip translation from 0
//   1 .. 64            skip from 1, above 64 becomes 64
//   65                 S
//   66 .. 79           P(k) + j, k = (L - 64) / 2, j = (L - 66) mod 2
//   80 .. 83           Q1 + (L - 80)
//   84 .. 87           Q2 + (L - 84)
//   88 .. 128          128 (all of them)
//   129 .. 384         skip from 129, above 384 becomes 384
//   385 .. 448         skip from 385, above 448 becomes 448
//   449 .. base - 1    skip from 449, above base - 1 becomes base - 1
//   the groups         voicemate2.cpp
//
//   record       block                 record   block
//   0            first good from 1     17       Q1
//   1            65                    18       Q1 + 4
//   2            S                     19       Q2
//   2k + 1       P(k), k = 1 .. 7      20, 21   Q2 + 4
//   2k + 2       P(k) + 2              22       129
//   23           first good from 129   24       385
//   25           first good from 385   26       449
//
// Block 80's address table (ECC words in 81) points into Q1 + 2, block
// 84's (ECC in 85) into Q2 + 2.
#include "bbm/tables/BBMgr_Voicemate2_1_27.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

void BBMgr_Voicemate2_1::Initialize() {
  m_language_cnt = 0;
  SFValueGetPrivate("Voicemate2 - language cnt", &m_language_cnt, __LINE__, __FILE__);
  if (m_language_cnt != 4 && m_language_cnt != 5) {
    RaiseError(LM_ERR_CONFIG, "Parameter out of range: Voicemate2 - language cnt ");
  }
  const uint32_t D = m_dev_blocks;
  const uint32_t base = D - kGroupBlocks * m_language_cnt;
  Layout l{};
  l.file = __FILE__;
  const Region regions[] = {
      {0, 0, REGION_SKIP, 0xFFFFFFFFu, 0},   {1, 64, REGION_SKIP, 64, 0},
      {65, 65, REGION_RUNS, 0, 1},           {66, 79, REGION_RUNS, 1, 2},
      {80, 83, REGION_RUNS, 8, 4},           {84, 87, REGION_RUNS, 9, 4},
      {88, 128, REGION_FIXED, 128, 0},       {129, 384, REGION_SKIP, 384, 0},
      {385, 448, REGION_SKIP, 448, 0},       {449, base - 1, REGION_SKIP, base - 1, 0},
  };
  l.regionCount = sizeof regions / sizeof regions[0];
  for (uint32_t k = 0; k < l.regionCount; ++k) l.regions[k] = regions[k];
  l.tables[0] = FixedTable{80, 0, 8};
  l.tables[1] = FixedTable{84, 10, 9};
  l.tableCount = 2;
  l.groups = m_language_cnt;
  l.groupBase = base;
  l.groupSlot = 20;
  l.minBlocks = 449 + kGroupBlocks * m_language_cnt;
  m_layout = l;
  Voicemate2Scheme::Initialize();
}

BBMgr_Voicemate2_1::~BBMgr_Voicemate2_1() { dbgprintf("BBMgr_Voicemate2_1: dtor\n"); }

void BBMgr_Voicemate2_1::FreshRecords(int socket) {
  Store_Address_Into_Managment_Block(socket, 1, 65);
  Store_Address_Into_Managment_Block(socket, 22, 129);
  Store_Address_Into_Managment_Block(socket, 24, 385);
  Store_Address_Into_Managment_Block(socket, 26, 449);
}

void BBMgr_Voicemate2_1::RunRecords(int socket) {
  const uint32_t s = static_cast<uint32_t>(socket);
  Store_Address_Into_Managment_Block(socket, 0, Search_Valid_Block(socket, 1));
  const uint32_t start = Search_Valid_Block(socket, 65);
  Store_Address_Into_Managment_Block(socket, 2, start);
  m_run_start[s][0] = start;
  uint32_t from = start + 1;
  for (uint32_t k = 1; k <= 7; ++k) {
    const uint32_t p = Assign_Dynamic_Region(socket, from, 2);
    Store_Address_Into_Managment_Block(socket, 2 * k + 1, p);
    Store_Address_Into_Managment_Block(socket, 2 * k + 2, p + 2);
    m_run_start[s][k] = p;
    from = p + 2;
  }
  const uint32_t q1 = Assign_Dynamic_Region(socket, from, 4);
  Store_Address_Into_Managment_Block(socket, 17, q1);
  Store_Address_Into_Managment_Block(socket, 18, q1 + 4);
  m_run_start[s][8] = q1;
  const uint32_t q2 = Assign_Dynamic_Region(socket, q1 + 4, 4);
  Store_Address_Into_Managment_Block(socket, 19, q2);
  Store_Address_Into_Managment_Block(socket, 20, q2 + 4);
  Store_Address_Into_Managment_Block(socket, 21, q2 + 4);
  m_run_start[s][9] = q2;
  Store_Address_Into_Managment_Block(socket, 23, Search_Valid_Block(socket, 129));
  Store_Address_Into_Managment_Block(socket, 25, Search_Valid_Block(socket, 385));
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Voicemate2_1, 65>("Voicemate2", "BBMgr_Voicemate2_1_27");
}  // namespace
