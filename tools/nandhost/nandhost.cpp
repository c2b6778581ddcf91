/*
 * Drives one run from the command line to the exit status. Main parses the options, picks the demo
 * or the user's image, checks faults, sockets and ranges, fills a RunPlan and checks the output
 * paths, and only then calls RunSession. The Report that comes back feeds the log, the JSON
 * report, the summary and the error lines. Main also turns the exceptions it catches into one
 * stderr line and an exit status.
 */
#include "nandhost.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "demo.h"
#include "devdir.h"
#include "faults.h"
#include "options.h"
#include "report.h"
#include "schemes.h"
#include "session.h"
#include "status.h"

namespace fs = std::filesystem;

namespace nandhost {

namespace {

// --scheme wins over the feature. Without it the loop runs on past a match, so the last feature of
// that name counts, which lets a --feature option override a features file.
uint32_t SchemeOf(const Options& o) {
  if (o.scheme) return *o.scheme;
  uint32_t id = kSkipSchemeId;
  for (const auto& [name, value] : o.features)
    if (name == kSchemeFeature) id = value;
  return id;
}

// Module texts may carry line feeds; an error is one line.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Line breaks at the end are already gone, so only inner line feeds turn into spaces: "a\nb\n"
  // becomes "a b".
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test flushes the buffer, so a write that fails only at the flush is noticed
  // too. A failed open also ends in the throw below.
  out.close();
  if (!out) throw ToolError("cannot write '" + path + "'");
}

// The socket failures of the run, by socket: "Skt3 (erase), Skt1 (power-up)".
std::string FailedSockets(const Report& r) {
  std::string out;
  for (const auto& s : r.sockets) {
    if (!s.populated || !s.failed) continue;
    out += (out.empty() ? "" : ", ") + std::string("Skt") + std::to_string(s.skt);
    if (!s.failedIn.empty()) out += " (" + s.failedIn + ")";
  }
  return out;
}

std::string Summary(const Report& r) {
  std::string out = "scheme " + std::to_string(r.schemeId) + " (" + (r.schemeName.empty() ? "?" : r.schemeName) + ")\n";
  for (const auto& op : r.operations)
    out += op.op + ": " + (op.raised ? std::string("error raised") : std::to_string(op.result)) + "\n";
  const std::string failed = FailedSockets(r);
  if (!failed.empty()) out += "failed sockets: " + failed + "\n";
  return out + PlacementTable(r);
}

bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Two existing paths are compared as file system objects, so a link and its target match.
  // equivalent needs existing files, so a path not yet created is compared by its normalized name
  // instead.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// An output file: not a directory, and one that can be opened for writing.
// A file this check creates is removed again.
void CheckOutputFile(const std::string& option, const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw UsageError(option + " '" + path + "' is a directory");
  // Has to be asked before fopen, which creates a missing file.
  const bool existed = fs::exists(path, ec);
  // Append mode tests for write access without truncating what the file already holds.
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) throw UsageError("cannot write '" + path + "' (" + option + ")");
  std::fclose(f);
  if (!existed) fs::remove(path, ec);
}

// An output directory of socket directories: created now, writable, and no
// socket directory a plain file.
void CheckOutputDir(const std::string& option, const std::string& dir, const std::vector<int>& sockets) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) throw UsageError(option + " '" + dir + "' is not a directory");
  if (access(dir.c_str(), W_OK) != 0) throw UsageError("cannot write '" + dir + "' (" + option + ")");
  for (int skt : sockets) {
    const fs::path sdir = fs::path(dir) / ("skt" + std::to_string(skt));
    // A socket directory that does not exist yet is accepted.
    if (fs::exists(sdir, ec) && !fs::is_directory(sdir, ec))
      throw UsageError("socket directory '" + sdir.string() + "' is not a directory");
  }
}

// Before the chips are touched: no output is an input, and every output can
// be written.
void CheckOutputs(const Options& o) {
  std::vector<std::pair<std::string, std::string>> inputs;  // what, path
  if (!o.image.empty()) inputs.emplace_back("the image", o.image);
  for (const auto& f : o.featureFiles) inputs.emplace_back("the features file", f);
  // --read-out counts only when read is among the operations; otherwise its entry below is null
  // and the loop passes over it.
  const bool reads = std::count(o.ops.begin(), o.ops.end(), Op::Read) != 0;
  const std::pair<const char*, const std::string*> outputs[] = {{"--read-out", reads ? &o.readOut : nullptr},
                                                                {"--report", &o.report},
                                                                {"--log", &o.log},
                                                                {"--dump", &o.dump},
                                                                {"--devices", &o.devices}};
  // These comparisons finish before the first check that can create a file or directory, so an
  // output that names an input is refused with nothing changed.
  for (const auto& [option, path] : outputs) {
    if (path == nullptr || path->empty()) continue;
    for (const auto& [what, input] : inputs)
      if (SamePath(*path, input)) throw UsageError(std::string(option) + " '" + *path + "' is " + what);
  }
  if (reads) CheckOutputFile("--read-out", o.readOut);
  if (!o.report.empty()) CheckOutputFile("--report", o.report);
  if (!o.log.empty()) CheckOutputFile("--log", o.log);
  if (!o.dump.empty()) CheckOutputDir("--dump", o.dump, o.sockets);
  if (!o.devices.empty()) CheckOutputDir("--devices", o.devices, o.sockets);
}

