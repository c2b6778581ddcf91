// One table-driven CRC for every width from 1 to 32 bits, configured in the
// usual parameter model:
//
//   width       bits of the register;
//   poly        the generator polynomial in normal form (bit width-1 is
//               the x^(width-1) term; the x^width term is implied);
//   init        the register's start value, in normal form;
//   reflectIn   each data byte enters least significant bit first (else
//               most significant bit first);
//   reflectOut  the register is bit-reversed before the final XOR;
//   xorOut      XORed into the result.
//
// A code whose register is described bit-reversed (shifted right, with a
// reversed polynomial and start value) is the same CRC with reflectIn and
// reflectOut set and poly and init reversed back.
#pragma once

#include <cstdint>

struct CrcModel {
  unsigned width;
  uint32_t poly;
  uint32_t init;
  bool reflectIn;
  bool reflectOut;
  uint32_t xorOut;
};

class Crc {
 public:
  // Builds the 256-entry table of `model` (width 1 to 32).
  constexpr explicit Crc(const CrcModel& model)
      : model_(model),
        mask_(model.width >= 32 ? 0xFFFFFFFFu : (1u << model.width) - 1u),
        start_(model.reflectIn ? Reflect(model.init, model.width)
                               : model.init << (32 - model.width)),
        table_() {
    const uint32_t reversed = Reflect(model.poly, model.width);
    const uint32_t aligned = model.poly << (32 - model.width);
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t r = model.reflectIn ? b : b << 24;
      for (unsigned k = 0; k < 8; ++k) {
        if (model.reflectIn) {
          r = (r & 1u) != 0 ? (r >> 1) ^ reversed : r >> 1;
        } else {
          r = (r & 0x80000000u) != 0 ? (r << 1) ^ aligned : r << 1;
        }
      }
      table_[b] = r;
    }
  }

  // The CRC of data[0..length-1].
  uint32_t Compute(const uint8_t* data, uint32_t length) const;

  const CrcModel& Model() const { return model_; }

  // The lowest `width` bits of v in reverse order.
  static constexpr uint32_t Reflect(uint32_t v, unsigned width) {
    uint32_t r = 0;
    for (unsigned k = 0; k < width; ++k) r |= ((v >> k) & 1u) << (width - 1 - k);
    return r;
  }

 private:
  CrcModel model_;
  uint32_t mask_;
  // The register: reflected engines hold it bit-reversed in the low `width`
  // bits, the others in normal form in the top `width` bits.
  uint32_t start_;
  uint32_t table_[256];
};
