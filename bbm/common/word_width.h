// The error text of a scheme refusing the device's data width.
#pragma once

namespace bbm {

// Raised (LM_ERR_CONFIG) by a scheme whose marks or tables are laid out for
// word widths the device does not have.
inline constexpr const char* kWordWidthText = "device data width specified niether 16 nor 8!?";

}  // namespace bbm
