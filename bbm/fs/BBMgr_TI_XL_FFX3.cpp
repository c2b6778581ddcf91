// Scheme "TI X-Loader and FFX3.0" (ID 141): two boot images, each in its
// own partition with padding blocks behind it, then a FlashFX Pro 3.0
// partition from the file-system start F to the device end.
//
// S1, C1 / S2, C2: start block and block count of boot images 1 and 2
// ("TI Parition: 1st Image Start Block" 0, "TI Partition: 2nd Image Start
// Block" 53, "... 1st Image Code Size (blocks)" 52, "... 2nd ..." 56);
// F: "TI Partition: FS Image Start Block" (165). N is the device's limit.
//
//   logical blocks      physical block of socket i
//   0 .. S1 - 1         from block 0 upward, skipping bad blocks
//   S1 .. S1 + C1 - 1   from S1 upward, skipping bad blocks
//   S1 + C1 .. S2 - 1   padding: 0, not programmed
//   S2 .. S2 + C2 - 1   from S2 upward, skipping bad blocks
//   S2 + C2 .. F - 1    padding: 0, not programmed
//   F .. K - 1          the block itself or its replacement (K = image - N)
//   K, K + 1            the two BMP blocks
//
// The BMP pages (bbm/fs/ffx_bmp.h) carry partition-relative values: the
// reserve's first block (D - F) - R with R = 3 (D - F) / 128, the block's
// main area in bus words (low 16 bits), R, and replacement entries b - F
// with bit 31 as odd parity. The map rule is the top walk of the FlashFX
// scheme with the six-byte code; listed blocks below F get no replacement.
// A socket fails when its boot images' bad blocks exceed their padding,
// when the blocks before image 1 would reach into it, or when its walk
// would leave the RBA.
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/fs/ffx_bmp.h"
#include "platform/ose.h"

namespace {

const char* const kNames[] = {
    "TI Parition: 1st Image Start Block",         "TI Partition: 2nd Image Start Block",
    "TI Partition: FS Image Start Block",         "TI Partition: 1st Image Code Size (blocks)",
    "TI Partition: 2nd Image Code Size (blocks)",
};

constexpr uint32_t kMaxMainBytes = 4128;  // 1024 map entries

}  // namespace

class BBMgr_TI_XL_FFX3 : public FfxBmpScheme {
 public:
  BBMgr_TI_XL_FFX3(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                   FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                   uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                   uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : FfxBmpScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                     die_image_end, whole_avail_max, bb_mark_offset),
        m_rule(*this) {
    for (uint32_t k = 0; k < 5; ++k) m_SFNames[k] = kNames[k];
  }

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_TI_XL_FFX3() override;
  bool BMPBufferGenerate() override;
  // Every socket's boot-partition entries; false when a socket failed.
  bool MapBlocks(bool* noSocketLeft);

  uint32_t* m_BlockMap[kSockets] = {};  // host memory, m_dev_blocks entries
  uint32_t m_dwImage1Padding = 0;
  uint32_t m_dwImage2Padding = 0;
  uint32_t m_dwImage1Start = 0;
  uint32_t m_dwImage2Start = 53;
  uint32_t m_dwFSStart = 165;
  uint32_t m_dwImage1Blocks = 52;
  uint32_t m_dwImage2Blocks = 56;
  const char* m_SFNames[5];

 private:
  // Listed blocks below F belong to the boot partitions; those from F up to
  // D - N take a block from the top; the RBA's others stand for themselves.
  class Rule : public bbm::ReplacementRule {
   public:
    explicit Rule(const BBMgr_TI_XL_FFX3& scheme) : m_scheme(scheme) {}
    bbm::ReplaceEnd EndOf(uint32_t block) const override {
      if (block < m_scheme.m_dwFSStart) return bbm::ReplaceEnd::kNone;
      return block <= m_scheme.m_dwRBAStartBlock ? bbm::ReplaceEnd::kTop : bbm::ReplaceEnd::kKeep;
    }

