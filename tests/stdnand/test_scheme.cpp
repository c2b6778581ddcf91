/*
 * Answers the engine's bad-block questions from one script shared by the whole file, so a test
 * settles each answer in advance and afterwards reads what the engine delivered. The script lives
 * outside the scheme object, so it can be filled before construction and outlasts the scheme.
 * Styles, table pages and mark lists flow out of it; raw table words and page-check mismatches
 * flow back in. Whatever is not overridden here stays with the skip scheme.
 */
#include "tests/stdnand/test_scheme.h"

#include <cstring>

#include "bbm/BBMgr_Skip.h"

namespace enginetest {

namespace {
TestSchemeScript g_script;
}

TestSchemeScript& Script() { return g_script; }
// Drops the recorded results as well as the answers, and invalidates list addresses that
// GetBlocksToMarkBad handed out.
void ResetScript() { g_script = TestSchemeScript(); }

namespace {

class TestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<TestScheme>(p); }

  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override {
    const auto it = g_script.phys.find(logBlock);
    if (it == g_script.phys.end()) return BBMgr_Skip::BlockNumTranslate(logBlock, phys);
    for (int s = 0; s < 4; ++s) phys[s] = it->second[s];
  }

  BBMARK_STYLE_E BB_QueryStyle() override { return g_script.style; }

  int BB_TableGetNumPages() override { return static_cast<int>(g_script.tablePages.size()); }
  int BB_TableQueryPage(int index, int& block, int& page) override {
    block = g_script.tablePages[index][0];
    page = g_script.tablePages[index][1];
    return 1;
  }
  int BB_TableAnalyzeResult(int, uint16_t* pages[4]) override {
    std::array<std::vector<uint16_t>, 4> seen;
    // Copied, not referenced, so the words stay readable after the caller reuses its buffers.
    // Entries follow call order; the index is ignored.
    for (int s = 0; s < 4; ++s) seen[s].assign(pages[s], pages[s] + m_full_page_size);
    g_script.tableSeen.push_back(seen);
    return 1;
  }
  int BB_GetBadBlockInfo(unsigned char* map) override {
    if (!g_script.haveInfo) return 0;
    std::memset(map, 0, m_dev_blocks);
    for (const auto& b : g_script.tableBad) map[b.first] = b.second;
    // Both sources combine: table bits 0x1 and check bits 0x4 for one block give 0x5. Keys must
    // lie below m_dev_blocks, as the map is indexed unchecked.
    for (const auto& b : g_script.checkBad) map[b.first] |= b.second;
    return 1;
  }

  int BB_MarkGetNumPages(int) override { return g_script.checkPages; }
  int BB_MarkQueryPage(int, int, int& page, uint16_t* expected, uint16_t* masks) override {
    page = g_script.checkPage;
    for (uint32_t w = 0; w < m_full_page_size; ++w) {
      expected[w] = 0xFFFF;
      masks[w] = 0;
    }
    return 1;
  }
  // ORs all words and keeps the low four bits, one per socket. Words 0x0002 and 0x0004 give
  // 0x0006, or 0x0606 with stopOnBad.
  uint16_t BB_MarkAnalyzePageResult(int, int block, uint16_t* results) override {
    uint16_t bad = 0;
    for (uint32_t w = 0; w < m_full_page_size; ++w) bad |= results[w];
    bad &= 0xF;
    if (bad != 0) g_script.checkBad[static_cast<uint32_t>(block)] |= static_cast<uint8_t>(bad);
    return static_cast<uint16_t>(bad | (g_script.stopOnBad ? bad << 8 : 0));
  }

  int GetBlocksToMarkBad(int* counts, uint32_t** blocks, unsigned char*, int* markCount) override {
    for (int s = 0; s < 4; ++s) {
      const std::vector<uint32_t>& list = g_script.markBlocks[s];
      counts[s] = static_cast<int>(list.size());
      // Points into the script's own vector, so the clean-up only nulls the pointers and frees
      // nothing. The list must not change in between.
      blocks[s] = g_script.markBlocks[s].empty() ? nullptr : g_script.markBlocks[s].data();
    }
    *markCount = g_script.markPages;
    return g_script.markAnswer;
  }
  void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** blocks) override {
    for (int s = 0; s < 4; ++s) {
      blocks[s] = nullptr;
      counts[s] = 0;
    }
  }

  bool HasSpecialBBmark() override { return g_script.record != nullptr; }
  uint16_t* GetSpecialBBmark() override { return g_script.record; }
};

const char* _BBSchemeName = "Engine test scheme";
const char* _BBFileName = "test_scheme";
const uint32_t _BBUniqueID = kTestSchemeId;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = TestScheme::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);

}  // namespace
}  // namespace enginetest
