#include "bbm/common/socket_fail.h"

namespace bbm {

bool FailSocketWithLine(const BadBlockMgr& scheme, uint32_t s, const char* line) {
  scheme.EventLog(line);
  return scheme.m_flashapi_p->SocketFail(6, 1u << s, 0, 1) == 0;
}

}  // namespace bbm
