// A bad-block scheme for the engine's tests (ID 4000, "Engine test
// scheme"): the skip scheme, with the answers the engine asks of a scheme
// taken from a script the test fills in, and what the engine handed it
// kept for the test to look at.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "bbm/BadBlockMgr.h"

namespace enginetest {

constexpr uint32_t kTestSchemeId = 4000;

struct TestSchemeScript {
  BBMARK_STYLE_E style = BBMARK_DEFAULT;

  // Table style: the pages to read, and which blocks the decoded table
  // names bad (bit s: socket s), handed back by BB_GetBadBlockInfo.
  std::vector<std::array<int, 2>> tablePages;  // {block, page}
  bool haveInfo = true;
  std::map<uint32_t, uint8_t> tableBad;
  // What BB_TableAnalyzeResult received: per table page, socket and word.
  std::vector<std::array<std::vector<uint16_t>, 4>> tableSeen;

  // Page-check style: the page of every block to compare with erased data
  // (all masks 0); a DUT whose words mismatch is judged bad; with
  // stopOnBad, bits 8-15 name it too (the style stops).
  int checkPages = 1;
  int checkPage = 0;
  bool stopOnBad = false;
  std::map<uint32_t, uint8_t> checkBad;  // what the comparisons showed per block

  // Blocks to mark bad: GetBlocksToMarkBad's answer and lists.
  int markAnswer = 2;
  std::array<std::vector<uint32_t>, 4> markBlocks;
  int markPages = 1;

  // Translation: a logical block's physical block per socket, instead of
  // the skip translation.
  std::map<uint32_t, std::array<uint32_t, 4>> phys;

  // A special mark record (null: none).
  uint16_t* record = nullptr;
};

// The script of the next scheme built; the fixture resets it.
TestSchemeScript& Script();
void ResetScript();

}  // namespace enginetest
