/*
 * Parses the text run table into rows, one line at a time: a line that is neither blank nor a
 * comment is cut at '|', its fields are trimmed, the numeric ones converted and the word lists
 * split with SplitQuoted. Parsing stops with an exception at the first malformed line, so a caller
 * gets either the whole table or nothing.
 */
#include "tests/support/scheme_run_table.h"

#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

uint32_t Number(const std::string& text, int line) {
  // The digit check comes first because stoul would accept a sign or leading blanks and stop
  // quietly at trailing text.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error("scheme run table line " + std::to_string(line) + ": not a number: " + text);
  return static_cast<uint32_t>(std::stoul(text));
}

}  // namespace

std::vector<std::string> SplitQuoted(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : text) {
    // A quote also marks a word as begun, so "" yields an empty word, and log="a b" yields the
    // single word log=a b.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::vector<SchemeRunRow> LoadSchemeRuns(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string src = path.substr(0, path.rfind("/tests/nandhost/"));
  std::vector<SchemeRunRow> rows;
  std::map<uint32_t, uint32_t> seen;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (Trim(text).empty() || Trim(text)[0] == '#') continue;
    std::vector<std::string> fields;
    size_t start = 0;
    // The cut is made before quotes are looked at, so a '|' inside a quoted word still ends the
    // field.
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
      fields.push_back(Trim(text.substr(start, bar - start)));
    fields.push_back(Trim(text.substr(start)));
    if (fields.size() != 4)
      throw std::runtime_error("scheme run table line " + std::to_string(line) + ": not four fields");
    SchemeRunRow row;
    row.line = line;
    row.id = Number(fields[0], line);
    // Without a colon, substr takes the whole field and the seed keeps its default; 16:3 gives 16
    // blocks and seed 3.
    const size_t colon = fields[1].find(':');
    row.imageBlocks = Number(fields[1].substr(0, colon), line);
    if (colon != std::string::npos) row.seed = Number(fields[1].substr(colon + 1), line);
    for (std::string arg : SplitQuoted(fields[2])) {
      for (size_t at; (at = arg.find("{src}")) != std::string::npos;) arg.replace(at, 5, src);
      row.args.push_back(arg);
    }
    row.expected = SplitQuoted(fields[3]);
    // A new key starts at 0, so an ID's first row gets 1, wherever its rows stand in the table.
    row.index = ++seen[row.id];
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testsupport
