// Scheme base class: construction, initialisation, the per-socket bad-block
// lists with their checks and report, page data from the image buffer, the
// skip translation and the byte-order helpers shared by all schemes.
#include "bbm/BadBlockMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "lm/event_log_pieces.h"
#include "bbm/common/socket_fail.h"
#include "platform/ose.h"

namespace {

// The registered file name of the scheme the registry is building.
const char* constructingFile = nullptr;

const char* BaseName(const char* path) {
  if (path == nullptr) return "";
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

// Appends formatted text to buf (capacity cap); false when it did not fit.
bool AppendF(char* buf, size_t cap, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool AppendF(char* buf, size_t cap, const char* format, ...) {
  size_t used = strlen(buf);
  if (used >= cap) return false;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buf + used, cap - used, format, args);
  va_end(args);
  return n >= 0 && static_cast<size_t>(n) < cap - used;
}

const char* SpareAreaSettingName(uint32_t value) {
  switch (value) {
    case 0: return "unused";
    case 1: return "enabled";
    case 2: return "ecc";
    case 3: return "ecc linux";
    case 4: return "update ecc field";
    case 5: return "ecc imx31";
    default: return "unkonw option";
  }
}

}  // namespace

const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start =
    "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size =
    "Required good block area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";

BadBlockMgr::BadBlockMgr(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                         FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                         uint32_t die_image_start, uint32_t die_avail_end,
                         uint32_t die_image_end, uint32_t whole_avail_max,
                         uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_image_blocks(image_blocks),
      m_die_avail_start(die_avail_start),
      m_die_image_start(die_image_start),
      m_whole_avail_max(whole_avail_max),
      m_die_avail_end(die_avail_end),
      m_die_image_end(die_image_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_page_words(page_size),
      m_spare_size(spare_size),
      m_full_page_size(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * dev_width / 8u),
      m_spare_sz_bytes(spare_size * dev_width / 8u),
      m_full_page_sz_bytes(static_cast<uint32_t>(dev_width / 8u) * (page_size + spare_size)),
      m_page_sz_bytes(m_full_page_sz_bytes),
      m_dev_word_size(dev_width / 8u),
      m_dev_width(dev_width),
      m_prog_spare(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(false),
      m_flashapi_p(flashapi_p),
      m_bad_blks{nullptr, nullptr, nullptr, nullptr},
      m_bad_blks_listed{0, 0, 0, 0},
      m_bad_blks_found{0, 0, 0, 0},
      m_bb_mark_offset(bb_mark_offset),
      m_post_count(0),
      m_scheme_file(constructingFile) {}

BadBlockMgr::SchemeFileScope::SchemeFileScope(const char* file) { constructingFile = file; }
BadBlockMgr::SchemeFileScope::~SchemeFileScope() { constructingFile = nullptr; }

BadBlockMgr::~BadBlockMgr() {
  dbgprintf("BadBlockMgr: dtor\n");
  FreeLists();
}

void BadBlockMgr::FreeLists() {
  for (uint32_t s = 0; s < kSockets; ++s) {
    delete[] m_bad_blks[s];
    m_bad_blks[s] = nullptr;
  }
}

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
  void* p = LM_Phapi::AlignedBufGet(static_cast<unsigned>(size));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) {
  if (p != nullptr) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::operator delete(void* p) {
  if (p != nullptr) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::DeleteObj() {
  this->~BadBlockMgr();
  LM_Phapi::AlignedBufFree(this);
}

uint32_t BadBlockMgr::SocketNumChange(uint32_t n) { return 5 - n; }

void BadBlockMgr::RaiseError(uint32_t code, const char* text, uint32_t line,
                             const char* file) const {
  if (m_scheme_file == nullptr) {
    m_flashapi_p->ErrorRaise(code, line, BaseName(file), text);
  } else {
    // The host copies the name before it raises.
    static char name[128];
    snprintf(name, sizeof name, "%s.cpp", m_scheme_file);
    m_flashapi_p->ErrorRaise(code, line, name, text);
  }
  // The host's ErrorRaise never returns; should one return, stop here
  // rather than run on past the error.
  abort();
}

void BadBlockMgr::EventLog(const char* text) const {
  // Lines end at line feeds or carriage returns; each line goes out in
  // pieces of at most 85 characters.
  const char* p = text;
  while (p != nullptr && *p != '\0') {
    const size_t lineLen = strcspn(p, "\r\n");
    EventLogWritePieces(*m_flashapi_p, p, lineLen);
    p += lineLen;
    while (*p == '\r' || *p == '\n') ++p;
  }
}

bool BadBlockMgr::SFValueGetOptional(const char* name, uint32_t* value) const {
  return m_flashapi_p->SFValueGet(name, value) != 0;
}

uint16_t BadBlockMgr::ActiveDUTMask() {
  return static_cast<uint16_t>(::ActiveDUTMaskGet() & 0xF);
}

void* BadBlockMgr::HostAllocOrRaise(uint32_t bytes, const char* what, uint32_t line,
                                    const char* file) const {
  void* p = m_flashapi_p->HostMemAlloc(bytes);
  if (p == nullptr) {
    char text[160];
    snprintf(text, sizeof text, "No enough memory for %s", what);
    RaiseError(LM_ERR_CONFIG, text, line, file);
  }
  return p;
}

// ---- initialisation ---------------------------------------------------

void BadBlockMgr::Initialize() {
  uint32_t start = 0;
  uint32_t size = 0;
  SFValueGetOptional(m_spec_func_needed_good_blk_start, &start);
  SFValueGetOptional(m_spec_func_needed_good_blk_size, &size);
  m_needed_good_blk_start = start;
  m_needed_good_blk_size = size;
  // start + size > m_dev_blocks, without letting the sum wrap.
  if (start > m_dev_blocks || size > m_dev_blocks - start) {
    RaiseError(LM_ERR_CONFIG, "NeededGoodBlock area exceeds device size.");
  }
  m_prog_spare = 1;

  uint32_t spare = 0;
  if (SFValueGetOptional(m_spec_func_spare_area_type, &spare)) {
    char text[64];
    snprintf(text, sizeof text, "Spare Area settings = %s", SpareAreaSettingName(spare));
    EventLog(text);
    dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM "
              "has other handling\n");
  }
  dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

  // Each list holds m_blk_bad_max + 1 entries; refuse a count whose byte
  // size does not fit the target's 32-bit address space.
  if (m_blk_bad_max >= 0x0FFFFFFFu) {
    RaiseError(LM_ERR_CONFIG, "No enough memory for bad block lists");
  }
  const uint32_t entries = m_blk_bad_max + 1;
  FreeLists();
  for (uint32_t s = 0; s < kSockets; ++s) {
    m_bad_blks[s] = new (std::nothrow) BadBlkTable[entries];
    if (m_bad_blks[s] == nullptr) {
      RaiseError(LM_ERR_CONFIG, "No enough memory for bad block lists");
    }
    memset(m_bad_blks[s], 0, sizeof(BadBlkTable) * entries);
  }
  m_post_count = 0;
  m_initialized = true;
}

// ---- one-line defaults ------------------------------------------------

uint32_t BadBlockMgr::NumBlocksReadGet() { return NumBlocksProgGet(); }

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t) {
  return m_page_size + (m_prog_spare != 0 ? m_spare_size : 0);
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t block, uint32_t page) {
  return NumWordsProgPerPageGet(block, page);
}

int BadBlockMgr::ReportBackBadBlock(unsigned char*) { return 0; }
void BadBlockMgr::NewImageDataNotify() {}
uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }
int BadBlockMgr::GetBlocksToMarkBad(int*, uint32_t**, unsigned char*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, uint32_t**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
uint16_t* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
int BadBlockMgr::GetNumBlocksPreProg() { return 0; }
int BadBlockMgr::GetPreProgBlock(uint32_t, uint32_t*) { return -1; }
bool BadBlockMgr::BBMDisturbBlankCheck() { return false; }
BBMARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, uint16_t*, uint16_t*) { return 0; }
uint16_t BadBlockMgr::BB_MarkAnalyzePageResult(int, int, uint16_t*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
int BadBlockMgr::BB_GetBadBlockInfo(unsigned char*) { return 0; }
int BadBlockMgr::GetPIValue(uint32_t*, uint32_t) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(uint32_t) { return 0; }

// ---- bad-block lists --------------------------------------------------

int BadBlockMgr::ReportBadBlock(uint16_t sktMask, uint32_t block) {
  if (!m_initialized) RaiseError(LM_ERR_ASSERT, "not intialized");
  for (uint32_t s = 0; s < kSockets; ++s) {
    if ((sktMask & (1u << s)) == 0) continue;
    if (m_bad_blks_listed[s] <= m_blk_bad_max) {
      m_bad_blks[s][m_bad_blks_listed[s]].blk = block;
      ++m_bad_blks_listed[s];
    }
    ++m_bad_blks_found[s];
  }
  return 0;
}

void BadBlockMgr::NewDevicesNotify() {
  if (!m_initialized) RaiseError(LM_ERR_ASSERT, "not intialized");
  for (uint32_t s = 0; s < kSockets; ++s) {
    memset(m_bad_blks[s], 0, sizeof(BadBlkTable) * (m_blk_bad_max + 1));
    m_bad_blks_listed[s] = 0;
    m_bad_blks_found[s] = 0;
  }
}

bool BadBlockMgr::BadBlocksReadNotify() {
  bool result = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    const unsigned n = SocketNumChange(s + 1);
    char msg[96];
    msg[0] = '\0';
    if (m_bad_blks_listed[s] > m_blk_bad_max) {
      snprintf(msg, sizeof msg, "To many bad blocks on Skt%u, need:%u blocks", n,
               static_cast<unsigned>(m_bad_blks_listed[s] + 1));
      m_bad_blks_listed[s] = m_blk_bad_max;
    } else {
      for (uint32_t k = 0; k < m_bad_blks_listed[s]; ++k) {
        const uint32_t b = m_bad_blks[s][k].blk;
        if (b == 0) {
          snprintf(msg, sizeof msg, "Block 0 is bad on Skt%u", n);
          break;
        }
        // start <= b < start + size, without letting the sum wrap.
        if (b >= m_needed_good_blk_start && b - m_needed_good_blk_start < m_needed_good_blk_size) {
          snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%u", n);
          break;
        }
      }
    }
    if (msg[0] != '\0') {
      if (bbm::FailSocketWithLine(*this, s, msg)) result = true;
    }
  }
  return result;
}

// ---- report -----------------------------------------------------------

void BadBlockMgr::PostBadBlockInfo() {
  ++m_post_count;
  uint32_t most = 0;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_bad_blks_listed[s] > most) most = m_bad_blks_listed[s];
  }
  const uint32_t bufLen = 8 * most + 60;
  char* msg = new (std::nothrow) char[bufLen];
  if (msg == nullptr) RaiseError(LM_ERR_CONFIG, "No enough memory for bad block report");

