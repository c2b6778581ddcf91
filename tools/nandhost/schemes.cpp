#include "schemes.h"

#include "bbm/BadBlockMgr.h"

namespace nandhost {

std::string SchemeName(uint32_t id) {
  BadBlockMgr::BBQueryFn query = nullptr;
  const char* name = nullptr;
  if (!BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(id), &query) || !BadBlockMgr::BBSchemeGetName(query, &name) ||
      name == nullptr)
    return "";
  return name;
}

}  // namespace nandhost