   private:
    const BBMgr_TI_XL_FFX3& m_scheme;
  };

  static uint32_t ReplacesEntry(const FfxBmpScheme& scheme, uint32_t block);
  // True when the socket's boot blocks fit; else it is failed.
  bool MapSocket(uint32_t s, bool* noSocketLeft);
  uint32_t Reserve() const { return 3 * (m_dev_blocks - m_dwFSStart) / 128; }

  Rule m_rule;
};

void BBMgr_TI_XL_FFX3::Initialize() {
  BadBlockMgr::Initialize();
  uint32_t* const values[] = {&m_dwImage1Start, &m_dwImage2Start, &m_dwFSStart, &m_dwImage1Blocks,
                              &m_dwImage2Blocks};
  const uint32_t defaults[] = {0, 53, 165, 52, 56};
  for (uint32_t k = 0; k < 5; ++k) {
    *values[k] = defaults[k];
    m_flashapi_p->SFValueGet(m_SFNames[k], values[k]);
  }
  char line[96];
  snprintf(line, sizeof line, "1st ptn, start at blk #%d, total #%d blks\n",
           static_cast<int>(m_dwImage1Start), static_cast<int>(m_dwImage1Blocks));
  EventLog(line);
  snprintf(line, sizeof line, "2nd ptn, start at blk #%d, total #%d blks\n",
           static_cast<int>(m_dwImage2Start), static_cast<int>(m_dwImage2Blocks));
  EventLog(line);
  snprintf(line, sizeof line, "FFX ptn, start at blk #%d\n", static_cast<int>(m_dwFSStart));
  EventLog(line);
  if (!(m_dwImage1Start < m_dwImage2Start && m_dwImage2Start < m_dwFSStart)) {
    RaiseError(LM_ERR_CONFIG, "Image 1 followed by 2 then File System");
  }
  // Each boot image within its partition, the file system within the
  // device, and a map that reads no further than its page.
  if (m_dwImage1Blocks > m_dwImage2Start - m_dwImage1Start ||
      m_dwImage2Blocks > m_dwFSStart - m_dwImage2Start) {
    RaiseError(LM_ERR_CONFIG, "Image code size exceeds its partition");
  }
  if (m_dwFSStart >= m_dev_blocks) RaiseError(LM_ERR_CONFIG, "File System start exceeds the device");
  if (MainBytes() > kMaxMainBytes) RaiseError(LM_ERR_CONFIG, "Page too large for the BMP map");
  m_dwImage1Padding = m_dwImage2Start - m_dwImage1Start - m_dwImage1Blocks;
  m_dwImage2Padding = m_dwFSStart - m_dwImage2Start - m_dwImage2Blocks;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_BlockMap[s] == nullptr) {
      m_BlockMap[s] = static_cast<uint32_t*>(HostAllocOrRaise(4 * m_dev_blocks, "TI block map"));
    }
  }
  for (uint32_t j = m_dwImage1Start + m_dwImage1Blocks; j < m_dwImage2Start; ++j) {
    m_flashapi_p->BlockFlagSet(1, j, 0);
  }
  for (uint32_t j = m_dwImage2Start + m_dwImage2Blocks; j < m_dwFSStart; ++j) {
    m_flashapi_p->BlockFlagSet(1, j, 0);
  }
  for (uint32_t s = 0; s < kSockets; ++s) m_bad_blks_listed[s] = 0;
  SetUpAreas(m_blk_bad_max, __FILE__);
  if (m_dwUserBlocks <= m_dwFSStart) RaiseError(LM_ERR_CONFIG, "Image blks below the File System start");
  m_flashapi_p->BlockFlagSet(1, m_dwUserBlocks, 1);
  m_flashapi_p->BlockFlagSet(1, m_dwUserBlocks + 1, 1);
  m_flashapi_p->BlockFlagsCommit();
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock >= m_dwFSStart) {
    FfxBmpScheme::BlockNumTranslate(logBlock, phys);
    return;
  }
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_BlockMap[s][logBlock];
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  m_planner.Forget();
  bool failed = false;
  bool noSocketLeft = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    const uint32_t bad1 = m_dwImage2Start == 0 ? 0 : list.CountInRange(0, m_dwImage2Start - 1);
    const uint32_t bad2 = list.CountInRange(m_dwImage2Start, m_dwFSStart - 1);
    const char* format = nullptr;
    uint32_t count = 0;
    if (bad1 > m_dwImage1Padding) {
      format = "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n";
      count = bad1;
    } else if (bad2 > m_dwImage2Padding) {
      format = "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n";
      count = bad2;
    }
    if (format == nullptr) continue;
    char line[128];
    snprintf(line, sizeof line, format, static_cast<int>(count),
             static_cast<int>(SocketNumChange(s + 1)));
    failed = true;
    if (m_planner.FailSocket(s, line)) noSocketLeft = true;
  }
  if (failed) return true;
  if (!MapBlocks(&noSocketLeft)) return true;
  return BMPBufferGenerate();
}

