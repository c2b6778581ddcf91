/*
 * Answers questions about bad-block schemes from the tables of BadBlockMgr, by asking each
 * scheme's query callback for its name or ID.
 */
#include "schemes.h"

#include "bbm/BadBlockMgr.h"

#include <algorithm>

namespace nandhost {

std::string SchemeName(uint32_t id) {
  BadBlockMgr::BBQueryFn query = nullptr;
  const char* name = nullptr;
  // The name lookup depends on the callback the first call stores, so the order of the two calls
  // matters.
  if (!BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(id), &query) || !BadBlockMgr::BBSchemeGetName(query, &name) ||
      name == nullptr)
    return "";
  return name;
}

std::vector<std::pair<uint32_t, std::string>> RegisteredSchemes() {
  std::vector<std::pair<uint32_t, std::string>> schemes;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    const BadBlockMgr::BBQueryFn query = BadBlockMgr::BBQ_Ptrs[i];
    void* id = nullptr;
    const char* name = nullptr;
    if (query == nullptr || !query(BadBlockMgr::BB_QUERY_ID, &id) || !BadBlockMgr::BBSchemeGetName(query, &name))
      continue;
    schemes.emplace_back(BBSchemeQueryId(id), name != nullptr ? name : "");
  }
  // Pairs compare by ID first, then by name.
  std::sort(schemes.begin(), schemes.end());
  return schemes;
}

}  // namespace nandhost
