// The tables of error numbers, locations and exit statuses in every document
// a sysop reads (the manual page, PHONEIDX.DOC as built, and the README's
// short one) are the program's own: none may miss a row or keep a stale one.
#include <errno.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "hosts/posix/errno_table.h"
#include "index_run/dialogue.h"

namespace phoneidx {
namespace {

enum class Format { kMarkdown, kMan, kDos };

// A file that cannot be opened fails the test but does not stop it; the caller then gets an empty
// list.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // getline drops only the '\n'. In a file with DOS line ends the '\r' left behind would keep
    // headings and empty lines from matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  // A string of blanks only gives npos for b, and substr(npos) would throw.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// roff's fonts and escapes taken off a tag.
std::string RoffText(std::string s) {
  for (const std::string escape : {"\\fB", "\\fI", "\\fR", "\\%", "\\&"}) {
    for (size_t at; (at = s.find(escape)) != std::string::npos;) s.erase(at, escape.size());
  }
  for (size_t at; (at = s.find("\\-")) != std::string::npos;) s.erase(at, 1);
  return s;
}

bool IsHeading(const std::vector<std::string>& lines, size_t k, Format format, const std::string& heading) {
  const std::string& line = lines[k];
  switch (format) {
    case Format::kMarkdown:
      return line == "## " + heading || line == "### " + heading;
    case Format::kMan:
      return line == ".SH " + heading || line == ".SH \"" + heading + "\"" || line == ".SS \"" + heading + "\"";
    case Format::kDos:
      // A DOS heading is known by its underline, which must be exactly as long as the heading.
      return line == heading && k + 1 < lines.size() && lines[k + 1] == std::string(heading.size(), '-');
  }
  return false;
}

// The first column of the first table under `heading`; empty when there is
// no such heading.
std::vector<std::string> TableTags(const std::string& path, Format format, const std::string& heading) {
  const std::vector<std::string> lines = Lines(path);
  size_t k = 0;
  while (k < lines.size() && !IsHeading(lines, k, format, heading)) ++k;
  std::vector<std::string> tags;
  bool in_table = false;
  // Starts on the line after the heading. Without a heading k is already lines.size(), so the loop
  // never runs and the list stays empty.
  for (++k; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (format == Format::kMarkdown) {
      if (line.rfind("#", 0) == 0) break;
      const bool row = line.rfind("| ", 0) == 0;
      if (in_table && !row) break;
      if (row && !in_table) {
        in_table = true;
        // Together with the loop's own ++k this lands on the first row of data.
        ++k;  // the header and the rule under it
        continue;
      }
      // For "| 2 | text |" the search from 1 finds " |" at 3, substr(1, 2) is " 2", and Trim
      // leaves "2".
      if (row) tags.push_back(Trim(line.substr(1, line.find(" |", 1) - 1)));
    } else if (format == Format::kMan) {
      if (line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0) break;
      if (line.rfind(".TP", 0) == 0) {
        in_table = true;
        // The tag line is not skipped and comes round as the next line, so a tag that began with a
        // macro such as .B would end the table. Tags must carry their fonts as inline escapes.
        if (k + 1 < lines.size()) tags.push_back(RoffText(lines[k + 1]));
      } else if (in_table && line[0] == '.') {
        break;
      }
    } else {
      if (k + 1 < lines.size() && !lines[k + 1].empty() && lines[k + 1].find_first_not_of('-') == std::string::npos)
        break;  // the next heading
      // Exactly two blanks of indent make a row; a line indented deeper adds no tag and does not
      // end the table.
      const bool row = line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ';
      if (in_table && line.empty()) break;
      if (row) {
        in_table = true;
        // The tag ends at the next pair of blanks, so single blanks inside it survive: "  5 to 9
        // text" gives "5 to 9". With no such pair it runs to the end of the line.
        tags.push_back(line.substr(2, line.find("  ", 2) - 2));
      }
    }
  }
  return tags;
}

std::set<std::string> AsSet(const std::vector<std::string>& tags) { return std::set<std::string>(tags.begin(), tags.end()); }

std::set<std::string> CodeErrorNumbers() {
  std::set<std::string> numbers;
  for (int k = 0; k < kErrorNameCount; ++k) numbers.insert(std::to_string(kErrorNames[k].error));
  return numbers;
}

std::set<std::string> CodeLocations() {
  std::set<std::string> locations;
  // Counts through Step by number, so its values must run from 0 to kStepCount - 1 without a gap.
  for (int k = 0; k < kStepCount; ++k) {
    // All nine places are taken as text, with no terminating NUL counted on.
    char at[9];
    FormatLocation(static_cast<Step>(k), at);
    locations.insert(std::string(at, 9));
  }
  return locations;
}

std::set<std::string> CodeExitStatuses() {
  int lowest = kErrorNames[0].error, highest = kErrorNames[0].error;
  for (int k = 0; k < kErrorNameCount; ++k) {
    lowest = std::min(lowest, kErrorNames[k].error);
    highest = std::max(highest, kErrorNames[k].error);
  }
  // The documents give all failures one row, a range from the lowest to the highest number;
  // numbers inside it need not all be in use.
  return {"0", std::to_string(lowest) + " to " + std::to_string(highest), std::to_string(kBreakStatus)};
}

// Every number the POSIX host and the core can report has its row in the
// code's table, so that the documents checked against it miss none.
TEST(ErrorTable, HoldsEveryNumberARunReports) {
  const std::set<std::string> table = CodeErrorNumbers();
  EXPECT_EQ(table.size(), static_cast<size_t>(kErrorNameCount)) << "a number twice";
  const FileOp kOps[] = {FileOp::kOpen, FileOp::kCreate, FileOp::kSeek, FileOp::kRead, FileOp::kWrite, FileOp::kClose};
  // Goes far beyond the errno values that have names, so an unknown one must also map to a number
  // in the table.
  for (int error = 1; error < 4096; ++error)
    for (FileOp op : kOps)
      for (bool dir_exists : {false, true}) {
        const DosError dos = DosErrorFromErrno(error, op, dir_exists);
        EXPECT_EQ(table.count(std::to_string(dos)), 1u) << strerror(error) << " gives " << dos;
      }
  for (DosError core : {kInvalidData, kShortRead, kShortWrite}) EXPECT_EQ(table.count(std::to_string(core)), 1u) << core;
  for (int k = 0; k < kErrorNameCount; ++k) EXPECT_STREQ(DosErrorText(kErrorNames[k].error), kErrorNames[k].text);
}

struct Document {
  const char* path;
  Format format;
  const char* errors;     // the headings of its tables; "" when it has none
  const char* locations;
  const char* exits;
};

const Document kDocuments[] = {
    {PHONEIDX_MANUAL_PAGE, Format::kMan, "Error numbers", "Locations", "EXIT STATUS"},
    {PHONEIDX_DOS_DOC, Format::kDos, "ERROR NUMBERS", "STEPS", "EXIT STATUS"},
    {PHONEIDX_SOURCE_DIR "/README.md", Format::kMarkdown, "", "", "Exit status"},
};

TEST(Manual, TablesAreTheProgramsOwn) {
  for (const Document& doc : kDocuments) {
    SCOPED_TRACE(doc.path);
    const struct {
      const char* heading;
      std::set<std::string> code;
    } tables[] = {
        {doc.errors, CodeErrorNumbers()},
        {doc.locations, CodeLocations()},
        {doc.exits, CodeExitStatuses()},
    };
    for (const auto& table : tables) {
      if (*table.heading == '\0') continue;
      SCOPED_TRACE(table.heading);
      const std::vector<std::string> tags = TableTags(doc.path, doc.format, table.heading);
      // A heading that is missing or renamed yields an empty set, which differs from the code's,
      // so the check cannot pass for want of a table.
      EXPECT_EQ(AsSet(tags), table.code);
      // A set hides repeats: tags 2, 2, 3 would equal {2, 3}, and only the count tells them apart.
      EXPECT_EQ(tags.size(), table.code.size()) << "a row twice";
    }
  }
}

}  // namespace
}  // namespace phoneidx