std::string Quoted(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "\"" : ", \"") + n + "\"";
  return out;
}

}  // namespace

int Main(int argc, const char* const* argv) {
  try {
    auto parsed = ParseOptions(argc, argv);
    if (!parsed) return kExitOk;
    // A copy that can be changed, since ApplyDemo takes it to set up the demo.
    Options o = *parsed;
    if (o.listSchemes) {
      for (const auto& [id, name] : RegisteredSchemes()) std::cout << id << "\t" << name << "\n";
      return kExitOk;
    }
    const Geometry geo = DeviceGeometry();

    ImageFile image;
    if (o.demo) {
      ApplyDemo(o);
      image.Assign(DemoImage(geo), geo);
    } else if (!o.image.empty()) {
      image.Open(o.image, geo);
    }
    CheckFaults(o, sim::NandGeometry::Default());
    if (o.readSkt && std::find(o.sockets.begin(), o.sockets.end(), *o.readSkt) == o.sockets.end())
      throw UsageError("--read-skt " + std::to_string(*o.readSkt) + " is not a populated socket");
    if (o.stopAt && *o.stopAt >= geo.blocks)
      throw UsageError("--stop-at " + std::to_string(*o.stopAt) + " is beyond the device (blocks 0 to " +
                       std::to_string(geo.blocks - 1) + ")");

    RunPlan plan;
    plan.options = &o;
    plan.image = &image;
    plan.schemeId = SchemeOf(o);
    // Both the summary and the JSON report make use of the placement; a quiet run without --report
    // needs neither.
    plan.wantPlacement = !o.quiet || !o.report.empty();
    if (o.range) {
      plan.first = o.range->first;
      plan.last = o.range->second;
      // Testing LAST is enough, because ParseRange has already refused a LAST below FIRST.
      if (plan.last >= geo.blocks)
        throw UsageError("--range ends beyond the device (blocks 0 to " + std::to_string(geo.blocks - 1) + ")");
    } else {
      plan.first = 0;
      // Open refuses an empty file, so Blocks() is at least 1 for it and the subtraction cannot
      // wrap. A 16-block image gives blocks 0 to 15; without an image the range is the whole
      // device.
      plan.last = image.IsOpen() ? image.Blocks() - 1 : geo.blocks - 1;
    }
    // Kept after the other option checks because it creates the --dump and --devices directories;
    // a usage error found earlier leaves none behind.
    CheckOutputs(o);

    Report report;
    int status;
    {
      // The inner scope destroys progress before the summary and error lines are printed.
      Progress progress(!o.quiet);
      status = RunSession(plan, progress, report);
    }

    // The log first, so that the report carries a failure to write it.
    try {
      if (!o.log.empty()) {
        std::string text;
        for (const auto& line : report.eventLog) text += line + "\n";
        WriteText(o.log, text);
      }
    } catch (const ToolError& e) {
      // The first failure is kept, so a log that cannot be written does not hide one from the
      // session.
      if (report.toolFailure.empty()) report.toolFailure = e.what();
    }
    std::string toolFailure = report.toolFailure;
    try {
      if (!o.report.empty()) WriteText(o.report, ReportJson(report));
    } catch (const ToolError& e) {
      // A report that could not be written cannot carry its own failure, so this one goes only to
      // the local copy printed below.
      if (toolFailure.empty()) toolFailure = e.what();
    }
    if (!o.quiet) std::cout << Summary(report);
    if (report.error) {
      const auto& e = *report.error;
      std::cerr << "nandhost: the module raised error " << e.code << " (" << e.file << " line " << e.line << ")"
                << (e.text.empty() ? "" : ": " + OneLine(e.text)) << "\n";
    } else if (status == kExitSocketsFailed) {
      std::cerr << "nandhost: failed sockets: " << FailedSockets(report) << "\n";
    }
    if (!report.unreadFeatures.empty())
      std::cerr << "nandhost: warning: the module never read feature" << (report.unreadFeatures.size() > 1 ? "s " : " ")
                << Quoted(report.unreadFeatures) << "\n";
    // Comes after the other messages so that they are still printed. A tool failure outranks the
    // session's status: even a run that returned 0 exits with kExitInternal.
    if (!toolFailure.empty()) {
      std::cerr << "nandhost: internal failure: " << toolFailure << "\n";
      return kExitInternal;
    }
    return status;
  } catch (const UsageError& e) {
    // This handler must stand before the one for std::exception, from which UsageError derives;
    // handlers are tried in order, and a usage error would otherwise exit as an internal failure.
    std::cerr << "nandhost: " << e.what() << "\n";
    return kExitUsage;
  } catch (const ImageCut& e) {
    std::cerr << "nandhost: " << e.what() << "\n";
    return kExitImageCut;
  } catch (const std::exception& e) {
    std::cerr << "nandhost: internal failure: " << e.what() << "\n";
    return kExitInternal;
  }
}

}  // namespace nandhost
