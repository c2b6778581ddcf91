// The FlashFX Pro 3.0 scheme (format in bbm/fs/ffx_bmp.h). Map rule of a
// socket, entry k for block D - 1 - k:
//   1. every listed block of the RBA: 0x7FFFFFFE;
//   2. the first k (0 .. N - 3) whose entries k and k + 1 are both free:
//      the two BMP blocks (copy 0 in the lower one), 0x7FFFFFFF;
//   3. every listed block below the RBA, in list order: the highest free
//      block of the RBA, past the BMP pair, 0x80000000 + the bad block.
// The header: the RBA's first block D - N, the block size code, N.
#include "bbm/fs/BBMgr_Datalight_v3.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/ecc/dcl_ecc.h"
#include "platform/ose.h"

void BBMgrDatalight_v3::Initialize() { InitializeReserved(__FILE__); }

bool BBMgrDatalight_v3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

uint32_t BBMgrDatalight_v3::DclEccGenerate(const unsigned char* data, uint32_t count) {
  return ::DclEccGenerate(data, count);
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
  const uint32_t entries = MapEntries();
  uint32_t* map = static_cast<uint32_t*>(m_flashapi_p->HostMemAlloc(4 * entries));
  if (map == nullptr) RaiseError(LM_ERR_CONFIG, "Malloc is not successful.");
  bool noSocketLeft = false;
  m_planner.Forget();
  const BmpHeader header = {m_dwRBAStartBlock, BlockSizeCode(),
                            static_cast<uint16_t>(m_dwRBABlocks)};
  for (uint32_t s = 0; s < kSockets; ++s) {
    RefillBuffers(s);
    for (uint32_t k = 0; k < entries; ++k) map[k] = kFfxFree;
    // A socket failed here gets its pages but no replacements: its list
    // may not fit the RBA.
    const bool failed = CheckListFits(s, m_dwRBABlocks, &noSocketLeft);
    const uint32_t upper = failed ? 0 : BlockMapGenerate(static_cast<int>(s), map, true);
    if (!failed && upper == 0) {
      FailWithLine(s, "No room for the BMP pages in the reserved area: %d bad blocks on DUT%d \n",
                   m_bad_blks_listed[s], &noSocketLeft);
    }
    m_dwBMPBlock[s] = upper != 0 ? upper - 1 : m_dev_blocks - 2;
    for (uint32_t copy = 0; copy < 2; ++copy) WriteBmpPage(s, copy, header, map);
  }
  m_flashapi_p->HostMemFree(map);
  return noSocketLeft;
}

uint32_t BBMgrDatalight_v3::BlockMapGenerate(int socket, uint32_t* map, bool from_top) {
  const uint32_t s = static_cast<uint32_t>(socket);
  const uint32_t d = m_dev_blocks;
  const uint32_t rba = m_dwRBAStartBlock;
  for (uint32_t k = 0; k < MapEntries(); ++k) map[k] = kFfxFree;
  const BadBlkTable* list = m_bad_blks[s];
  for (uint32_t j = m_bad_blks_listed[s]; list != nullptr && j-- > 0 && list[j].blk >= rba;) {
    map[d - 1 - list[j].blk] = kFfxRbaBad;
    char line[64];
    snprintf(line, sizeof line, "RBA area bad blocks - Skt:%X Index:%X", static_cast<unsigned>(s),
             static_cast<unsigned>(d - 1 - list[j].blk));
    EventLog(line);
  }
  uint32_t upper = 0;
  for (uint32_t k = 0; k + 3 <= m_dwRBABlocks; ++k) {
    if (map[k] != kFfxFree || map[k + 1] != kFfxFree) continue;
    map[k] = kFfxBmpBlock;
    map[k + 1] = kFfxBmpBlock;
    upper = d - 1 - k;
    break;
  }
  if (upper == 0) return 0;

  bbm::ReservedAreaPlanner::Settings settings;
  const uint32_t top = from_top ? d - 1 : upper - 2;
  settings.pool = {rba, top + 1 - rba};
  settings.order = bbm::ReplaceOrder::kTopDown;
  settings.keep_from = rba;
  settings.claimed = {upper - 1, 2};
  m_planner.Configure(settings);
  if (!m_planner.PlanSocket(s)) RaiseError(LM_ERR_CONFIG, "BlockMapGenerate found too many blocks!\n");
  for (uint32_t j = 0; j < m_bad_blks_listed[s]; ++j) {
    if (list[j].blk < rba) map[d - 1 - list[j].info] = kFfxReplaces + list[j].blk;
  }
  return upper;
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgrDatalight_v3, 76>("Datalight FlashFX Pro 3.0",
                                                             "BBMgr_Datalight_v3");
}  // namespace