  const uint16_t active = ActiveDUTMask();
  for (uint32_t s = 0; s < kSockets; ++s) {
    memset(msg, 0, bufLen);
    bool fits = AppendF(msg, bufLen, "Skt%u bad blocks= ", static_cast<unsigned>(SocketNumChange(s + 1)));
    if ((active & (1u << s)) == 0) {
      fits = fits && AppendF(msg, bufLen, "<disabled> ");
    } else {
      fits = fits && AppendF(msg, bufLen, "<%2u>", static_cast<unsigned>(m_bad_blks_found[s]));
      if (m_bad_blks_found[s] > m_bad_blks_listed[s]) {
        fits = fits && AppendF(msg, bufLen, " found(only %2u listed)",
                               static_cast<unsigned>(m_bad_blks_listed[s]));
      }
    }
    for (uint32_t k = 0; fits && k < m_bad_blks_listed[s]; ++k) {
      if (strlen(msg) + 6 >= bufLen) {
        fits = false;
        break;
      }
      fits = AppendF(msg, bufLen, " %u,", static_cast<unsigned>(m_bad_blks[s][k].blk));
    }
    if (!fits) {
      delete[] msg;
      RaiseError(LM_ERR_ASSERT, "assert failed: strlen(msg)+6 < buf_len");
    }
    if (bufLen > kEventLogPiece) {
      MgrLogMsg(msg, static_cast<int>(bufLen));
    } else {
      EventLog(msg);
    }
  }
  delete[] msg;
}

