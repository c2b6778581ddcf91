// Scheme "MTK WCT/SE2/CS5 Style" (ID 178): up to 16 partitions numbered
// from 0, four code-area layouts (feature mode, the low two bits of
// "Feature set") and two file-system formats ("FMD Version": FMD 4,
// regions of 256 blocks with an allocation table; FMD 5, regions described
// by headers and block lists inside the image, with replacement groups and
// mapping tables). Formats in BBMgr_MTK_WCT.cpp and bbm/fs/mtk_common.h.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/fs/mtk_common.h"

class BBMgr_MTK_WCT : public BBMgr_Qualcomm {
 public:
  // One replacement of an FMD 5 data block.
  struct RemapRec {
    uint8_t region;
    uint16_t index;  // data block within the region
    uint8_t group;
    uint16_t next_slot;
    uint16_t slot;
  };
  // One FMD 5 region: the logical block of its mapping table and the
  // table's size in bytes.
  struct LogicalRemapBlk {
    uint32_t log_blk_num;
    uint32_t mapping_table_size;
  };

  BBMgr_MTK_WCT(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The settings (all optional, absent = 0), the partitions, the buffers,
  // the host flags and, under FMD 5, the region headers (MakeFSData).
  void Initialize() override;
  // phys[s] = m_dwBlockMap[s][block]; unmapped: the last device block.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // m_dev_blocks - m_blk_bad_max.
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_MTK_WCT() override;

  // True when a SocketFail call was answered 0.
  bool FMD4MapBlocks();
  bool FMD5MapBlocks();
  void MakeFSData();
  void MakeExHeaderPage();
  uint32_t GetPhyBlkForFS(uint32_t offset, uint32_t k);
  void GetExtBlkData(unsigned char* ex);
  uint32_t GetBlkDataInFile(uint32_t k);
  void MakeListHeaderPage(unsigned char* buf, int socket);
  void MakeSpacePage(unsigned char* buf, int socket);
  void MakeListPage(unsigned char* buf, int socket);
  void MakeMappingTablePage(unsigned char* buf, int socket, int page, unsigned char region);
  void SetSpareAreaValues(const unsigned char* data, unsigned char* spare, bool header,
                          int value);
  void SetSpareAreaValues_Ver2(const unsigned char* data, unsigned char* spare, bool header,
                               int value);

  static constexpr uint32_t kExHeaderBytes = 128;

  uint32_t m_dwPartitionStartBlock[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionSize[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionAttribute[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionMaxblocks[bbm::mtk::kPartitions];
  uint32_t m_ECC_Version;
  uint32_t m_FMD_Version;
  uint32_t m_Feature;
  uint32_t m_num_code_partitions;
  uint32_t m_num_fs_partitions;
  uint32_t m_MapTableOffset;
  uint32_t* m_dwBlockMap[kSockets];
  uint32_t* m_dwTableIndex[kSockets];
  unsigned char* m_PageBuf[kSockets];
  unsigned char* m_pattern_data;
  unsigned char* m_ExHeader[kSockets];
  uint32_t m_FS_Start_L;
  uint32_t m_FS_Start_P;
  uint32_t m_FS_Num_P;
  uint16_t m_region_num;
  uint32_t m_logical_blk_num;
  uint32_t* m_BadBlksInRegion[kSockets];
  bool m_FS_Exist;
  uint16_t m_ex_header0;
  uint16_t m_ex_header1;
  uint32_t m_ex_addr;
  RemapRec* m_RemapRec[kSockets];
  LogicalRemapBlk* m_logical_remap_blk;

 private:
  uint32_t Mode() const { return m_Feature & 3u; }
  bool Fmd5() const { return m_FMD_Version == 0x500; }
  uint32_t MainBytes() const { return m_mainarea_sz_bytes; }
  bool UImage() const;
  // The value of block L written into pages: m_dwTableIndex (FMD 5) or
  // m_dwBlockMap (FMD 4) of socket s.
  uint32_t Value(uint32_t s, uint32_t block) const;
  const uint32_t* Values(uint32_t s) const;
  bbm::mtk::FsArea Fmd4Fs() const;
  bbm::mtk::SpareLayout Layout() const;
  // The image u32 at image offset `offset`, its 16-bit words exchanged
  // first on a 16-bit bus; bytes at main-area positions with `mainArea`.
  uint32_t ImageWord(uint64_t offset, bool mainArea);
  void ReadSettings();
  void ReadPartitions(uint32_t maxPartitions);
  void SetFlags();
  bool PlaceFmd4Code(const bbm::mtk::CodeArea& area, uint32_t* map, bool& hostStop);
  // FMD 5: the code blocks of socket s by the block list, then its
  // regions; false when the socket failed.
  bool PlaceFmd5Code(uint32_t s, bool& hostStop);
  bool MapFmd5Regions(uint32_t s, uint32_t& records, bool& hostStop);
  // Socket s's rewrite of a page into its buffer (in the device byte
  // stream, exchanged back); false when the page keeps the image.
  bool Rewrite(uint32_t s, uint32_t block, uint32_t page, const unsigned char* image);
  bool RewriteCodePage(uint32_t s, uint32_t block, uint32_t page, unsigned char* buf);
  bool BlockTablePage(uint32_t s, uint32_t block, uint32_t page, uint32_t from,
                      unsigned char* buf);
  bool ExHeaderPage(uint32_t s, uint32_t page, unsigned char* buf);
  void FreshSpare(unsigned char* buf, bool header, uint32_t value);

 public:
  // Replacement records of each socket's last map.
  uint32_t m_records[kSockets];
};
