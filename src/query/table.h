// Rows of cells, printed as an aligned table for people or as CSV (with a
// heading line of lower-case names) for scripts. Rows are not kept: a table
// whose columns are measured is made twice, once to measure and once to
// print, so that an answer of any length takes no memory; a table of fixed
// widths is printed as it comes.
#ifndef PHONEIDX_QUERY_TABLE_H
#define PHONEIDX_QUERY_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include "query/writer.h"

namespace phoneidx {

const size_t kMostColumns = 7;

// A number, ASCII text of the program's own, or bytes of the files.
struct Cell {
  enum Kind { kNumber, kText, kBytes } kind;
  uint64_t number;
  const uint8_t* bytes;
  size_t length;
};
inline Cell NumberCell(uint64_t value) { return Cell{Cell::kNumber, value, nullptr, 0}; }
Cell TextCell(const char* text);
inline Cell BytesCell(const uint8_t* bytes, size_t length) { return Cell{Cell::kBytes, 0, bytes, length}; }

class Table {
 public:
  // `right`: bit k set for a column aligned to the right.
  Table(Writer& out, Charset charset, bool csv, const char* const* headings, size_t columns, unsigned right);

  // The widths at least as wide as these (a cell wider pushes the rest of
  // its row on); the heading line is printed at once.
  void FixWidths(const size_t* widths);
  // Measuring first: rows are only measured until Print.
  void Measure();
  // The heading line, unless measuring found no row for an aligned table.
  void Print();

  void Row(const Cell* cells);
  // A blank line before the next row in the aligned form (between groups).
  void Break() { pending_break_ = true; }
  // Rows given since Measure or Print.
  uint64_t rows() const { return rows_; }
  bool measuring() const { return measuring_; }

 private:
  size_t Width(const Cell& cell);
  void Line(const Cell* cells);
  void CsvCell(const Cell& cell);

  Writer& out_;
  Charset charset_;
  bool csv_;
  const char* const* headings_;
  size_t columns_;
  unsigned right_;
  size_t width_[kMostColumns];
  bool measuring_ = false;
  bool pending_break_ = false;
  uint64_t rows_ = 0;
};

}  // namespace phoneidx

#endif