void BadBlockMgr::MgrLogMsg(char* text, int bufLen) {
  if (text == nullptr || bufLen <= 0) return;
  // A piece ends with the last comma among its characters 2 to 85.
  EventLogWritePieces(*m_flashapi_p, text, strnlen(text, static_cast<size_t>(bufLen)),
                      EventLogCut::kAtComma);
}

// ---- image size -------------------------------------------------------

uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t schemeMaxBytes) {
  // The image size as unsigned decimal text; values past 32 bits saturate.
  const char* text = m_flashapi_p->HostInfoTextGet(18);
  uint64_t size = 0;
  for (const char* p = text; p != nullptr && *p >= '0' && *p <= '9'; ++p) {
    size = size * 10 + static_cast<uint64_t>(*p - '0');
    if (size > 0xFFFFFFFFu) size = 0xFFFFFFFFu;
  }
  const uint32_t imageSize = static_cast<uint32_t>(size);

  const char* what = nullptr;
  uint32_t provided = 0;
  uint32_t max = 0;
  const uint32_t dieImage = m_die_image_end - m_die_image_start;
  const uint32_t dieAvail = m_die_avail_end - m_die_avail_start;
  if (m_whole_avail_max == 0) {
    if (imageSize > schemeMaxBytes) {
      what = "User data image size exceeds maximum available size";
      provided = imageSize;
      max = schemeMaxBytes;
    }
  } else if (imageSize > m_whole_avail_max) {
    what = "Whole user data image size exceeds whole maximum available size on the devic";
    provided = imageSize;
    max = m_whole_avail_max;
  } else if (dieImage > dieAvail) {
    what = "User data image size for the Die exceeds maximum available size on the Die";
    provided = dieImage;
    max = dieAvail;
  } else if (dieAvail > schemeMaxBytes) {
    what = "User data image size exceeds maximum available size on the Die for the requirement "
           "of the BadBlockScheme";
    provided = dieAvail;
    max = schemeMaxBytes;
  }
  if (what != nullptr) {
    char msg[200];
    snprintf(msg, sizeof msg, "%s (%u bytes provided, %u bytes max)", what,
             static_cast<unsigned>(provided), static_cast<unsigned>(max));
    RaiseError(LM_ERR_IMAGE_TOO_LARGE, msg);
  }
  return imageSize;
}

