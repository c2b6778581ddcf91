#include "bbm/skip/BBMgr_Skip_RGB.h"

#include "platform/ose.h"

// The base initialisation has already refused a range past the device.
void BBMgr_Skip_RGB::Initialize() {
  BBMgr_RequiredGoodSkip::Initialize();
  RequiredFeatureGet(m_spec_func_needed_good_blk_start, &m_good_area_start);
  RequiredFeatureGet(m_spec_func_needed_good_blk_size, &m_good_area_size);
  dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
            static_cast<int>(m_good_area_start), static_cast<int>(m_good_area_size));
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_RGB, 94>("Skip with Required Good Blocks", "BBMgr_Skip_RGB");
}  // namespace