bool BBMgr_TI_XL_FFX3::MapBlocks(bool* noSocketLeft) {
  bool fits = true;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (!MapSocket(s, noSocketLeft)) fits = false;
  }
  return fits;
}

// The boot partitions' entries of socket s. The blocks before image 1 must
// end below S1: a bad block among them would otherwise give one physical
// block to two logical blocks, and the socket fails.
bool BBMgr_TI_XL_FFX3::MapSocket(uint32_t s, bool* noSocketLeft) {
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  uint32_t* map = m_BlockMap[s];
  struct Run {
    uint32_t first, count, from;
  } const runs[] = {{0, m_dwImage1Start, 0},
                    {m_dwImage1Start, m_dwImage1Blocks, m_dwImage1Start},
                    {m_dwImage2Start, m_dwImage2Blocks, m_dwImage2Start}};
  for (uint32_t b = 0; b < m_dwFSStart; ++b) map[b] = 0;
  uint32_t frontEnd = 0;
  for (const Run& run : runs) {
    uint32_t cursor = run.from;
    for (uint32_t L = run.first; L < run.first + run.count; ++L) {
      cursor = list.NextGood(cursor);
      map[L] = cursor;
      ++cursor;
    }
    if (run.first == 0) frontEnd = cursor;
  }
  if (m_dwImage1Start > 0 && frontEnd > m_dwImage1Start) {
    if (!m_planner.Failed(s)) {
      char line[96];
      snprintf(line, sizeof line, "Blocks before Image 1 reach into it on DUT%d \n",
               static_cast<int>(SocketNumChange(s + 1)));
      if (m_planner.FailSocket(s, line)) *noSocketLeft = true;
    }
    return false;
  }
  return true;
}

uint32_t BBMgr_TI_XL_FFX3::ReplacesEntry(const FfxBmpScheme& scheme, uint32_t block) {
  const auto& ti = static_cast<const BBMgr_TI_XL_FFX3&>(scheme);
  uint32_t value = block - ti.m_dwFSStart;
  ti.InsertParityBit(value, 1, 31);
  return value;
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
  uint32_t map[1024];
  bool noSocketLeft = false;
  const uint32_t partition = m_dev_blocks - m_dwFSStart;
  const BmpHeader header = {partition - Reserve(),
                            static_cast<uint16_t>(m_page_size * m_pages_per_blk),
                            static_cast<uint16_t>(Reserve())};
  for (uint32_t s = 0; s < kSockets; ++s) {
    MapFromTop(s, m_rule, &ReplacesEntry, m_blk_bad_max, map, &noSocketLeft);
    for (uint32_t copy = 0; copy < 2; ++copy) WriteBmpPage(s, copy, header, map);
  }
  return noSocketLeft;
}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
  dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_BlockMap[s]);
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_TI_XL_FFX3, 141>("TI X-Loader and FFX3.0", "BBMgr_TI_XL_FFX3");
}  // namespace
