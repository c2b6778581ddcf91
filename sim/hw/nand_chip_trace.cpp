// What the simulated NAND chip lets a test observe of the protocol: the
// warnings it raises on misuse and its bus trace.
#include "sim/hw/nand_chip.h"

#include <algorithm>
#include <cstdio>

namespace sim {

// Records protocol misuse and bus events and renders both as text. Warn counts each warning but
// keeps details of the first ones only, while TraceRecord overwrites the oldest event in a ring
// that Trace unrolls into time order. Entries of both carry the chip clock. EnableTrace must size
// the ring before anything is recorded, which the inline TraceEvent ensures by testing the
// capacity.
const char* NandWarningName(NandWarning warning) {
  switch (warning) {
    case NandWarning::kDataWithoutProgram: return "data without program command";
    case NandWarning::kWrongAddressCycles: return "wrong number of address cycles";
    case NandWarning::kRowBeyondChip: return "row beyond the chip";
    case NandWarning::kColumnBeyondPage: return "column beyond the page";
    case NandWarning::kCycleWhileUnpowered: return "cycle while unpowered";
    case NandWarning::kCycleWhileDeselected: return "cycle while deselected";
    case NandWarning::kResetWhileBusy: return "reset while busy";
    case NandWarning::kCycleWhileBusy: return "cycle while busy";
    case NandWarning::kUnknownCommand: return "unknown command";
    case NandWarning::kAddressWithoutCommand: return "address without command";
    case NandWarning::kConfirmWithoutSetup: return "confirm without set-up";
    case NandWarning::kReadWithoutConfirm: return "read without confirm";
    case NandWarning::kCount: break;
  }
  return "?";
}

void NandChip::Warn(NandWarning kind, uint32_t detail) {
  ++warning_counts_[static_cast<size_t>(kind)];
  // The 65th warning raises its count but leaves no entry.
  if (warnings_.size() < kMaxWarningEntries) warnings_.push_back({kind, clock_, detail});
}

uint32_t NandChip::WarningCount(NandWarning kind) const {
  return warning_counts_[static_cast<size_t>(kind)];
}

uint32_t NandChip::WarningTotal() const {
  uint32_t total = 0;
  for (uint32_t c : warning_counts_) total += c;
  return total;
}

std::string NandChip::WarningsText() const {
  std::string text;
  // The longest line is 71 characters: a 20-digit tick, a 30-character name and 8 hex digits. A
  // longer name must still fit, or snprintf cuts the line and its newline.
  char line[96];
  for (const NandWarningEntry& w : warnings_) {
    std::snprintf(line, sizeof line, "tick %llu: %s (0x%X)\n",
                  static_cast<unsigned long long>(w.tick), NandWarningName(w.kind),
                  static_cast<unsigned>(w.detail));
    text += line;
  }
  // True only once entries were dropped. The figure is the full total: 70 warnings give 64 lines,
  // then "... 70 warnings in all".
  if (WarningTotal() > warnings_.size()) {
    std::snprintf(line, sizeof line, "... %u warnings in all\n", static_cast<unsigned>(WarningTotal()));
    text += line;
  }
  return text;
}

void NandChip::ClearWarnings() {
  // Counts and entries are cleared together, since WarningsText compares them.
  std::fill(std::begin(warning_counts_), std::end(warning_counts_), 0u);
  warnings_.clear();
}

// ---- Bus trace

void NandChip::EnableTrace(size_t capacity) {
  trace_capacity_ = capacity;
  // Short-path cycles record nothing, so their bounds must be recomputed after the capacity
  // changes.
  Refresh();
  trace_.assign(capacity, NandTraceEntry{});
  trace_next_ = 0;
  trace_wrapped_ = false;
}

// Rewinding the indices is enough: Trace reads no slot at or past trace_next_ until the ring wraps
// again. The capacity stays, so tracing goes on.
void NandChip::ClearTrace() {
  trace_next_ = 0;
  trace_wrapped_ = false;
}

void NandChip::TraceRecord(NandTraceKind kind, bool ignored, uint16_t value) {
  trace_[trace_next_] = NandTraceEntry{clock_, kind, ignored, value};
  // With capacity 4, the fourth event wraps the index to 0; after the sixth it is 2, and Trace
  // returns slots 2, 3, 0, 1.
  if (++trace_next_ == trace_capacity_) {
    trace_next_ = 0;
    trace_wrapped_ = true;
  }
}

std::vector<NandTraceEntry> NandChip::Trace() const {
  std::vector<NandTraceEntry> out;
  if (trace_wrapped_) {
    // Once wrapped, trace_next_ is the next slot to overwrite and so holds the oldest event.
    out.insert(out.end(), trace_.begin() + static_cast<std::ptrdiff_t>(trace_next_), trace_.end());
  }
  out.insert(out.end(), trace_.begin(), trace_.begin() + static_cast<std::ptrdiff_t>(trace_next_));
  return out;
}

std::string NandChip::TraceText() const {
  // Indexed by NandTraceKind, so the order must match the enum.
  static const char* const kKinds[] = {"CMD", "ADDR", "WR", "RD", "CE-high", "CE-low", "power-on",
                                       "power-off"};
  std::string text;
  char line[64];
  for (const NandTraceEntry& e : Trace()) {
    std::snprintf(line, sizeof line, "%llu %s 0x%04X%s\n", static_cast<unsigned long long>(e.tick),
                  kKinds[static_cast<size_t>(e.kind)], static_cast<unsigned>(e.value),
                  e.ignored ? " (ignored)" : "");
    text += line;
  }
  return text;
}

}  // namespace sim