// ---- page data --------------------------------------------------------

void BadBlockMgr::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                              unsigned char* data[4], ImagePageInfo& info) {
  mode = DATA_MODE_IMAGE;
  const uint64_t pageBytes = m_page_sz_bytes;
  const uint64_t offset = (static_cast<uint64_t>(block) * m_pages_per_blk + page) * pageBytes;
  const uint64_t imageBytes =
      static_cast<uint64_t>(m_image_blocks) * m_pages_per_blk * pageBytes;
  if (offset >= imageBytes) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  if (block > NumBlocksProgGet() && block > NumBlocksReadGet()) {
    RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  if (page > m_pages_per_blk) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  // The whole page must lie inside the window, also when it would start
  // before the window's first byte.
  if (offset < info.imageOffset || info.pBufferLast < info.pBuffer) {
    RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  const uint64_t rel = offset - info.imageOffset;
  const uint64_t windowBytes = static_cast<uint64_t>(info.pBufferLast - info.pBuffer) + 1;
  if (rel + pageBytes > windowBytes) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  unsigned char* q = reinterpret_cast<unsigned char*>(info.pBuffer + static_cast<uintptr_t>(rel));
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = q;
}

void BadBlockMgr::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                                  ImagePageInfo& info) {
  DATA_MODE_E mode;
  unsigned char* all[4];
  BadBlockMgr::PageDataGet(block, page, mode, all, info);
  data = all[0];
}

// ---- skip translation -------------------------------------------------

uint32_t BadBlockMgr::SkipTranslateSocket(uint32_t socket, uint32_t logBlock,
                                          uint32_t startBlock) const {
  // Each pass counts the listed bad blocks in [lower, candidate] and moves
  // the candidate up by that many; computed in 64 bits so it cannot wrap.
  uint64_t candidate = logBlock;
  uint64_t lower = startBlock;
  const BadBlkTable* list = m_bad_blks[socket];
  const uint32_t listed = list != nullptr ? m_bad_blks_listed[socket] : 0;
  for (;;) {
    uint32_t k = 0;
    for (uint32_t e = 0; e < listed; ++e) {
      if (list[e].blk >= lower && list[e].blk <= candidate) ++k;
    }
    lower = candidate + 1;
    candidate += k;
    if (k == 0) break;
  }
  return candidate > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(candidate);
}

void BadBlockMgr::SkipTranslateAll(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock) {
  for (uint32_t s = 0; s < kSockets; ++s) {
    phys[s] = SkipTranslateSocket(s, logBlock, startBlock);
    if (phys[s] >= m_dev_blocks) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
}

uint32_t BadBlockMgr::SkipBlockCount() const {
  const uint32_t usable = m_dev_blocks - m_blk_bad_max;
  return m_image_blocks < usable ? m_image_blocks : usable;
}

void BadBlockMgr::BlockNumTranslate_Skip(uint32_t logBlock, uint32_t phys[4],
                                         uint32_t startBlock) {
  uint16_t active = 0;
  bool activeKnown = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    phys[s] = SkipTranslateSocket(s, logBlock, startBlock);
    if (phys[s] >= m_dev_blocks) {
      if (!activeKnown) {
        active = ActiveDUTMask();
        activeKnown = true;
      }
      if ((active & (1u << s)) != 0) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
    }
  }
}

// ---- table data helpers -----------------------------------------------

void BadBlockMgr::BBMgr_SwapEndian(unsigned char* src, uint32_t length, unsigned char* dst,
                                   unsigned char width) {
  if (dst == nullptr) dst = src;
  if (src == nullptr) RaiseError(LM_ERR_CONFIG, "wrong parameters 1\n");
  if (width == 0) width = static_cast<unsigned char>(m_dev_word_size * 8);
  if (length == 0) length = m_page_sz_bytes;
  switch (width) {
    case 8:
      if (dst != src) memmove(dst, src, length);
      break;
    case 16:
      if (length % 2 != 0) RaiseError(LM_ERR_CONFIG, "wrong parameters A\n");
      for (uint32_t i = 0; i < length; i += 2) {
        const unsigned char a = src[i];
        const unsigned char b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
      }
      break;
    case 32:
      if (length % 4 != 0) RaiseError(LM_ERR_CONFIG, "wrong parameters A\n");
      for (uint32_t i = 0; i < length; i += 4) {
        const unsigned char a = src[i];
        const unsigned char b = src[i + 1];
        const unsigned char c = src[i + 2];
        const unsigned char d = src[i + 3];
        dst[i] = d;
        dst[i + 1] = c;
        dst[i + 2] = b;
        dst[i + 3] = a;
      }
      break;
    default:
      RaiseError(LM_ERR_CONFIG, "wrong parameters 2\n");
  }
}

void BadBlockMgr::BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, uint32_t count,
                                     unsigned char width) {
  if (width == 0) width = static_cast<unsigned char>(m_dev_word_size * 8);
  if (count == 0) count = m_page_size + m_spare_size;
  switch (width) {
    case 16:
      memmove(dst, src, 2 * static_cast<size_t>(count));
      break;
    case 8:
      // Forward copy: dst[k] never overtakes src[2k + 1], so in place works.
      for (uint32_t k = 0; k < count; ++k) dst[k] = src[2 * static_cast<size_t>(k) + 1];
      break;
    default:
      RaiseError(LM_ERR_CONFIG, "BBTable_Flexmemcpy Error\n");
  }
}

int BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line,
                                   const char* file) {
  const int result = m_flashapi_p->SFValueGet(name, value);
  if (result == 0) {
    char text[160];
    snprintf(text, sizeof text, "Missing parameter: %s", name);
    RaiseError(LM_ERR_CONFIG, text, line, file);
  }
  return result;
}

void BadBlockMgr::RequiredFeatureGet(const char* name, uint32_t* value, uint32_t line,
                                     const char* file) const {
  if (m_flashapi_p->SFValueGet(name, value) != 0) return;
  char text[160];
  snprintf(text, sizeof text, "Missed Special Feature '%s'", name);
  RaiseError(LM_ERR_CONFIG, text, line, file);
}
