/*
 * Writes rows either as CSV or as text columns padded to a common width. For text the rows are
 * sent twice: after Measure, Row only widens the columns, and after Print, which writes the
 * heading, Row writes them. FixWidths takes the place of the first pass when the widths are known.
 */
#include "query/table.h"

namespace phoneidx {

Cell TextCell(const char* text) {
  return Cell{Cell::kText, 0, reinterpret_cast<const uint8_t*>(text), TextLength(text)};
}

// Bit k of `right` sets column k to the right: 5 means columns 0 and 2. There may be no more than
// kMostColumns columns, and the headings must outlive the table.
Table::Table(Writer& out, Charset charset, bool csv, const char* const* headings, size_t columns, unsigned right)
    : out_(out), charset_(charset), csv_(csv), headings_(headings), columns_(columns), right_(right) {
  for (size_t k = 0; k < columns_; ++k) width_[k] = TextLength(headings_[k]);
}

size_t Table::Width(const Cell& cell) {
  switch (cell.kind) {
    case Cell::kNumber: return DecimalWidth(cell.number);
    case Cell::kText: return cell.length;
    default: return out_.shown().Show(cell.bytes, cell.length, charset_, nullptr);
  }
}

void Table::FixWidths(const size_t* widths) {
  for (size_t k = 0; k < columns_; ++k)
    if (widths[k] > width_[k]) width_[k] = widths[k];
  Print();
}

// CSV needs no widths, so no measuring starts there and a Row sent before Print is written at
// once.
void Table::Measure() {
  measuring_ = !csv_;
  rows_ = 0;
}

void Table::Print() {
  // A measuring pass without rows prints nothing, not even the heading.
  const bool none = measuring_ && rows_ == 0;
  measuring_ = false;
  rows_ = 0;
  pending_break_ = false;
  if (none) return;
  Cell heading[kMostColumns];
  char lower[kMostColumns][16];
  for (size_t k = 0; k < columns_; ++k) {
    size_t n = 0;
    for (; headings_[k][n] && n < sizeof lower[k] - 1; ++n) {
      const char c = headings_[k][n];
      // For CSV, "Last Call" becomes "last_call". In either form a heading is cut at 15
      // characters.
      lower[k][n] = !csv_ ? c : c == ' ' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
    }
    lower[k][n] = '\0';
    heading[k] = TextCell(lower[k]);
  }
  Line(heading);
}

void Table::Row(const Cell* cells) {
  if (measuring_) {
    for (size_t k = 0; k < columns_; ++k) {
      const size_t width = Width(cells[k]);
      if (width > width_[k]) width_[k] = width;
    }
    ++rows_;
    return;
  }
  // The break waits for a next row, so no blank line follows the last one.
  if (pending_break_ && !csv_ && rows_ > 0) out_.EndLine();
  pending_break_ = false;
  ++rows_;
  Line(cells);
}

// Quoted when it holds a comma or a quote or begins or ends with a blank;
// those bytes are shown as themselves in every charset.
void Table::CsvCell(const Cell& cell) {
  if (cell.kind == Cell::kNumber) {
    out_.Decimal(cell.number);
    return;
  }
  const uint8_t* b = cell.bytes;
  const size_t n = cell.length;
  bool quote = n > 0 && (b[0] == ' ' || b[n - 1] == ' ');
  for (size_t k = 0; k < n && !quote; ++k) quote = b[k] == ',' || b[k] == '"';
  if (quote) out_.Put('"');
  size_t from = 0;
  // Runs one step past the end to write what follows the last quote. The cell a"b goes out as
  // "a""b".
  for (size_t k = 0; k <= n; ++k) {
    if (k < n && b[k] != '"') continue;
    if (cell.kind == Cell::kText) out_.Write(reinterpret_cast<const char*>(b + from), k - from);
    else out_.Shown(b + from, k - from, charset_);
    if (k < n) out_.Text("\"\"");
    from = k + 1;
  }
  if (quote) out_.Put('"');
}

void Table::Line(const Cell* cells) {
  for (size_t k = 0; k < columns_; ++k) {
    const Cell& cell = cells[k];
    if (csv_) {
      if (k) out_.Put(',');
      CsvCell(cell);
      continue;
    }
    if (k) out_.Blanks(2);
    const size_t width = Width(cell);
    // A cell wider than its column gets no padding; the unsigned difference would wrap.
    const size_t pad = width < width_[k] ? width_[k] - width : 0;
    const bool right = (right_ >> k) & 1;
    if (right) out_.Blanks(pad);
    if (cell.kind == Cell::kNumber) out_.Decimal(cell.number);
    else if (cell.kind == Cell::kText) out_.Write(reinterpret_cast<const char*>(cell.bytes), cell.length);
    else out_.Shown(cell.bytes, cell.length, charset_);
    if (!right) out_.Blanks(pad);
  }
  out_.EndLine();
}

}  // namespace phoneidx
