// Rows of text cells, printed as an aligned table for people or as CSV for
// scripts. Control bytes from the BBS's files are shown as \xNN in both, so
// that a damaged name cannot drive the sysop's terminal.
#ifndef PHONEIDX_QUERY_TABLE_H
#define PHONEIDX_QUERY_TABLE_H

#include <ostream>
#include <string>
#include <vector>

namespace phoneidx {

class Table {
 public:
  explicit Table(std::vector<std::string> headings, std::vector<bool> right_aligned = {});
  void Add(std::vector<std::string> cells);
  // A blank line before the next row in the aligned form (between groups).
  void Break();
  bool empty() const { return rows_.empty(); }
  void Print(std::ostream& out, bool csv) const;

 private:
  struct Row {
    std::vector<std::string> cells;
    bool break_before;
  };
  std::vector<std::string> headings_;
  std::vector<bool> right_;
  std::vector<Row> rows_;
  bool pending_break_ = false;
};

std::string Hex8(unsigned long value);

}  // namespace phoneidx

#endif
