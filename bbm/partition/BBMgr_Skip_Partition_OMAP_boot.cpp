// Scheme "Skip with Partition style" under ID 120 (OMAP boot): up to 16
// partitions given in pages, each filled by skipping its own bad blocks
// (smp_family.h), with partition 1 as a boot area.
//
// Every logical block up to partition 1's end is programmed with the
// image's first block, page for page (main and spare bytes), whatever the
// image holds there: partition 1's blocks but its last get the data flag
// and carry size - 1 copies of the boot block, placed on the partition's
// good blocks, so the area tolerates one bad block; its end block gets the
// no-data flag. The other partitions' reserves get the no-data flag (last
// partition first); blocks outside the partitions keep the host's flags.
// One commit. No special bad-block mark record.
//
// The boot block is read into the host's image workspace at
// initialisation; a missing workspace or a short read is error 552
// "ImageBufGet Failed". A count of 0 partitions is refused: the boot area
// is partition 1.
#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/partition/smp_family.h"
#include "platform/ose.h"

class BBMgr_SkipMPF_OMAP : public BBMgr_SmpFamily<bbm::kQmpPartitions> {
 public:
  using BBMgr_SmpFamily::BBMgr_SmpFamily;

  void Initialize() override {
    BadBlockMgr::Initialize();
    ReadPartitions(1);
    // The boot area holds size - 1 copies and tolerates one bad block.
    m_part_length[0] = m_part_size[0] - 1;
    CheckLayout();
    PartitionReserveFlags(m_flashapi_p, Partitions(), m_dev_blocks, SMP_FLAGS_BOOT_AREA,
                          m_part_reserve);
    bbm::PartitionMapsAlloc(*this, m_block_map);
    ReadBootBlock();
  }
  using BBMgr_SmpFamily::BlockNumTranslate;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    if (block > m_part_end[0] || page >= m_pages_per_blk) {
      BadBlockMgr::PageDataGet(block, page, mode, data, info);
      return;
    }
    mode = DATA_MODE_SCHEME;
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_boot_block + page * m_page_sz_bytes;
  }
  bool BadBlocksReadNotify() override { return NotifyAndMap(); }
  ~BBMgr_SkipMPF_OMAP() override { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

  unsigned char* m_boot_block = nullptr;  // host workspace, not freed here
  uint32_t m_main_bytes = m_page_size * m_dev_word_size;
  uint32_t m_spare_bytes = m_spare_size * m_dev_word_size;
  uint32_t m_full_page_bytes = m_main_bytes + m_spare_bytes;

 private:
  void ReadBootBlock() {
    void* workspace = nullptr;
    m_flashapi_p->ImageInfoGet(&workspace);
    if (workspace == nullptr) RaiseError(LM_ERR_HARDWARE, "ImageBufGet Failed");
    m_boot_block = static_cast<unsigned char*>(workspace);
    const uint32_t bytes = m_full_page_bytes * m_pages_per_blk;
    if (m_flashapi_p->ImageRead(0, &workspace, bytes) < bytes) {
      RaiseError(LM_ERR_HARDWARE, "ImageBufGet Failed");
    }
  }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_SkipMPF_OMAP, 120>("Skip with Partition style",
                                                               "BBMgr_Skip_Partition_OMAP_boot");
}  // namespace
