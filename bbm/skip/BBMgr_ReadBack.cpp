#include "bbm/skip/BBMgr_ReadBack.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/bad_list.h"
#include "platform/ose.h"

// The special bad-block mark record built from the mark style and location
// (host memory, 2 * spare words + 20 bytes): entries 0 to location - 1 are
// 0, entry [location] is the style, entries location + 1 to the spare size
// are 15 (the first of them ends the record); the few entries after those
// are 15 as well.

namespace {
const char* const kReadBadBlocks = "BBM RB: Read Bad Blocks";
const char* const kMoveReadBlocks = "BBM RB: Move Read Blocks";
const char* const kReadFrom = "BBM RB: Read Chip Blocks From";
const char* const kTotalRead = "BBM RB: Total Read Blocks";
const char* const kMarkStyle = "BBM RB: BB Mark Style";
const char* const kMarkLocation = "BBM RB: BB Mark Location";

const char* const kBanner =
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";  // 58

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
}  // namespace

BBMgr_ReadBack::~BBMgr_ReadBack() {
  dbgprintf("BBMgr_ReadBack: dtor\n");
  MarkRecordFree();
}

void BBMgr_ReadBack::MarkRecordFree() {
  HostFree(m_special_bb_mark);
}

void BBMgr_ReadBack::Initialize() {
  char banner[64];
  EventLog("BBMgr_ReadBack::Initialize()\n");
  std::snprintf(banner, sizeof banner, "\n%s\n", kBanner);
  EventLog(banner);
  EventLog("This BBM can only be used for 'Load Master' or 'Read Job'\n");
  EventLog("If you machine get dead while read or verify, Please ask Norvatek Algo Engineer\n");
  EventLog(
      "wether the algo had handled the NULL return of data_p of PageDataGet() and "
      "PageDataGetRead() properly\n");
  EventLog("\nAnd, it's prefered to close the 'partial download' feature\n");
  std::snprintf(banner, sizeof banner, "%s\n\n", kBanner);
  EventLog(banner);

  BadBlockMgr::Initialize();

  m_read_bad_blocks = false;
  m_move_read_blocks = false;
  m_read_from = 0;
  m_read_total = Min(m_dev_blocks, m_image_blocks);
  m_bb_mark_default = true;
  MarkRecordFree();  // a second Initialize builds the record anew

  SettingsRead();
  SummaryWrite();
}

void BBMgr_ReadBack::SettingsRead() {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet(kReadBadBlocks, &v) != 0) m_read_bad_blocks = v != 0;
  if (m_flashapi_p->SFValueGet(kMoveReadBlocks, &v) != 0) m_move_read_blocks = v != 0;

  if (m_flashapi_p->SFValueGet(kReadFrom, &v) != 0) {
    const uint32_t limit = m_move_read_blocks ? m_dev_blocks : m_read_total;
    m_read_from = v < limit ? v : 0;
  }

  // Every limit is written as "v <= room" so that no sum can wrap.
  const bool totalSet = m_flashapi_p->SFValueGet(kTotalRead, &v) != 0;
  if (m_move_read_blocks) {
    const uint32_t room = m_dev_blocks - m_read_from;
    if (totalSet) {
      m_read_total = (v != 0 && v <= m_image_blocks && v <= room) ? v : room;
      m_read_total = Min(m_read_total, m_image_blocks);
    } else {
      // Without a total the default still has to fit behind the start.
      m_read_total = Min(m_read_total, room);
    }
  } else if (totalSet) {
    const uint32_t room = m_read_total - m_read_from;
    m_read_total = (v != 0 && v <= room) ? v : room;
  }

  if (m_flashapi_p->SFValueGet(kMarkStyle, &v) != 0) {
    m_bb_mark_default = v == 0;
    if (v != 0) MarkRecordBuild(v);
  }
}

void BBMgr_ReadBack::MarkRecordBuild(uint32_t style) {
  uint32_t loc = 0;
  if (m_flashapi_p->SFValueGet(kMarkLocation, &loc) == 0) {
    RaiseError(LM_ERR_CONFIG, "'BBM RB: BB Mark Location' missed");
  }
  if (loc >= m_spare_size) RaiseError(LM_ERR_CONFIG, "'BBM RB: BB Mark Location' has bad value");
  const uint32_t entries = m_spare_size + 10;  // 2 * spare + 20 bytes
  m_special_bb_mark =
      static_cast<uint16_t*>(HostAllocOrRaise(entries * 2, "bad block mark record"));
  for (uint32_t k = 0; k < entries; ++k) {
    m_special_bb_mark[k] = k < loc ? BBMARK_CODE_NONE : BBMARK_CODE_END;
  }
  m_special_bb_mark[loc] = static_cast<uint16_t>(style);
  char line[96];
  std::snprintf(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n",
                static_cast<int>(loc), static_cast<unsigned>(style));
  EventLog(line);
}

