/*
 * Forks the test process, runs nandhost::Main in the child and reads back what it printed, next to
 * helpers for temporary directories, patterned images and report lookups. RunNandhost keeps the
 * two output files in a TempDir of its own, so they are gone once their text has been copied into
 * the ChildRun. The parent waits for the child before it reads them.
 */
#include "tests/nandhost/nandhost_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "nandhost.h"

namespace nandhost_test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/nandhost-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real path only after
  // this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> TestImage(uint32_t blocks, uint32_t seed) {
  std::vector<unsigned char> image(blocks * kBlockBytes, 0xFF);
  uint32_t x = seed * 2654435761u + 1u;
  for (size_t page = 0; page < blocks * kPages; ++page)
    for (size_t i = 0; i < kMainBytes; ++i) {
      // The state runs on from page to page, so pages differ; the byte comes from bits 23 to 30
      // because the low bits of such a generator repeat quickly.
      x = x * 1103515245u + 12345u;
      image[page * kPageBytes + i] = static_cast<unsigned char>(x >> 23);
    }
  return image;
}

std::string ImageBlock(const std::vector<unsigned char>& image, uint32_t block) {
  return std::string(image.begin() + block * kBlockBytes, image.begin() + (block + 1) * kBlockBytes);
}

nlohmann::json Socket(const nlohmann::json& report, int skt) {
  for (const auto& s : report["sockets"])
    if (s["skt"] == skt) return s;
  return nlohmann::json();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ChildRun RunNandhost(const std::vector<std::string>& args) {
  TempDir io;
  const std::string outPath = io.File("stdout");
  const std::string errPath = io.File("stderr");
  // Text still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (std::freopen(outPath.c_str(), "w", stdout) == nullptr || std::freopen(errPath.c_str(), "w", stderr) == nullptr)
      _exit(127);
    std::vector<const char*> argv{"nandhost"};
    for (const auto& a : args) argv.push_back(a.c_str());
    const int status = nandhost::Main(static_cast<int>(argv.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit runs no destructors or exit handlers, so the child leaves io's directory to the
    // parent; it does not flush stdio either, hence the two calls before it.
    _exit(status);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ChildRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

}  // namespace nandhost_test
