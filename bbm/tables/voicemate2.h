// The management-block layout of Voicemate2 targets, shared by
// "Voicemate2" (ID 51, three groups below the last 330 blocks) and
// "Voicemate2" (ID 65, four or five language groups at the end of the
// device): fixed logical regions placed on each socket's good blocks (skip
// ranges with clamps, runs of consecutive good blocks, blocks several
// logical blocks share), a management page in page 0 of logical blocks 0
// and 65, and the 4-byte address tables of some image blocks rewritten per
// socket with a fresh ECC word for every address moved. The page and
// table formats are described in voicemate2.cpp.
//
// D = m_dev_blocks; F = one block as the image stores it (spare included);
// M = main-area bytes of one block. A block address is block x M.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class Voicemate2Scheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  // The layout's checks, the page buffers, the image blocks into the work
  // area, the program flag of block 65, then the base Initialize.
  void Initialize() override;
  // The region map; error 40 for a block at or past the device end.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // D.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The management page, the socket's copies of the table blocks, or the
  // image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The lists emptied; fresh pages and copies.
  void NewDevicesNotify() override;
  // The base check; then runs, pages and relocated tables of every socket.
  bool BadBlocksReadNotify() override;
  ~Voicemate2Scheme() override;

  // Writes one record (a block address) into the socket's page.
  void Store_Address_Into_Managment_Block(int socket, uint32_t record, uint32_t block);
  // Writes an ECC word to bytes 124 to 127 (which 0) or 252 to 255.
  void Store_ECC_Into_Managment_Block(int socket, uint32_t which, uint32_t ecc);

  static constexpr uint32_t kGroupBlocks = 398;
  static constexpr uint32_t kMaxGroups = 6;
  static constexpr uint32_t kMaxRuns = 10;
  static constexpr uint32_t kMaxBadRecords = 200;

  unsigned char* m_mgmt_page_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_run_start[kSockets][kMaxRuns] = {};
  uint32_t m_group_pair[kSockets][kMaxGroups][2] = {};
  unsigned char* m_work_area_p = nullptr;
  uint32_t m_main_bytes = m_page_size * m_dev_word_size;
  uint32_t m_spare_bytes = m_spare_size * m_dev_word_size;
  uint32_t m_page_bytes = m_main_bytes + m_spare_bytes;

 protected:
  enum REGION_E : uint32_t {
    REGION_SKIP = 0,   // skip translation from `first`, results above `a` become `a`
    REGION_RUNS = 1,   // run entry a + (L - first) / b, plus (L - first) mod b
    REGION_FIXED = 2,  // block a
  };
  struct Region {
    uint32_t first, last;
    REGION_E kind;
    uint32_t a, b;
  };
  // A table block the target reads addresses from, with its ECC block
  // after it: every moved address points into run entry `run` + 2.
  struct FixedTable {
    uint32_t block;  // image block of the table (its ECC block follows)
    uint32_t slot;   // work slot of the image's table (ECC at slot + 1)
    uint32_t run;
  };
  // What the two layouts differ in; the scheme's Initialize fills it
  // before it runs this one's.
  struct Layout {
    const char* file;
    Region regions[12];
    uint32_t regionCount;
    FixedTable tables[2];
    uint32_t tableCount;
    uint32_t groups;       // n
    uint32_t groupBase;    // block of group 0
    uint32_t groupSlot;    // work slot of group 0's first image block
    uint32_t minBlocks;    // the smallest device the layout fits
  };
  Layout m_layout{};

  uint32_t BlockBytes() const { return m_page_bytes * m_pages_per_blk; }         // F
  uint32_t MainBlockBytes() const { return m_main_bytes * m_pages_per_blk; }     // M
  unsigned char* Slot(uint32_t n) const { return m_work_area_p + BlockBytes() * n; }
  uint32_t GroupStart(uint32_t g) const { return m_layout.groupBase + kGroupBlocks * g; }
  [[noreturn]] void Fail(uint32_t code, const char* text, uint32_t line = __builtin_LINE()) const;

  // The layout's fixed records of a fresh page (NewDevicesNotify).
  virtual void FreshRecords(int socket) = 0;
  // The socket's runs and the records of the first half (bytes 0 to 127).
  virtual void RunRecords(int socket) = 0;

  // Run searches over the socket's list.
  uint32_t Search_Valid_Block(int socket, uint32_t from) const;
  uint32_t Assign_Dynamic_Region(int socket, uint32_t from, uint32_t count) const;

 private:
  void ReadImageBlock(uint32_t block, uint32_t slot);
  void GroupRecords(int socket);
  void FinishPage(int socket);
  uint32_t GroupBlock(uint32_t s, uint32_t g, uint32_t r) const;
  void RelocateGroupTables();
  void RelocateFixedTables();
  void MoveAddress(unsigned char* table, unsigned char* ecc, uint32_t offset, uint32_t value,
                   uint32_t logical, uint32_t target) const;
};
