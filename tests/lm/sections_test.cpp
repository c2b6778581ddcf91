// The module's two configuration sections, read back out of the built
// program file (this test program links the module's objects).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AlgoSignature.h"
#include "ByteOrder.h"

namespace {

struct Section {
  bool found = false;
  uint64_t address = 0;
  std::vector<uint8_t> bytes;
};

// A small reader of ELF section headers, for either word size and byte order.
class ElfFile {
 public:
  explicit ElfFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Valid() const { return data_.size() > 64 && data_[0] == 0x7F && data_[1] == 'E'; }
  bool Is32() const { return data_[4] == 1; }
  bool BigEndian() const { return data_[5] == 2; }

  Section Find(const std::string& name) const {
    Section s;
    const uint64_t shoff = Is32() ? U32(0x20) : U64(0x28);
    const unsigned shentsize = U16(Is32() ? 0x2E : 0x3A);
    const unsigned shnum = U16(Is32() ? 0x30 : 0x3C);
    const unsigned shstrndx = U16(Is32() ? 0x32 : 0x3E);
    const uint64_t strtab = Offset(shoff + shstrndx * shentsize);
    for (unsigned i = 0; i < shnum; ++i) {
      const uint64_t h = shoff + i * shentsize;
      const char* n = reinterpret_cast<const char*>(&data_[strtab + U32(h)]);
      if (name != n) continue;
      s.found = true;
      s.address = Is32() ? U32(h + 0x0C) : U64(h + 0x10);
      const uint64_t off = Offset(h);
      const uint64_t size = Is32() ? U32(h + 0x14) : U64(h + 0x20);
      s.bytes.assign(data_.begin() + off, data_.begin() + off + size);
    }
    return s;
  }

 private:
  uint64_t Offset(uint64_t header) const { return Is32() ? U32(header + 0x10) : U64(header + 0x18); }
  uint16_t U16(uint64_t at) const {
    return BigEndian() ? byteorder::LoadBe16(&data_[at]) : byteorder::LoadLe16(&data_[at]);
  }
  uint32_t U32(uint64_t at) const {
    return BigEndian() ? byteorder::LoadBe32(&data_[at]) : byteorder::LoadLe32(&data_[at]);
  }
  uint64_t U64(uint64_t at) const {
    const uint64_t a = U32(at), b = U32(at + 4);
    return BigEndian() ? (a << 32 | b) : (b << 32 | a);
  }
  std::vector<uint8_t> data_;
};

std::string Text(const std::vector<uint8_t>& bytes, size_t from, size_t length) {
  return std::string(bytes.begin() + from, bytes.begin() + from + length);
}

bool AllZero(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

class ModuleSections : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { elf_ = new ElfFile("/proc/self/exe"); }
  static void TearDownTestSuite() { delete elf_; }
  static ElfFile* elf_;
};
ElfFile* ModuleSections::elf_ = nullptr;

TEST_F(ModuleSections, LmconHoldsTheLoaderConfiguration) {
  ASSERT_TRUE(elf_->Valid());
  const Section s = elf_->Find(".lmcon");
  ASSERT_TRUE(s.found);
  ASSERT_EQ(s.bytes.size(), 0x44u + 0x1000u);
  const std::vector<uint8_t>& b = s.bytes;
  EXPECT_EQ(byteorder::LoadBe32(&b[0x00]), 0x2BAD4ADAu);
  EXPECT_EQ(byteorder::LoadBe32(&b[0x04]), 0x1000u);
  EXPECT_EQ(byteorder::LoadBe32(&b[0x08]), 270u);
  EXPECT_TRUE(AllZero(b, 0x0C, 0x14));
  // The section's own address, where the build's pointers are 32-bit
  // big-endian as the loader reads them.
  const uint32_t self = byteorder::LoadBe32(&b[0x14]);
  if (elf_->Is32() && elf_->BigEndian()) {
    EXPECT_EQ(self, static_cast<uint32_t>(s.address));
  } else {
    EXPECT_EQ(self, 0u);
  }
  EXPECT_TRUE(AllZero(b, 0x18, 0x24));
  EXPECT_EQ(Text(b, 0x24, 16), std::string("OSE load module\0", 16));
  EXPECT_TRUE(AllZero(b, 0x24 + 15, 0x44));
  const std::string text =
      "OSE_LM_IDENTITY=4827305K\n"
      "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
      "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
      "OSE_LM_POOL_SIZE=0x8000\n"
      "OSE_LM_SUPERVISOR_MODE=YES\n"
      "OSE_LM_MAIN_NAME=4827305K\n"
      "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
      "OSE_LM_MAIN_PRIORITY=20\n";
  ASSERT_EQ(text.size(), 270u);
  EXPECT_EQ(Text(b, 0x44, 270), text);
  EXPECT_TRUE(AllZero(b, 0x44 + 270, b.size()));
}

// The digest as the host checks it, computed here from its description.
std::string ExpectedSignature(const std::string& os, const std::string& compiler, const std::string& date) {
  const std::string message = "4827305K\n" + os + "\n" + compiler + "\n" + date + "\n1";
  std::string hex;
  for (unsigned lane = 0; lane < 4; ++lane) {
    uint64_t h = 0xCBF29CE484222325ull;
    h = (h ^ lane) * 0x100000001B3ull;
    for (unsigned char c : message) h = (h ^ c) * 0x100000001B3ull;
    char part[17];
    std::snprintf(part, sizeof part, "%016llX", static_cast<unsigned long long>(h));
    hex += part;
  }
  return hex.substr(0, 58);
}

TEST_F(ModuleSections, AlgoSigHoldsBuildInformationAndACheckableSignature) {
  ASSERT_TRUE(elf_->Valid());
  const Section s = elf_->Find(".algo_sig");
  ASSERT_TRUE(s.found);
  ASSERT_EQ(s.bytes.size(), 1052u);
  EXPECT_EQ(Text(s.bytes, 0, 31), std::string("Norvatek Corporation Algorithm\0", 31));
  EXPECT_TRUE(AllZero(s.bytes, 30, 40));

  std::vector<std::string> lines;
  size_t at = 40;
  while (at < s.bytes.size() && s.bytes[at] != 0) {
    size_t end = at;
    while (end < s.bytes.size() && s.bytes[end] != '\n') ++end;
    ASSERT_LT(end, s.bytes.size()) << "unterminated line";
    lines.push_back(Text(s.bytes, at, end - at));
    at = end + 1;
  }
  EXPECT_TRUE(AllZero(s.bytes, at, s.bytes.size()));
  ASSERT_EQ(lines.size(), 5u);
  const char* keys[] = {"OS=", "Compiler=", "Builddate=", "Encryption=", "Signature="};
  std::vector<std::string> values;
  for (size_t i = 0; i < 5; ++i) {
    ASSERT_EQ(lines[i].rfind(keys[i], 0), 0u) << lines[i];
    values.push_back(lines[i].substr(std::char_traits<char>::length(keys[i])));
  }
  EXPECT_EQ(values[3], "1");
  // Month name, day, year and time.
  const std::string& date = values[2];
  ASSERT_EQ(date.size(), 20u) << date;
  EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(0, 3)), std::string::npos);
  EXPECT_EQ(date[11], ' ');
  EXPECT_EQ(date[14], ':');
  EXPECT_EQ(date[17], ':');
  ASSERT_EQ(values[4].size(), 58u);
  for (char c : values[4]) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << values[4];
  EXPECT_EQ(values[4], ExpectedSignature(values[0], values[1], values[2]));
}

}  // namespace
