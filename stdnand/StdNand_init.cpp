// Engine initialisation: host memory, the driver, the engine's special
// features, the bus and busy-poll settings, the scheme and the die table.
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

namespace {

const char kFile[] = "StdNand_init.cpp";

// Optional feature: true when present (value stored).
bool Feature(FlashProgAPI* api, const char* name, uint32_t* value) {
  return api->SFValueGet(name, value) != 0;
}

// The mark record of 16-bit small-page devices has room for this many spare
// positions before its end code.
constexpr uint32_t kSmallPageRecordPositions = 32;

void EventLine(const char* format, const char* name, uint32_t value) {
  char text[160];
  std::snprintf(text, sizeof text, format, name, static_cast<unsigned>(value));
  Post2EvtLog(text);
}

}  // namespace

void StdNand::DriverSetUp() {
  if (m_nandapi_p->SpeedUpInstalled()) {
    NAND_API_PARMS parms{};
    InitAPIParams(&parms);
    m_nandapi_p->SetFPGADefaults();
    m_nandapi_p->SM_InitNandParameters(&parms);
  }
  m_nandapi_p->InitPins(static_cast<PIN_NAME_E>(m_Pins[0]), static_cast<PIN_NAME_E>(m_Pins[1]),
                        static_cast<PIN_NAME_E>(m_Pins[2]), static_cast<PIN_NAME_E>(m_Pins[3]),
                        static_cast<PIN_NAME_E>(m_Pins[4]));
}

