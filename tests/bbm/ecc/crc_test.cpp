#include "bbm/ecc/crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bbm/ecc/crc32.h"

namespace {

// The model computed bit by bit in its normal form: each byte (reversed
// when reflectIn) enters most significant bit first at the top of the
// register.
uint32_t BitSerial(const CrcModel& m, const std::vector<uint8_t>& data) {
  const uint32_t mask = m.width == 32 ? 0xFFFFFFFFu : (1u << m.width) - 1u;
  uint32_t r = m.init & mask;
  for (uint8_t byte : data) {
    const uint32_t in = m.reflectIn ? Crc::Reflect(byte, 8) : byte;
    for (int k = 7; k >= 0; --k) {
      const uint32_t top = ((r >> (m.width - 1)) ^ (in >> k)) & 1u;
      r = (r << 1) & mask;
      if (top != 0) r ^= m.poly & mask;
    }
  }
  if (m.reflectOut) r = Crc::Reflect(r, m.width);
  return (r ^ m.xorOut) & mask;
}

// The target's own description of the table-page CRC: shifted right.
uint32_t HccEffsBitSerial(const std::vector<uint8_t>& data) {
  uint32_t r = 1;
  for (uint8_t byte : data) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      r = ((r ^ (byte >> bit)) & 1u) != 0 ? (r >> 1) ^ 0x84088000u : r >> 1;
    }
  }
  return r;
}

std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

struct Catalogued {
  const char* name;
  CrcModel model;
  uint32_t check;  // CRC of "123456789"
};

// Widely published models and their check values.
const Catalogued kModels[] = {
    {"CRC-32", {32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF}, 0xCBF43926},
    {"CRC-32/BZIP2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF}, 0xFC891918},
    {"CRC-32/MPEG-2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0}, 0x0376E6E7},
    {"CRC-24/OPENPGP", {24, 0x864CFB, 0xB704CE, false, false, 0}, 0x21CF02},
    {"CRC-16/IBM-3740", {16, 0x1021, 0xFFFF, false, false, 0}, 0x29B1},
    {"CRC-16/ARC", {16, 0x8005, 0, true, true, 0}, 0xBB3D},
    {"CRC-16/RIELLO", {16, 0x1021, 0xB2AA, true, true, 0}, 0x63D0},
    {"CRC-12/UMTS", {12, 0x80F, 0, false, true, 0}, 0xDAF},
    {"CRC-8/SMBUS", {8, 0x07, 0, false, false, 0}, 0xF4},
    {"CRC-5/USB", {5, 0x05, 0x1F, true, true, 0x1F}, 0x19},
    {"CRC-4/INTERLAKEN", {4, 0x3, 0xF, false, false, 0xF}, 0xB},
    {"CRC-3/ROHC", {3, 0x3, 0x7, true, true, 0}, 0x6},
};

TEST(Crc, CataloguedCheckValues) {
  const std::vector<uint8_t> check = Text("123456789");
  for (const Catalogued& c : kModels) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Crc(c.model).Compute(check.data(), 9), c.check);
    EXPECT_EQ(BitSerial(c.model, check), c.check);
  }
}

TEST(Crc, AgreesWithBitSerialForm) {
  std::mt19937 rng(0xC3C);
  for (const Catalogued& c : kModels) {
    SCOPED_TRACE(c.name);
    const Crc crc(c.model);
    for (uint32_t length : {0u, 1u, 7u, 64u, 2040u}) {
      std::vector<uint8_t> data(length);
      for (auto& b : data) b = static_cast<uint8_t>(rng());
      EXPECT_EQ(crc.Compute(data.data(), length), BitSerial(c.model, data)) << length;
    }
  }
}

TEST(Crc, HccEffsTablePageCrc) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    uint32_t crc;
  };
  const Case cases[] = {{"abc", Text("abc"), 0x03794644u}, {"empty", {}, 1u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HccEffsCrc(c.data.data(), static_cast<uint32_t>(c.data.size())), c.crc);
    EXPECT_EQ(HccEffsBitSerial(c.data), c.crc);
  }
  std::mt19937 rng(166);
  std::vector<uint8_t> body(2040);
  for (auto& b : body) b = static_cast<uint8_t>(rng());
  EXPECT_EQ(HccEffsCrc(body.data(), 2040), HccEffsBitSerial(body));
}

}  // namespace

namespace {

TEST(Crc32Ieee, CheckValue) {
  const unsigned char text[] = "123456789";
  EXPECT_EQ(Crc32Ieee(text, 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Ieee(text, 0), 0u);
}

}  // namespace
