// Shared body of the generic multi-partition schemes with the i.MX
// bad-block table (IDs 173 and 220).
//
// Up to sixteen partitions ("QMP Partition 1 Start" .. "QMP Partition 16
// Length", all mandatory) at their block ranges; each socket's bad blocks
// are skipped inside every partition but the last. The last used partition
// keeps its blocks in place and holds the table: the device's last logical
// block (m_dev_blocks - 1) is the table block, placed in each socket on
// the highest good block of the last partition (bbm/common/partition_map.h,
// identity mode), flagged for programming and pre-programmed before the
// image (the engine takes it out of the image run). Its page 0 carries
// the socket's two-bit table (bbm/common/two_bit_bbt.h); each scheme file
// gives its page layout and code.
//
// At power-up the engine offers page 0 of the device's last four blocks
// (table style); a page whose signature matches gives the socket's bad
// blocks, every pair but 11 read as bad. A bad mark of the table's own
// block is not a bad block: it decides, by the debug level ("Debug
// Messages in Eventlog"), whether the table block is erased and
// programmed again. When a table is found in some socket, every active
// socket without one fails (0x4242): fresh and programmed devices are not
// mixed. Blocks outside the last partition's identity map step over the
// socket's bad blocks as in the other partition schemes.
//
// Refused layouts (553): an end at or beyond the device, a start after its
// end, a length beyond its partition, overlapping partitions, and a device
// whose table body would not fit the page.
#pragma once

#include "bbm/common/two_bit_bbt.h"
#include "bbm/partition/qmp_family.h"

class BBMgr_ImxBbtFamily : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;
  static constexpr uint32_t kTablePagesRead = 4;

  using BBMgr_QmpFamily::BlockNumTranslate;
  // L beyond the device: 552 "Wrong Block # Passed In"; else the maps.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  bool BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override;
  int GetPreProgBlock(uint32_t index, uint32_t* phys) override;
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableGetNumPages() override;
  int BB_GetBadBlockInfo(unsigned char* info) override;
  ~BBMgr_ImxBbtFamily() override;

  // Exchanges the bytes of every pair over `length` bytes.
  static void SwapEndianBuff(unsigned char* buffer, uint32_t length);

  unsigned char* m_table_page[kSockets] = {};  // host memory, m_page_sz_bytes each
  uint32_t m_num_parts = 0;                    // highest used index + 1
  uint32_t m_debug_level = 0;
  bbm::BbtReader m_reader;

  // What differs between the two schemes.
  struct Variant {
    const char* preProgLine;  // "...PreProgram (BB-table) Block # %d "
    bool identityLast;        // the last partition holds the table block
    // The table body must cover the device and the table fit the page.
    bool (*fits)(const BadBlockMgr& scheme);
  };

 protected:

  // The common Initialize after the scheme's own first line: partitions,
  // checks, flags, maps, table pages, information array and record.
  void InitializeFamily(const Variant& variant);
  // Reads "Debug Messages in Eventlog" into m_debug_level.
  void ReadDebugLevel();
  void EventLogf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // The own table block found bad in a socket's table at query index i.
  void OwnBlockMarked(uint32_t socket, uint32_t block, int index, bool mayDisable);
  // Raises 553 "Malloc is not successful." for a null block.
  void* Alloc(uint32_t bytes);

 private:
  bool MapBlocks();
  void PrintPartitionTable(uint32_t socket, uint32_t p);
  void PrintMappedBlocks(uint32_t socket);

  const Variant* m_variant = nullptr;
};