void BBMgr_ReadBack::SummaryWrite() {
  const int first = static_cast<int>(m_read_from);
  const int last = static_cast<int>(m_read_from + m_read_total - 1);
  char line[160];
  EventLog("\nAccording the default settings and/or the special feature settings, \n");
  EventLog("This BBM will work as below information: \n");
  if (m_read_bad_blocks) {
    EventLog("As enabled to read the bad block, Please pay attention to the below settings:\n");
    EventLog(
        "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware "
        "ECC';\n");
    EventLog("___2nd, Verify may have errors because of the error-bits;\n\n");
  }
  std::snprintf(line, sizeof line,
                "Only blocks #%dth ~ #%dth of the chip will be read and other location of the "
                "image file is meaningless\n",
                first, last);
  EventLog(line);
  if (m_move_read_blocks) {
    std::snprintf(line, sizeof line,
                  "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the "
                  "image file.\n",
                  first, last, static_cast<int>(m_read_total - 1));
  } else {
    std::snprintf(line, sizeof line,
                  "#%dth ~ #%dth blocks of the chip will located at the same location of the "
                  "image file.\n",
                  first, last);
  }
  EventLog(line);
  EventLog(
      "\nPlease Note that this BBM may automatically adjust some parameters if you settings "
      "had been over range!\n");
}

uint32_t BBMgr_ReadBack::ChipBlock(uint32_t logBlock) const {
  return m_move_read_blocks ? logBlock + m_read_from : logBlock;
}

bool BBMgr_ReadBack::ListedBad(uint32_t socket, uint32_t block) const {
  return bbm::BadListView::OfSocket(*this, socket).Contains(block);
}

void BBMgr_ReadBack::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  const uint32_t chip = ChipBlock(logBlock);
  for (uint32_t s = 0; s < kSockets; ++s) {
    phys[s] = chip;
    if (!m_read_bad_blocks && ListedBad(s, chip)) {
      phys[s] = 0;
      dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", static_cast<int>(s),
                static_cast<int>(logBlock));
    }
  }
}

uint32_t BBMgr_ReadBack::NumBlocksProgGet() {
  return m_move_read_blocks ? m_read_total : Min(m_image_blocks, m_dev_blocks);
}

void BBMgr_ReadBack::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 unsigned char* data[4], ImagePageInfo& info) {
  mode = DATA_MODE_IMAGE;
  unsigned char* p = nullptr;
  PageDataGetRead(block, page, p, info);
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = p;
}

void BBMgr_ReadBack::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                                     ImagePageInfo& info) {
  // The page's place relative to the window, in 64 bits so that nothing
  // wraps; a page that ends past the window's last byte is error 40.
  const int64_t offset =
      static_cast<int64_t>((static_cast<uint64_t>(block) * m_pages_per_blk + page) *
                           m_page_sz_bytes) -
      static_cast<int64_t>(info.imageOffset);
  const int64_t lastRel = static_cast<int64_t>(info.pBufferLast) -
                          static_cast<int64_t>(info.pBuffer);
  if (offset + static_cast<int64_t>(m_page_sz_bytes) - 1 > lastRel) {
    RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  bool wanted = true;
  if (!m_move_read_blocks) {
    if (block < m_read_from || block - m_read_from >= m_read_total) {
      wanted = false;
      if (page == 0) dbgprintf("PageDataGetRead Block #%d over range A\n", static_cast<int>(block));
    }
  } else if (block >= m_read_total) {
    wanted = false;
    if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", static_cast<int>(block));
  }
  if (wanted && !m_read_bad_blocks) {
    const uint32_t chip = ChipBlock(block);
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (ListedBad(s, chip)) {
        wanted = false;
        if (page == 0) {
          dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", static_cast<int>(s),
                    static_cast<int>(block));
        }
        break;
      }
    }
  }
  if (!wanted) {
    data = nullptr;
    return;
  }
  // A page before the window's first byte would be read into memory that
  // is not the window's.
  if (offset < 0) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  data = reinterpret_cast<unsigned char*>(info.pBuffer + static_cast<uintptr_t>(offset));
}

bool BBMgr_ReadBack::BadBlocksReadNotify() { return false; }

bool BBMgr_ReadBack::HasSpecialBBmark() { return !m_bb_mark_default; }

uint16_t* BBMgr_ReadBack::GetSpecialBBmark() { return m_special_bb_mark; }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_ReadBack, 140>("BBM_ReadBack", "BBMgr_ReadBack");
}  // namespace
