// Runs nandhost as a program of its own: a child process of the test runs
// nandhost::Main with its standard output and error going to files, so
// that every run starts from a fresh module and stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nandhost_test {

struct ChildRun {
  int status = -1;  // exit status; -1 when the child did not exit normally
  std::string out;
  std::string err;
};

ChildRun RunNandhost(const std::vector<std::string>& args);

// A fresh directory for one test, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The device's page and block sizes as image files hold them.
constexpr size_t kPageBytes = 4224;
constexpr size_t kMainBytes = 4096;
constexpr size_t kPages = 64;
constexpr size_t kBlockBytes = kPages * kPageBytes;

// An image of `blocks` blocks: every page's main area a pattern of its own
// (seeded), the spare area erased.
std::vector<unsigned char> TestImage(uint32_t blocks, uint32_t seed);
// Block `block` of an image, as the bytes of a block file.
std::string ImageBlock(const std::vector<unsigned char>& image, uint32_t block);

// The ID of the test program's own scheme (text_probe_scheme.cpp): Skip,
// logging "probe text: TEXT" of the text feature "Probe Text".
constexpr uint32_t kTextProbeScheme = 0xF00D;

// The report's entry of displayed socket `skt` (null when it has none).
nlohmann::json Socket(const nlohmann::json& report, int skt);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace nandhost_test
