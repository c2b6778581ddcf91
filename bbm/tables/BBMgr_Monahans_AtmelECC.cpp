#include "bbm/tables/BBMgr_Monahans_AtmelECC.h"

#include "platform/ose.h"

void BBMgr_Monahans_AtmelECC::Initialize() {
  dbgprintf("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
            static_cast<int>(m_dev_word_size));
  m_table_ecc = TableEcc::kTwoThreeByte;
  m_source_file = __FILE__;
  MonahansRelocation::Initialize();
}

BBMgr_Monahans_AtmelECC::~BBMgr_Monahans_AtmelECC() {
  dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n");
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Monahans_AtmelECC, 201>("Monahans with AtmelECC",
                                                                    "BBMgr_Monahans_AtmelECC");
}  // namespace
