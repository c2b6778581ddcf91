// Prints one digest line per row of the nandhost run table and controller:
// the exit status, then 64-bit FNV-1a hashes of the device dumps, the
// report, the event log, nandhost's own output and the module's destructor
// lines (of its debug output), and the register accesses the run made
// through the bus. Source line numbers of a raised error are
// left out (the report's error line, "line N" in the output): moving code
// moves them. A refactor that changes no byte a scheme
// writes leaves every line as it was (scripts/digest compares them).
//
//   scheme_digest [--jobs N] [--fpga standard|accel] [ID...]
//
// Each run is a process of its own (a fresh module and stand-in); up to N
// run at once. The lines come in table order, standard before accel.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "nandhost.h"
#include "sim/hw/bus.h"
#include "tests/nandhost/nandhost_child.h"
#include "tests/support/scheme_run_table.h"

namespace {

namespace fs = std::filesystem;
using nandhost_test::ReadFile;
using nandhost_test::TempDir;
using testsupport::SchemeRunRow;

struct Job {
  const SchemeRunRow* row;
  const char* fpga;
};

uint64_t Fnv(const std::string& bytes, uint64_t h = 0xCBF29CE484222325ull) {
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

// The run folder's name and build times ("Dec 31 2026 17:59:01", which
// schemes log as they start) replaced, so that texts compare across runs
// and builds.
std::string Neutral(std::string text, const std::string& dir) {
  static const std::regex kBuildTime("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  if (!dir.empty())
    for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
  return std::regex_replace(text, kBuildTime, "BUILD-TIME");
}

// The report without the raised error's source line.
std::string ReportText(const std::string& path, const std::string& dir) {
  const std::string text = ReadFile(path);
  nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
  if (report.is_discarded()) return Neutral(text, dir);
  if (report.contains("error") && report["error"].is_object()) report["error"].erase("line");
  return Neutral(report.dump(), dir);
}

// The lines of `text` that `keep` accepts.
template <class Keep>
std::string Lines(const std::string& text, Keep keep) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (keep(line)) out += line + '\n';
    start = end + 1;
  }
  return out;
}

// nandhost's own lines (the module's debug output dropped: it carries the
// build time and the registry's order).
std::string OutputText(const std::string& out, const std::string& err, const std::string& dir) {
  static const std::regex kLine("line [0-9]+");
  const std::string own = Lines(err, [](const std::string& l) { return l.rfind("nandhost", 0) == 0; });
  return std::regex_replace(Neutral(out + own, dir), kLine, "line N");
}

// The destructor chain of the module's objects, from the debug output.
std::string DestructorText(const std::string& err) {
  return Lines(err, [](const std::string& l) {
    return l.find("dtor") != std::string::npos || l.find("Destruct") != std::string::npos;
  });
}

uint64_t TreeHash(const std::string& root) {
  std::vector<std::string> files;
  if (fs::exists(root))
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  uint64_t h = Fnv("");
  for (const auto& f : files) {
    h = Fnv(f.substr(root.size()) + '\n', h);
    h = Fnv(ReadFile(f), h);
  }
  return h;
}

// Runs nandhost in a child; the child writes its bus access counts to
// `counts` after nandhost returns.
int RunChild(const std::vector<std::string>& args, const std::string& dir) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (std::freopen((dir + "/stdout").c_str(), "w", stdout) == nullptr ||
        std::freopen((dir + "/stderr").c_str(), "w", stderr) == nullptr)
      _exit(127);
    std::vector<const char*> argv{"nandhost"};
    for (const auto& a : args) argv.push_back(a.c_str());
    sim::Bus::Instance().ResetCounts();
    const int status = nandhost::Main(static_cast<int>(argv.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    if (FILE* f = std::fopen((dir + "/counts").c_str(), "w")) {
      std::fprintf(f, "%" PRIu64 "/%" PRIu64, sim::Bus::Instance().ReadCount(), sim::Bus::Instance().WriteCount());
      std::fclose(f);
    }
    _exit(status);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

std::string DigestLine(const Job& job) {
  TempDir dir;
  const std::string d = dir.Path();
  nandhost_test::WriteFile(dir.File("image.bin"), nandhost_test::TestImage(job.row->imageBlocks, job.row->seed));
  std::vector<std::string> args = {"--quiet",  "--debug",  "--fpga",   job.fpga,           "--image", dir.File("image.bin"),
                                   "--report", dir.File("report.json"), "--log", dir.File("log.txt"),
                                   "--dump",   dir.File("dump"),  "--scheme", std::to_string(job.row->id)};
  args.insert(args.end(), job.row->args.begin(), job.row->args.end());
  const int status = RunChild(args, d);
  char line[320];
  std::snprintf(line, sizeof line,
                "%u.%u %-8s exit=%d dumps=%016" PRIx64 " report=%016" PRIx64 " log=%016" PRIx64
                " out=%016" PRIx64 " dtor=%016" PRIx64 " bus=%s\n",
                job.row->id, job.row->index, job.fpga, status, TreeHash(dir.File("dump")),
                Fnv(ReportText(dir.File("report.json"), d)), Fnv(Neutral(ReadFile(dir.File("log.txt")), d)),
                Fnv(OutputText(ReadFile(dir.File("stdout")), ReadFile(dir.File("stderr")), d)),
                Fnv(DestructorText(ReadFile(dir.File("stderr")))),
                ReadFile(dir.File("counts")).c_str());
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned jobsAtOnce = 4;
  std::vector<const char*> fpgas = {"standard", "accel"};
  std::set<uint32_t> ids;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) {
      jobsAtOnce = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "--fpga") == 0 && i + 1 < argc) {
      fpgas = {argv[++i]};
    } else {
      ids.insert(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 0)));
    }
  }
  std::vector<SchemeRunRow> rows;
  try {
    rows = testsupport::LoadSchemeRuns(testsupport::SchemeRunTablePath());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scheme_digest: %s\n", e.what());
    return 1;
  }
  std::vector<Job> jobs;
  for (const auto& row : rows)
    if (ids.empty() || ids.count(row.id) != 0)
      for (const char* fpga : fpgas) jobs.push_back({&row, fpga});

  // Each job in a process of its own, its line in a file of the results folder.
  TempDir results;
  std::vector<pid_t> running;
  const auto reap = [&running] {
    int wstatus = 0;
    const pid_t done = wait(&wstatus);
    running.erase(std::remove(running.begin(), running.end(), done), running.end());
  };
  for (size_t k = 0; k < jobs.size(); ++k) {
    while (running.size() >= jobsAtOnce) reap();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      const std::string text = DigestLine(jobs[k]);
      if (FILE* f = std::fopen(results.File(std::to_string(k)).c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
      }
      _exit(0);
    }
    running.push_back(pid);
  }
  while (!running.empty()) reap();
  int status = 0;
  for (size_t k = 0; k < jobs.size(); ++k) {
    const std::string text = ReadFile(results.File(std::to_string(k)));
    if (text.empty()) {
      std::fprintf(stderr, "scheme_digest: no digest for ID %u row %u (%s)\n", jobs[k].row->id, jobs[k].row->index,
                   jobs[k].fpga);
      status = 1;
    }
    std::fputs(text.c_str(), stdout);
  }
  return status;
}
