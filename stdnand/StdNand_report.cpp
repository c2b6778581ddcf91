// Socket-failure reports and page-data presence: the one place where the
// engine fails sockets at the host, and which DUTs have data for a page.
#include "LM_Phapi.h"
#include "stdnand/StdNand.h"

bool StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t failMask, uint32_t address,
                         uint16_t value) {
  if (failMask == 0) return m_DutState != 0;
  const int answer = flashApi->SocketFail(op, failMask, address, value);
  if (m_DutState != 0) return true;
  return static_cast<uint8_t>(answer) != 0;
}

uint8_t StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, unsigned char* const* data) {
  if (mode == BadBlockMgr::DATA_MODE_IMAGE) return data[0] != nullptr ? 0xFF : 0;
  int present = 0;
  for (int i = 0; i < 4; ++i) {
    if (data[i] != nullptr) ++present;
  }
  if (present == 4) return 0xFF;
  if (present == 0) return 0;
  const uint8_t active = static_cast<uint8_t>(ActiveDUTMaskGet());
  uint8_t result = active;
  for (int i = 0; i < 4; ++i) {
    if ((active & (1u << i)) && data[i] == nullptr) result &= static_cast<uint8_t>(~(1u << i));
  }
  return result == active ? 0xFF : result;
}
