#include "bbm/ecc/Ecc13BBch.h"

#include <cstddef>
#include <cstdint>

#include "bbm/ecc/Gf13Bch.h"

namespace {

constexpr size_t kSectorBytes = 512;
constexpr size_t kSpareBytes = 3;

}  // namespace

void Ecc_13B_BCH(const unsigned char* data, unsigned char* ecc, int length) {
  const size_t len = length > 0 ? static_cast<size_t>(length) : 0;
  const ecc::BchEncoder& code = ecc::Gf13Bch8();
  ecc::BchInput input;
  input.lsbFirst = true;
  ecc::BchEncoder::State state;
  code.Begin(state);

  // The sector with its pairs exchanged.
  const size_t sector = len < kSectorBytes ? len : kSectorBytes;
  input.swapPairs = true;
  code.Update(state, data, sector, input);
  input.swapPairs = false;

  // Spare bytes 2, 1, 0 when all three are there; the rest as it lies.
  size_t at = sector;
  if (len >= kSectorBytes + kSpareBytes) {
    const uint8_t spare[kSpareBytes] = {data[kSectorBytes + 2], data[kSectorBytes + 1],
                                        data[kSectorBytes]};
    code.Update(state, spare, kSpareBytes, input);
    at += kSpareBytes;
  }
  code.Update(state, data + at, len - at, input);
  code.Finish(state, ecc);
}
