// The layer every XSR-style scheme stands on: the device is split into a
// locked area (blocks below the unlocked start L), an unlocked area (L up
// to the reserved block area) and the reserved block area (RBA, R up to the
// device end). Each bad block of the locked and unlocked areas gets a
// replacement in the RBA, and the scheme writes its control blocks there:
// the UPCBs (unlocked area) taken upward from R, the LPCBs (locked area)
// downward from the device end, each carrying header pages and a block map
// of the replacements (formats in xsr_layer.cpp).
//
// What the layer keeps once for all of them:
//   - the four area settings, their log lines and their seven checks;
//   - the control and replacement blocks (the reserved-area planner's
//     two-ended plan: locked-area blocks from the top, unlocked-area blocks
//     from the bottom, RBA blocks in place, "RBA table overflow" where the
//     two runs meet), with the failed-socket bookkeeping;
//   - translation of logical blocks (data blocks from the UBA start, then
//     the control blocks);
//   - the control page buffers of every socket and the pages built in
//     them: header, partition and block-map pages, the small-page control
//     spare with EccGen3, the 16-bit pair exchange;
//   - the composer of large pages, driven by a per-page recipe of sectors
//     and spare slices that each scheme gives in its own table;
//   - the partition keys ("Partition %d ID", ...) read by number.
//
// A scheme class derives from XsrScheme, sets its Layout in its
// constructor, and adds its Initialize, PageDataGet and spare values.
// The virtual operations PCBBufferGenerate and CalculateReplacementBlks
// follow the destructor, in that order.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class XsrScheme : public BadBlockMgr, private bbm::ReplacementRule {
 public:
  // special_block: the index of a control page buffer.
  enum SpecialBlock : uint32_t {
    kUnlockedHeader = 0,
    kPartitionPage = 1,
    kLockedHeader = 2,
    kUnlockedMap = 3,
    kLockedMap = 4,
    kPageKinds = 7,  // 5 and 6 are scheme pages (second header, EPIA, empty map)
  };

  // What a control page buffer holds.
  enum class Content : uint8_t {
    kNone,            // the scheme has no such page
    kUnlockedHeader,  // "ULOCKPCH" naming control block `block`
    kLockedHeader,    // "LOCKPCHD" naming control block `block`
    kPartition,       // "XSRPARTI" with the partition table
    kUnlockedMap,     // block map of L <= b < R
    kLockedMap,       // block map of locked_map_from <= b < L
    kEmptyMap,        // only the map header, shared by the sockets
    kScheme,          // built by the scheme's BuildSchemePage
  };

  struct PageSpec {
    Content content = Content::kNone;
    uint8_t block = 0;  // headers: the control block named (logical index d)
  };

  struct Layout {
    uint32_t bottom = 2;            // control blocks upward from R (logical first)
    uint32_t top = 1;               // control blocks downward from the device end
    uint32_t boot_blocks = 0;       // listed blocks below this get no replacement
    uint32_t locked_map_from = 0;   // the locked-area map starts here
    uint32_t map_sectors = 1;       // 512-byte sectors a block map may fill
    uint32_t listed_limit = 127;    // more listed blocks fail the socket
    uint32_t partition_version = 0x00011000u;
    bool trace_control = false;     // the per-socket debug line of the blocks
    const char* file = "";          // the registered file name errors name
    PageSpec pages[kPageKinds];
  };

  // One 512-byte sector of a composed page: sector `sector` of page buffer
  // `kind`, or kErased, or kKeep (the base page's own).
  struct SectorSource {
    uint8_t kind;
    uint8_t sector;
  };
  static constexpr uint8_t kErased = 0xFF;
  static constexpr uint8_t kKeep = 0xFE;
  static constexpr uint8_t kEmptyMapSector = 0xFD;  // FF but for the map header


  // A composed large page: sectors 0-3 at 512 x k, spare slices 0-3 (the
  // 16 bytes at offset 2048 of the page buffer named) at 2048 + 16 x k;
  // with bit k of `ecc`, bytes 8-10 of slice k are EccGen3 (inverted) of
  // sector k. Bytes after the slices are erased, or the base page's.
  struct Recipe {
    SectorSource sectors[4];
    uint8_t slices[4];
    uint8_t ecc;
  };

  // The composed pages of the common tables: a header page (sectors 0 and
  // 1 and their slices from `kind`, the rest the base's), a map page (map
  // sector twice, then two empty map sectors, the map's slice in all four).
  static constexpr Recipe HeaderRecipe(uint8_t kind) {
    return Recipe{{{kind, 0}, {kind, 0}, {kKeep, 0}, {kKeep, 0}}, {kind, kind, kKeep, kKeep}, 0};
  }
  static constexpr Recipe MapRecipe(uint8_t kind) {
    return Recipe{{{kind, 0}, {kind, 0}, {kEmptyMapSector, 0}, {kEmptyMapSector, 0}},
                  {kind, kind, kind, kind},
                  0};
  }

  XsrScheme(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
            uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
            FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
            uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
            uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Data blocks from the UBA start (each socket's replacement where the
  // block is listed), then the control blocks in the layout's order.
  // Errors 40 past the control blocks, 553 past the device end.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // D + K.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Main and spare words with the spare area programmed or on a control
  // block, else main words.
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  // Main and spare words when the spare area is programmed.
  uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
  // The base check, then PCBBufferGenerate.
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override;
  ~XsrScheme() override;

  // CalculateReplacementBlks, then every socket's control pages. 0, or 1
  // when a socket-fail call was answered 0.
  virtual int PCBBufferGenerate();
  // Control and replacement blocks of every socket. 0, or 1 when a
  // socket-fail call was answered 0. Error 552 "RBA table overflow".
  virtual int CalculateReplacementBlks();

  // ---- what the tests and the schemes read ------------------------------
  uint32_t ControlBlock(uint32_t s, uint32_t d) const { return m_control[s][d]; }
  uint32_t ControlBlocks() const { return m_layout.bottom + m_layout.top; }
  // Socket s's page buffer of a special_block (shared pages: every socket's
  // pointer is the same buffer).
  unsigned char* PageBuffer(uint32_t kind, uint32_t s) const { return m_pages[kind][s]; }
  const unsigned char* ErasedPage() const { return m_erased; }

  uint32_t m_usRBAStartNo = 0;
  uint32_t m_usRBABlkAmount = 0;
  uint32_t m_usUBAStartNo = 0;
  uint32_t m_DataBlkAmount = 0;
  uint32_t m_UnlockedAreaStartBlk = 0;
  uint32_t m_PCBPageSize = 0;

  // Partition settings read by number (at most 31).
  static constexpr uint32_t kMaxPartitions = 31;
  uint32_t m_PartitionID[kMaxPartitions] = {};
  uint32_t m_PartitionAttribute[kMaxPartitions] = {};
  uint32_t m_PartitionStart[kMaxPartitions] = {};
  uint32_t m_Length[kMaxPartitions] = {};
  uint8_t m_partition_num = 0;  // entries of the partition page

 protected:
  static const char* const kUnlockedStartFeature;

  [[noreturn]] void Fail(uint32_t code, const char* text, uint32_t line = __builtin_LINE()) const;
  void Mandatory(const char* name, uint32_t* value, uint32_t line = __builtin_LINE());

  // ---- Initialize steps ---------------------------------------------------
  // "Unlocked area: Start block", then "RBA area: Number of blocks", and
  // m_blk_bad_max = that number - K (553 when it is below K).
  void ReadUnlockedAndBadMax();
  // The per-socket page buffers of the layout's pages, the shared pages
  // and the composition buffers, all erased. `workArea`: taken from the
  // host's work area instead of host memory.
  void AllocatePages(bool workArea = false);
  // "RBA area: Start block" and "RBA area: Number of blocks" (logged),
  // "UBA area: Start block" (logged).
  void ReadAreas();
  void LogUnlockedStart();
  // The seven area checks (553), then the image check and D.
  void CheckAreasAndCount();
  // BlockFlagSet(1, b, 1) and (0, b, 1) for b in first..first+count-1,
  // then one commit.
  void FlagControlBlocks(uint32_t first, uint32_t count) const;
  // Partitions 1 up to `count` (all keys mandatory), or, with
  // `untilMissing`, up to the first partition with a key missing (the raise
  // is caught, the count and the last partition logged). Returns the
  // number read.
  uint32_t ReadPartitionKeys(uint32_t count, bool untilMissing);

  // m_PartitionTable entries 0 .. m_partition_num - 1 from the partition
  // settings; with `convert`, the mandatory "Partition Table Format start
  // size" is read for each, and when it is non-zero start and length are
  // bytes, divided by the bytes of a block's main area.
  void FillPartitionTable(bool convert);

  // ---- page building -------------------------------------------------------
  // The spare values of one page buffer (spare = page + main bytes).
  virtual void WriteSpare(unsigned char* page, unsigned char* spare, uint32_t special_block) = 0;
  // Content::kScheme pages.
  virtual void BuildSchemePage(uint32_t s, uint32_t special_block, unsigned char* page);
  // The small-page control spare (16 bytes): page value, marker, EccGen3.
  void SmallPageControlSpare(const unsigned char* data, unsigned char* spare,
                             uint32_t special_block) const;
  // FF FF FF FF FF FE FF FF.
  static void MarkerSpare(unsigned char* spare);
  // The 16-bit small page's 32 spare bytes: FE at 5 and 21, else FF.
  static void WideSmallSpare(unsigned char* spare);
  // True when the host asks for the pairs of 16-bit pages exchanged.
  bool ExchangePairs();
  // The partition page entries as they go on the page (start and length in
  // blocks); the scheme may convert them first.
  uint32_t m_PartitionTable[kMaxPartitions][4] = {};

  // ---- the three-block layout (first UPCB, second UPCB, LPCB) -----------------
  static constexpr uint8_t kFirstUpcb = 0;
  static constexpr uint8_t kSecondUpcb = 1;
  static constexpr uint8_t kLpcb = 2;
  // Two UPCBs and one LPCB; the "ULOCKPCH" page names the second UPCB, the
  // "LOCKPCHD" page the LPCB.
  void SetThreeBlockLayout(const char* file);
  // Its 512-word pages: headers on pages 0 and 1, maps from page 4, the
  // second UPCB and pages 2 and 3 of the first erased. False for pages 2
  // and 3 of the LPCB, which the scheme takes from the image.
  bool ServeThreeBlockSmallPage(uint32_t d, uint32_t page, DATA_MODE_E& mode,
                                unsigned char* data[4]);
  // Its large-page spare: the marker; 552 "Not a special block." past 4.
  void ThreeBlockLargeSpare(unsigned char* spare, uint32_t special_block) const;

  // ---- the six-block layout: two RBA blocks and two UPCBs from R, two
  // LPCBs from the device end, in logical order ----------------------------------
  static constexpr uint8_t kRba1 = 0;
  static constexpr uint8_t kRba2 = 1;
  static constexpr uint8_t kUpcb1 = 2;
  static constexpr uint8_t kUpcb2 = 3;
  static constexpr uint8_t kLpcb1 = 4;
  static constexpr uint8_t kLpcb2 = 5;
  void SetSixBlockLayout(const char* file);
  // The 512-word pages of the first UPCB (`upcb`) or first LPCB: on an
  // 8-bit bus the buffers themselves (UPCB 0-1 header, 2-3 erased, 4- map;
  // LPCB 0-1 header, 2-3 partition page, 4- map), on a 16-bit bus each
  // with its sector twice (UPCB 0 header, 1 erased, 2-3 map; LPCB 0
  // header, 1 partition page, 2-3 map; 4- erased).
  void ServeSixBlockSmallPage(bool upcb, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4]);

  // ---- serving pages ---------------------------------------------------------
  enum class PageForm { kSmall, kLarge };
  // 512 words: small; 1024 or 2048 words with room for the composed page:
  // large; 256: 552 "Under development."; else 552 "Not defined spare area.".
  PageForm CheckPageForm() const;
  // Hands out one page buffer per socket (DATA_MODE_SCHEME).
  void ServeBuffer(uint32_t kind, DATA_MODE_E& mode, unsigned char* data[4]);
  // The erased page for every socket. It lies outside the image window, so
  // it is always the scheme's page (DATA_MODE_SCHEME), also where a layout
  // table gives an erased page in image mode: the device receives the same.
  void ServeErased(DATA_MODE_E& mode, unsigned char* data[4]);
  // 16-bit small pages: the first main + spare bytes of the buffer with its
  // first sector repeated at 512, per socket.
  void ServeTwice(uint32_t kind, DATA_MODE_E& mode, unsigned char* data[4]);
  // Composes socket s's page in its composition buffer over `base` (a
  // page of the image, or null: erased) and returns the buffer.
  unsigned char* Compose(uint32_t s, const Recipe& recipe, const unsigned char* base);
  // Composes every socket's page and hands them out.
  void ServeComposed(const Recipe& recipe, const unsigned char* base, DATA_MODE_E& mode,
                     unsigned char* data[4]);
  // The head of every PageDataGet: the bounds (40), then a data block's
  // image page. True when served; else *d is the control index.
  bool ServeDataBlock(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                      ImagePageInfo& info, uint32_t* d);
  // Six-block layout: the RBA blocks erased, the second LPCB
  // (and, with `secondUpcb`, the second UPCB) erased. True when served.
  bool ServeSixBlockErased(uint32_t d, bool secondUpcb, DATA_MODE_E& mode, unsigned char* data[4]);
  // The logical block's control index d (40 past the control blocks).
  uint32_t ControlIndex(uint32_t logBlock) const;
  // Bounds of PageDataGet: 40 past the control blocks or the pages.
  void CheckPageBounds(uint32_t block, uint32_t page) const;

  Layout m_layout;
  unsigned char* m_pages[kPageKinds][kSockets] = {};
  unsigned char* m_compose[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_erased = nullptr;
  unsigned char* m_empty_map = nullptr;  // map header only: the composed map's sectors 2, 3
  bool m_pages_in_work_area = false;
  // Set while the control pages are built once more from the same lists:
  // sockets failed by the first build stay failed without a second
  // socket-fail call.
  bool m_rebuild = false;

 private:
  bbm::ReplaceEnd EndOf(uint32_t block) const override;
  void BuildPages(uint32_t s);
  void BuildContent(uint32_t s, uint32_t kind, unsigned char* page);
  void WriteHeader(unsigned char* page, const char* signature, uint32_t block) const;
  void WriteMap(unsigned char* page, uint32_t s, uint32_t from, uint32_t below) const;
  uint32_t MapEntries(uint32_t s, uint32_t from, uint32_t below) const;
  uint32_t MapSectorsFitting() const;
  void SpareFor(unsigned char* page, uint32_t kind);
  bool SharedKind(uint32_t kind) const;

  bbm::ReservedAreaPlanner m_plan{*this};
  uint32_t m_control[kSockets][6] = {};
  uint32_t m_failed_mask = 0;  // sockets this layer failed since the last power-up
  // Fails socket s alone (or, on a rebuild, keeps it failed quietly).
  bool FailSocket(uint32_t s, const char* line);
};
