// The relocation-table scheme of Monahans-family systems, shared by
// "Monahans BBM" (six-byte table ECC) and "Monahans with AtmelECC" (two
// three-byte codes per 512 bytes): the image goes block for block, each bad
// block is relocated to a good block counted down from the top of a
// reserved area, and the last page of block 0 carries the socket's
// relocation table in place of the image's first bytes there. The table
// page's format is described in monahans_relocation.cpp.
//
// Large-page devices only (64 spare bytes per page), with at least 24 pages
// per block and block numbers that fit the table's 16-bit fields.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class MonahansRelocation : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // Settings, their checks, the no-data flags of the top R blocks and the
  // per-socket table pages. Errors 553.
  void Initialize() override;
  // BlockNumTranslate(block, phys, 0) through the object.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks - R).
  uint32_t NumBlocksProgGet() override;
  // The image; the last page of block 0 is the socket's table page, and
  // with force fill the 23 pages before it carry no data. Error 40 past
  // the programmed blocks or pages.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // Every page, the table page included, is read to its own image place.
  void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                       ImagePageInfo& info) override;
  // The base check, then each socket's relocations and table page; a socket
  // with more bad blocks than R is failed alone.
  bool BadBlocksReadNotify() override;
  ~MonahansRelocation() override;

  // Each socket's relocation of `logBlock` (the block itself when it is
  // not listed); `startBlock` is not used. Error 40 at or past the device
  // end, except for a socket the scheme failed.
  virtual void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock);

  static constexpr uint32_t kReservedPreset = 16;
  // Pages PPB - 24 .. PPB - 2 of block 0 stay erased with force fill.
  static constexpr uint32_t kFillPages = 24;

  uint32_t m_reserved_blocks = kReservedPreset;  // R
  uint32_t m_next_reserved = m_dev_blocks;       // T: relocations count down from T - 1
  bool m_ecc_enabled = false;                    // "Spare area" non-zero
  bool m_ecc_byte_swap = false;                  // "ECC Byte Swap Enable" (AtmelECC only)
  bool m_force_fill = false;                     // "MON: Force filling ..." is 1
  bbm::ReservedAreaPlanner m_reloc{*this};       // relocations, in the lists' second words
  unsigned char* m_table_page[kSockets] = {nullptr, nullptr, nullptr, nullptr};

 protected:
  enum class TableEcc {
    kSixByte,       // ECC_Monahans_6BYTE, pairs exchanged on a 16-bit device
    kTwoThreeByte,  // ECC_Monahans_2_3BByte, pairs exchanged unless "ECC Byte Swap Enable"
  };
  // Set by the scheme's Initialize before it runs this one's: the code of
  // the table page and the file its errors name.
  TableEcc m_table_ecc = TableEcc::kSixByte;
  const char* m_source_file = __FILE__;

 private:
  [[noreturn]] void Fail(uint32_t code, const char* text, uint32_t line = __builtin_LINE()) const;
  void CheckLayout();
  void BuildTablePage(uint32_t s);
  void PutTableEcc(unsigned char* page) const;
};