void StdNand::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);

  if (m_PrimaryBadBlockInfo_p == nullptr) {
    m_PrimaryBadBlockInfo_p = static_cast<uint8_t*>(
        HostAllocOrRaise(m_DevBlocks, "No enough memory m_PrimaryBadBlockInfo_p"));
  }
  if (m_SecondaryBadBlockInfo_p == nullptr) {
    m_SecondaryBadBlockInfo_p = static_cast<uint8_t*>(
        HostAllocOrRaise(m_DevBlocks, "No enough memory m_SecondaryBadBlockInfo_p"));
  }

  if (m_pMarkBlk == nullptr || m_pMarkPage == nullptr) {
    Raise(LM_ERR_CONFIG, "No enough memory m_pMarkBlk");
  }

  FlashAlg64::Initialize();

  if (m_nandapi_p == nullptr) m_nandapi_p = NANDHardwareAPI::CreateObj();
  if (m_nandapi_p->Initialize(flashApi, m_bSpecialDevice) != 0) {
    Raise(LM_ERR_HARDWARE, "NandAPI initialize failed");
  }

  uint32_t value = 0;
  if (Feature(flashApi, "BB: max allowed", &value) && value < m_DevBlocks) m_BlkBadMax = value;

  const bool smallPage16 = m_DataWidth == 16 && m_PageMainWords < 1024;
  value = 0;
  if (Feature(flashApi, "BB: mark position", &value) && value < m_PageSpareWords) {
    // The member is one byte and the small-page record has 32 positions: a
    // position they cannot hold is refused rather than cut.
    if (value > 0xFFu || (smallPage16 && value >= kSmallPageRecordPositions)) {
      char text[96];
      std::snprintf(text, sizeof text, "BB: mark position %u not supported",
                    static_cast<unsigned>(value));
      Raise(LM_ERR_CONFIG, text);
    }
    m_BadBlkmarkOffset = static_cast<uint8_t>(value);
    if (smallPage16) {
      for (uint16_t& code : default_BBmark_16bitsmallpage) code = 0;
      default_BBmark_16bitsmallpage[kSmallPageRecordPositions] = 15;
      default_BBmark_16bitsmallpage[value] = 2;
    }
  }

  m_BBMarkCompMask = m_DefaultBBMarkMask;
  value = 0;
  if (Feature(flashApi, "BB: mark mask", &value) && value != 0xFFFFu && m_DataWidth > 8 &&
      !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = static_cast<uint16_t>(value);
    if (smallPage16) {
      // Codes of the record follow the mask: whole word, low or high byte.
      const bool low = m_BBMarkCompMask == 0xFF00;
      const bool high = m_BBMarkCompMask == 0x00FF;
      const bool whole = m_BBMarkCompMask == 0;
      if (low || high || whole) {
        for (uint16_t& code : default_BBmark_16bitsmallpage) {
          if (code == 15) break;
          if (code == 2 || code == 4 || code == 6) code = whole ? 2 : low ? 4 : 6;
          if (code == 1 || code == 3 || code == 5) code = whole ? 1 : low ? 3 : 5;
        }
      }
    }
  }
  dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n",
            static_cast<int>(m_BlkBadMax), m_BadBlkmarkOffset, m_BBMarkCompMask);

  const uint32_t pollCode = (AlgFlags() >> alg_flags::kBusyPollShift) & alg_flags::kBusyPollField;
  m_uSdelayBusyPoll = 50u * ((1u << pollCode) - 1u);
  dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));

  DriverSetUp();

  BadBlockMgr::GetAllBBSchemes();

  if (m_bb_mgr_p == nullptr) {
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = m_DevBlocks;
    params.image_blocks = m_ImageBlocks;
    params.pages_per_blk = m_PagesPerBlock;
    params.blk_bad_max = m_BlkBadMax;
    params.page_size = m_PageMainWords;
    params.spare_size = m_PageSpareWords;
    params.flashapi_p = flashApi;
    params.dev_width = ParmsDataWidth();
    params.die_avail_start = static_cast<uint32_t>(m_DieAvailStart);
    params.die_image_start = static_cast<uint32_t>(m_DieImageStart);
    params.die_avail_end = static_cast<uint32_t>(m_DieAvailEnd);
    params.die_image_end = static_cast<uint32_t>(m_DieImageEnd);
    params.whole_avail_max = static_cast<uint32_t>(m_WholeAvailMax);
    m_bb_mgr_p = BadBlockMgr::Construct(&params, m_pBBSchemeSFName);
    if (m_bb_mgr_p != nullptr) {
      const uint32_t offset = m_bb_mgr_p->GetBadBlockMarkOffset();
      if (offset != 0) m_BadBlkmarkOffset = static_cast<uint8_t>(offset);
      m_bb_mgr_p->Initialize();
      m_bb_mgr_p->NewImageDataNotify();
      m_bInitialized = true;
    }
  }
  if (!m_bInitialized) Raise(LM_ERR_CONFIG, "Initialization failed");

  flashApi->HostInfoTextGet(19);

  m_bCheckBBMarkInDataFile = true;
  value = 1;
  if (Feature(flashApi, "Check BB Marker In DataFile", &value) && value == 0) {
    m_bCheckBBMarkInDataFile = false;
  }

  m_ErrorBitsAllowed = 0;
  value = 0;
  if (Feature(flashApi, "Error bits allowed in one page", &value)) {
    m_ErrorBitsAllowed = value;
    char text[64];
    std::snprintf(text, sizeof text, "Error bits allowed in one page=%d", static_cast<int>(value));
    Post2EvtLog(text);
    if (value > 16) {
      Raise(LM_ERR_CONFIG, "Error bits allowed in one page exceeds maximum of 16");
    }
  }

  value = 0;
  Feature(flashApi, "Force OTP Blank Check", &value);
  m_bForceOTPBlankCheck = value != 0;
  if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

  value = 1;
  Feature(flashApi, "Bad block handling type", &value);
  m_BBHandlingType = value;
  if (value == 0) {
    dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
  }

  value = 0;
  Feature(flashApi, "Fill00 to Initial BB", &value);
  m_bFill00InitialBB = value != 0;
  if (m_bFill00InitialBB) {
    dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
  }

  for (uint32_t i = 0; i < 4; ++i) m_FpgaReg[i] = flashApi->FPGARegAddrGet(13 + i);

  m_ReadyBitMask = nandcmd::kStatusReady;
  if (ApiFlags() & api_flags::kReadyBitGiven) {
    m_ReadyBitMask = static_cast<uint16_t>(1u << ((ApiFlags() >> api_flags::kReadyBitShift) & api_flags::kReadyBitField));
    dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBitMask);
  }

  const char* const kVerifyAfter = "Verify After Programming";
  value = 0;
  if (Feature(flashApi, kVerifyAfter, &value)) {
    EventLine("%s=%d", kVerifyAfter, value);
    if (value > 1) {
      char text[96];
      std::snprintf(text, sizeof text, "Unexpected setting for %s", kVerifyAfter);
      Raise(LM_ERR_CONFIG, text);
    }
    m_bVerifyAfterProgram = value == 1;
  }

  const char* const kVerifyLevel = "Verify Level";
  m_VerifyInterval = 1;
  value = 0;
  if (Feature(flashApi, kVerifyLevel, &value)) {
    EventLine("%s=%d", kVerifyLevel, value);
    switch (value) {
      case 10:
        m_VerifyInterval = 10;
        break;
      case 25:
        m_VerifyInterval = 4;
        break;
      case 50:
        m_VerifyInterval = 2;
        break;
      case 100:
        m_VerifyInterval = 1;
        break;
      default: {
        char text[96];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kVerifyLevel);
        Raise(LM_ERR_CONFIG, text);
      }
    }
  }

  // The mark page is taken anew on every call; an earlier one goes back.
  HostFree(m_pMarkData);
  m_pMarkData = static_cast<uint8_t*>(HostAllocOrRaise(m_PageBytes, "No enough memory m_pMarkData"));
  std::memset(m_pMarkData, 0xFF, m_PageBytes);

  value = 0;
  Feature(flashApi, "Skip Free Pages", &value);
  m_bSkipFreePages = value != 0;
  value = 0;
  Feature(flashApi, "Skip Last Free Space", &value);
  m_bSkipLastFreeSpace = value != 0;
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    if (m_bSkipFreePages) {
      dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    }
    if (m_bSkipLastFreeSpace) {
      dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF "
                "will skip programming\n");
    }
    const uint32_t statusBytes = (m_ImageBlocks * m_PagesPerBlock + 7) / 8;
    if (m_pPageFreeStatus == nullptr) {
      m_pPageFreeStatus = static_cast<uint8_t*>(
          HostAllocOrRaise(statusBytes, "No enough space for m_pPageFreeStatus"));
    }
    if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
      m_pBlockLastFreeSpaceBgnPage = static_cast<uint16_t*>(HostAllocOrRaise(
          m_ImageBlocks * 2, "No enough space for m_pBlockLastFreeSpaceBgnPage"));
    }
    std::memset(m_pPageFreeStatus, 0, statusBytes);
    std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, m_ImageBlocks * 2);
  }

  m_BBMarkStyle = 0;
  m_BBDetection = 0;
  value = 0;
  if (Feature(flashApi, "bad block detection", &value) && value != 0) {
    m_BBDetection = value;
    m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
    Post2EvtLog("WARNNING! Use BBM specified BB mark style, this should normally only be for "
                "RE-PROGRAMMING!\n");
    Post2EvtLog("Please NOT put on programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
      case BBMARK_DEFAULT:
        Post2EvtLog("BBM Use BBMARK_DEFAULT BB mark style\n");
        break;
      case BBMARK_PAGECHECK:
        Post2EvtLog("BBM Use BBMARK_PAGECHECK BB mark style\n");
        break;
      case BBMARK_TABLE:
        Post2EvtLog("BBM Use BBMARK_TABLE BB mark style\n");
        break;
      default:
        Raise(LM_ERR_CONFIG, "Error: Unknown BB MARK STYLE");
    }
  }

  if (m_pDieInfo == nullptr) {
    if (NumDies() > 1) Raise(LM_ERR_CONFIG, "Error: No die info while die numbers > 1");
    m_pDieInfo = new (std::nothrow) NandDieInfo[1];
    if (m_pDieInfo == nullptr) Raise(LM_ERR_CONFIG, "No enough memory m_pDieInfo");
    m_bOwnDieInfo = true;
    m_pDieInfo[0].deviceId = DeviceId();
    m_pDieInfo[0].pinCE = m_Pins[0];
    m_pDieInfo[0].startBlock = 0;
    m_pDieInfo[0].endBlock = m_DevBlocks - 1;
  }

  dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
  dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(NumDies()));
  if (DevOptions() & dev_options::kSubtractStartBlock) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if (DevOptions() & dev_options::kProcessorPath) dbgprintf("Force VNII to use std mode\n");
  if (m_PageBytes % 4 != 0) {
    dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
  }
  if (m_bb_mgr_p->BBMDisturbBlankCheck()) {
    dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while "
              "multi-die supportted!\n");
  }

  const int preProg = m_bb_mgr_p->GetNumBlocksPreProg();
  if (preProg > 0) {
    HostFree(m_pPreProgBlocks);
    const uint32_t bytes = static_cast<uint32_t>(preProg) + 5;
    m_pPreProgBlocks = static_cast<uint8_t*>(
        HostAllocOrRaise(bytes, "No enough memory m_pPreProgBlocks"));
    std::memset(m_pPreProgBlocks, 0, bytes);
    m_PreProgFlagCount = bytes;
    dbgprintf("#%d blocks needs to be pre-programmed!\n", preProg);
  }

  Post2EvtLog("While an addressed error report, The address is formatted as:\n");
  Post2EvtLog("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

  m_bSafetyIDCheckOff = false;
  value = 0;
  if (Feature(flashApi, "forcely close safety ID check", &value) && value != 0) {
    m_bSafetyIDCheckOff = true;
    Post2EvtLog("safety ID check(what is designed to make sure the chip is properly working "
                "while detect BB) had been forcely closed, NOT recommend!\n");
  }
}
