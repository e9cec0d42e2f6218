// Rows of text cells, printed as an aligned table for people or as CSV for
// scripts. Rows are not kept: the rows are made twice for a table, once to
// measure the columns and once to print them, so that an answer of any
// length takes no memory. Cells must already be shown safely (see
// display/charset.h).
#ifndef PHONEIDX_QUERY_TABLE_H
#define PHONEIDX_QUERY_TABLE_H

#include <stdint.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "query/bbs_reader.h"

namespace phoneidx {

class Table {
 public:
  Table(std::vector<std::string> headings, std::vector<bool> right_aligned, bool csv);

  // Calls `rows` (which calls Row and Break) once to count and measure and,
  // when there is any row or in CSV, once more to print them under the
  // headings. A failure of `rows` ends it.
  LoadError Print(std::ostream& out, const std::function<LoadError(Table&)>& rows);
  size_t rows() const { return rows_; }

  void Row(const std::vector<std::string>& cells);
  // A blank line before the next row in the aligned form (between groups).
  void Break() { pending_break_ = true; }

 private:
  void Line(const std::vector<std::string>& cells);

  std::vector<std::string> headings_;
  std::vector<bool> right_;
  bool csv_;
  std::vector<size_t> width_;
  std::ostream* out_ = nullptr;  // null while measuring
  size_t rows_ = 0;
  bool pending_break_ = false;
};

std::string Hex8(uint32_t value);

}  // namespace phoneidx

#endif
