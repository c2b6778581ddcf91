#include "bbm/common/blank_page.h"

#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "platform/ose.h"

namespace bbm {

namespace {
constexpr uint32_t kBlankSkipMode = 3;
}  // namespace

unsigned char* BlankPageNew(const BadBlockMgr& scheme) {
  unsigned char* page = new (std::nothrow) unsigned char[scheme.m_page_sz_bytes];
  if (page == nullptr) scheme.RaiseError(LM_ERR_CONFIG, "No enough memory for the blank page");
  std::memset(page, 0xFF, scheme.m_page_sz_bytes);
  return page;
}

void BlankPageSkip(const BadBlockMgr& scheme, const unsigned char* blank, uint32_t block,
                   uint32_t page, unsigned char* data[4], BLANK_SKIP_E when) {
  if (when == BLANK_SKIP_IN_MODE_3) {
    const uint32_t* options = scheme.m_flashapi_p->HostOptionsGet();
    if (options == nullptr || options[0] != kBlankSkipMode) return;
  }
  if (data[0] == nullptr || std::memcmp(data[0], blank, scheme.m_page_sz_bytes) != 0) return;
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) data[s] = nullptr;
  if (when == BLANK_SKIP_ALWAYS) return;
  dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
}

}  // namespace bbm
