// The block map (page 0 of block 0, per socket; P = main + spare bytes of a
// page, n = the socket's listed bad blocks, N = m_blk_bad_max, D = device
// blocks).
//
// The reserved area is blocks D - N to D - 1. Every listed block, wherever
// it lies (the reserved area's own bad blocks too), is replaced by the next
// good block of the reserved area counted upward from D - N, in list
// order; the list is ascending, so the lowest bad block gets the lowest
// good reserved block.
//
//   bytes              contents
//   0 .. 7             the image's own bytes
//   8 + 4j             entry j (j < n): the bad block (16 bits)
//   10 + 4j            its replacement (16 bits)
//   8 + 4n .. P - 1    FF, spare area included
//
// Both 16-bit values are stored high byte first when the device is 16-bit
// and the host's word byte order (WordByteOrderGet()) answers 0, low byte
// first otherwise; the host is asked once per entry.
#include "bbm/tables/BBMgr_FS.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kMapStart = 8;
constexpr uint32_t kEntryBytes = 4;
}  // namespace

BBMgrFS::~BBMgrFS() {
  dbgprintf("BBMgrFS: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    HostFree(m_map_page_p[s]);
    HostFree(m_page0_p[s]);
  }
}

void BBMgrFS::Initialize() {
  EventLog("No image page get.\n");
  m_usRBABlkAmount = m_blk_bad_max;
  BadBlockMgr::Initialize();
  const uint32_t p = (m_page_size + m_spare_size) * m_dev_word_size;
  m_map_page_size = p;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_map_page_p[s] == nullptr) {
      m_map_page_p[s] = static_cast<unsigned char*>(m_flashapi_p->HostMemAlloc(p));
      if (m_map_page_p[s] == nullptr) RaiseError(LM_ERR_CONFIG, "Allocation of FS map Failed.");
      std::memset(m_map_page_p[s], 0xFF, p);
    }
    if (m_page0_p[s] == nullptr) {
      m_page0_p[s] = static_cast<unsigned char*>(m_flashapi_p->HostMemAlloc(p));
      if (m_page0_p[s] == nullptr) {
        RaiseError(LM_ERR_CONFIG, "Allocation of FS map page 0 Failed.");
      }
    }
  }
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 1;
  for (uint32_t s = 0; s < kSockets; ++s) m_bad_blks_listed[s] = 0;

  const uint32_t n = m_usRBABlkAmount;
  m_usRBAStartNo = m_dev_blocks - n;
  char line[96];
  std::snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d",
                static_cast<int>(m_usRBAStartNo), static_cast<int>(n));
  EventLog(line);
  EventLog("m_usUBAStartNo=0");
  if (m_image_blocks > m_dev_blocks) RaiseError(LM_ERR_CONFIG, "Image blks exceed device blks");
  if (m_dev_blocks == 0) RaiseError(LM_ERR_CONFIG, "UBA area exceeds device size.");
  if (n >= m_dev_blocks) RaiseError(LM_ERR_CONFIG, "UBA start block is in RBA area.");

  bbm::ReservedAreaPlanner::Settings plan;
  plan.pool = {m_usRBAStartNo, n};
  plan.order = bbm::ReplaceOrder::kBottomUp;
  m_plan.Configure(plan);

  const uint32_t maxBytes = p * m_usRBAStartNo * m_pages_per_blk;
  std::snprintf(line, sizeof line, "Max user data size = %d bytes", static_cast<int>(maxBytes));
  EventLog(line);
  UserDataSizeCheck(maxBytes);
}

void BBMgrFS::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_plan.Planned(s) && bbm::BadListView::OfSocket(*this, s).Contains(logBlock)) {
      phys[s] = m_plan.Translate(s, logBlock);
    } else {
      phys[s] = logBlock < m_usRBAStartNo ? logBlock : logBlock + m_usRBABlkAmount;
    }
  }
}

uint32_t BBMgrFS::NumBlocksProgGet() {
  const uint32_t avail = m_dev_blocks - m_usRBABlkAmount;
  return m_image_blocks < avail ? m_image_blocks : avail;
}

uint32_t BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgrFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

bool BBMgrFS::BMPBufferGenerate() {
  bool result = false;
  m_plan.Forget();
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (!m_plan.PlanSocket(s)) {
      char line[80];
      std::snprintf(line, sizeof line, "Replacement block beyond the device on Skt%d",
                    static_cast<int>(SocketNumChange(s + 1)));
      if (m_plan.FailSocket(s, line)) result = true;
      continue;
    }
    BuildMapPage(s);
  }
  return result;
}

void BBMgrFS::BuildMapPage(uint32_t s) {
  unsigned char* page = m_map_page_p[s];
  std::memset(page + kMapStart, 0xFF, m_map_page_size - kMapStart);
  const BadBlkTable* list = m_bad_blks[s];
  const uint32_t listed = list == nullptr ? 0 : m_bad_blks_listed[s];
  // The base check keeps n at or below N, and Initialize leaves room for
  // the map only when the page holds it; stop at the page end regardless.
  for (uint32_t j = 0; j < listed; ++j) {
    const uint32_t at = kMapStart + kEntryBytes * j;
    if (at + kEntryBytes > m_map_page_size) break;
    const bool highFirst =
        m_dev_word_size == 2 && m_flashapi_p->WordByteOrderGet() == 0;
    const uint16_t bad = static_cast<uint16_t>(list[j].blk);
    const uint16_t replacement = static_cast<uint16_t>(list[j].info);
    if (highFirst) {
      byteorder::StoreBe16(page + at, bad);
      byteorder::StoreBe16(page + at + 2, replacement);
    } else {
      byteorder::StoreLe16(page + at, bad);
      byteorder::StoreLe16(page + at + 2, replacement);
    }
  }
}

void BBMgrFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                          unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_IMAGE;
  if (block != 0 || page != 0) return;
  const unsigned char* image = data[0];
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (!m_plan.Planned(s)) {
      data[s] = nullptr;  // failed, or no devices yet: no map to write
      continue;
    }
    std::memcpy(m_page0_p[s], image, m_map_page_size);
    std::memcpy(m_page0_p[s] + kMapStart, m_map_page_p[s] + kMapStart,
                m_map_page_size - kMapStart);
    data[s] = m_page0_p[s];
  }
}

void BBMgrFS::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                              ImagePageInfo& info) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  unsigned char* pages[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(block, page, mode, pages, info);
  data = pages[0];
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgrFS, 11>("File System style", "BBMgr_FS");
}  // namespace
