// A benchmark's figure against its goal.
//
// A benchmark calls ReportGoal with the figure it measured (the last call
// for a figure wins, so the repeated runs Google Benchmark makes while it
// sizes a loop leave the final one). When the program ends, every figure is
// printed as one tab-separated line on stdout:
//
//   GOAL <figure> <value> <unit> <comparison> <goal>
//
// where <comparison> is ">=" (the value must reach the goal) or "<=" (it
// must stay at or below it); a figure reported with ReportFigure has no
// goal and prints "-" for both. scripts/bench collects these lines into
// its table of figures, goals and verdicts.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace benchgoal {

struct Figure {
  double value = 0;
  std::string unit;
  double goal = 0;
  bool atLeast = true;  // true: value >= goal meets it; false: value <= goal
  bool hasGoal = true;
};

class Figures {
 public:
  static Figures& Instance() {
    static Figures figures;
    return figures;
  }
  void Set(const std::string& name, const Figure& f) { figures_[name] = f; }
  ~Figures() {
    for (const auto& [name, f] : figures_) {
      if (!f.hasGoal) {
        std::printf("GOAL\t%s\t%.6g\t%s\t-\t-\n", name.c_str(), f.value, f.unit.c_str());
        continue;
      }
      std::printf("GOAL\t%s\t%.6g\t%s\t%s\t%.6g\n", name.c_str(), f.value, f.unit.c_str(),
                  f.atLeast ? ">=" : "<=", f.goal);
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, Figure> figures_;
};

// Records `value` (in `unit`) for `figure`, to be held against `goal`:
// reached when value >= goal if atLeast, else when value <= goal.
inline void ReportGoal(const std::string& figure, double value, const std::string& unit,
                       double goal, bool atLeast) {
  Figures::Instance().Set(figure, Figure{value, unit, goal, atLeast, true});
}

// Records `value` (in `unit`) for `figure`, a figure shown without a goal.
inline void ReportFigure(const std::string& figure, double value, const std::string& unit) {
  Figures::Instance().Set(figure, Figure{value, unit, 0, true, false});
}

}  // namespace benchgoal
