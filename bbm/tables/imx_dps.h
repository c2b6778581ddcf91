// The DPS-structure schemes of i.MX systems, shared by "Skip_MX51" (4096 +
// 224-byte pages, BCH code) and "Skip_MX31" (2048 + 64-byte pages,
// Hamming code): the image is placed by skipping bad blocks from block 0;
// the image's DPS structure (the first pages of image block D - 4) is
// patched per socket with physical block numbers and the bad-block count,
// gets fresh ECC and goes to the same pages of the last four logical
// blocks, which lie on the socket's four highest good blocks. The
// structure's layout is described in imx_dps.cpp.
//
// D = m_dev_blocks, N = m_blk_bad_max. Logical blocks below D - N are
// skipped over the socket's bad blocks; D - N to D - 5 are not mapped; D - 4
// to D - 1 take the four highest good blocks, D - 1 the highest.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class ImxDpsScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  // Geometry, maps, host flags, the image's structure and its entries.
  // Error 40 for another page geometry, a missing DPS signature or an entry
  // block beyond the device; 553 for a device too small for the layout.
  void Initialize() override;
  // phys[s] = the socket's map entry (0xFFFFFFFF: not mapped).
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // D.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The socket's copy for pages below the structure's of the last four
  // blocks; the image otherwise.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The lists emptied, every socket's copy refreshed from the image's.
  void NewDevicesNotify() override;
  // The base check, then the maps and each socket's patched copy; a socket
  // whose last data block would share a block with a copy is failed.
  bool BadBlocksReadNotify() override;
  ~ImxDpsScheme() override;

  struct DpsEntry {
    uint32_t tag;    // 0xFF: empty
    uint32_t block;  // a logical block
  };
  static constexpr uint32_t kEntries = 16;
  static constexpr uint32_t kCopies = 4;  // the last four logical blocks
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  uint32_t m_main_bytes = m_mainarea_sz_bytes;
  uint32_t m_spare_bytes = m_spare_sz_bytes;
  uint32_t m_page_bytes = m_main_bytes + m_spare_bytes;    // P
  uint32_t m_block_bytes = m_page_bytes * m_pages_per_blk;  // P x pages per block
  uint32_t* m_map[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_phys[kSockets] = {0, 0, 0, 0};
  DpsEntry m_dps_entry[kEntries] = {};
  // The host's work area: the image's structure at 0, socket s's copy at
  // StructureBytes() x (s + 1).
  unsigned char* m_workspace = nullptr;

 protected:
  // What the two layouts differ in; the scheme's constructor fills it.
  struct Layout {
    const char* name;          // for the geometry line
    const char* file;          // the file errors name
    uint32_t mainBytes;        // the page geometry served
    uint32_t spareBytes;
    uint32_t pages;            // pages of the structure
    uint32_t lateEntryShift;   // entries 9 to 15 lie this much further
    bool logSignature;         // a wrong signature is also logged
    bool imageCheckFirst;      // PageDataGet checks the image page first
    uint32_t lastDataBlockBack;  // the last programmed data block is D - N - this
  };
  Layout m_layout{};

  uint32_t StructureBytes() const { return m_layout.pages * m_page_bytes; }
  unsigned char* Copy(uint32_t s) const { return m_workspace + StructureBytes() * (s + 1); }
  [[noreturn]] void Fail(uint32_t code, const char* text, uint32_t line = __builtin_LINE()) const;

  // The scheme's host flags (then one commit).
  virtual void ProgramFlags() = 0;
  // The scheme's own fields and ECC in socket s's copy, after the common
  // fields (block of D - N - 4, bad-block count) and the entries.
  virtual void PatchCopy(uint32_t s, unsigned char* copy) = 0;

 private:
  void ReadStructure();
  void BuildMaps();
  bool CheckDataBelowCopies();
  void PatchCommon(uint32_t s, unsigned char* copy);
  uint32_t EntryOffset(uint32_t l) const;
};
