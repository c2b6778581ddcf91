#include "bbm/ecc/crc.h"

uint32_t Crc::Compute(const uint8_t* data, uint32_t length) const {
  uint32_t r = start_;
  uint32_t result;
  if (model_.reflectIn) {
    for (uint32_t i = 0; i < length; ++i) r = table_[(r ^ data[i]) & 0xFFu] ^ (r >> 8);
    result = model_.reflectOut ? r : Reflect(r, model_.width);
  } else {
    for (uint32_t i = 0; i < length; ++i) r = table_[((r >> 24) ^ data[i]) & 0xFFu] ^ (r << 8);
    result = r >> (32 - model_.width);
    if (model_.reflectOut) result = Reflect(result, model_.width);
  }
  return (result ^ model_.xorOut) & mask_;
}
