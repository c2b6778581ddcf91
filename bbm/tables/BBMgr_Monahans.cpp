#include "bbm/tables/BBMgr_Monahans.h"

#include "platform/ose.h"

void BBMgr_Monahans::Initialize() {
  dbgprintf("BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n",
            static_cast<int>(m_dev_word_size));
  m_table_ecc = TableEcc::kSixByte;
  m_source_file = __FILE__;
  MonahansRelocation::Initialize();
}

BBMgr_Monahans::~BBMgr_Monahans() { dbgprintf("BBMgr_Monahans: dtor\n"); }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Monahans, 108>("Monahans BBM", "BBMgr_Monahans");
}  // namespace
