#include "bbm/skip/skip_common.h"

bool PageInList(uint32_t page, const uint32_t* pages, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    if (pages[k] == page) return true;
  }
  return false;
}
