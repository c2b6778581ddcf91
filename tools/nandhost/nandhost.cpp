#include "nandhost.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "demo.h"
#include "faults.h"
#include "options.h"
#include "report.h"
#include "schemes.h"
#include "session.h"

namespace nandhost {

namespace {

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
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw UsageError("cannot write '" + path + "'");
}

std::string Summary(const Report& r) {
  std::string out = "scheme " + std::to_string(r.schemeId) + " (" + (r.schemeName.empty() ? "?" : r.schemeName) + ")\n";
  for (const auto& op : r.operations)
    out += op.op + ": " + (op.raised ? std::string("error raised") : std::to_string(op.result)) + "\n";
  return out + PlacementTable(r);
}

}  // namespace

int Main(int argc, const char* const* argv) {
  try {
    auto parsed = ParseOptions(argc, argv);
    if (!parsed) return 0;
    Options o = *parsed;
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

    RunPlan plan;
    plan.options = &o;
    plan.image = &image;
    plan.schemeId = SchemeOf(o);
    if (o.range) {
      plan.first = o.range->first;
      plan.last = o.range->second;
      if (plan.last >= geo.blocks)
        throw UsageError("--range ends beyond the device (blocks 0 to " + std::to_string(geo.blocks - 1) + ")");
    } else {
      plan.first = 0;
      plan.last = image.IsOpen() ? image.Blocks() - 1 : geo.blocks - 1;
    }

    Report report;
    int status;
    {
      Progress progress(!o.quiet);
      status = RunSession(plan, progress, report);
    }

    if (!o.report.empty()) WriteText(o.report, ReportJson(report));
    if (!o.log.empty()) {
      std::string text;
      for (const auto& line : report.eventLog) text += line + "\n";
      WriteText(o.log, text);
    }
    if (!o.quiet) std::cout << Summary(report);
    if (report.error) {
      const auto& e = *report.error;
      std::cerr << "nandhost: the module raised error " << e.code << " (" << e.file << " line " << e.line << ")"
                << (e.text.empty() ? "" : ": " + OneLine(e.text)) << "\n";
    }
    return status;
  } catch (const UsageError& e) {
    std::cerr << "nandhost: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "nandhost: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace nandhost
