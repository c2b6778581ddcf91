#include "bbm/ecc/crc32.h"

uint32_t Crc32Lsb(const uint8_t* data, uint32_t length, uint32_t poly, uint32_t init) {
  uint32_t reg = init;
  for (uint32_t i = 0; i < length; ++i) {
    for (uint32_t bit = 0; bit < 8; ++bit) {
      const uint32_t in = (data[i] >> bit) & 1u;
      reg = ((reg ^ in) & 1u) ? (reg >> 1) ^ poly : reg >> 1;
    }
  }
  return reg;
}
