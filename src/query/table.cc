#include "query/table.h"

#include "display/escape.h"
#include "display/utf8.h"

#include <stdio.h>

#include <algorithm>
#include <cctype>

namespace phoneidx {

std::string Hex8(unsigned long value) {
  char text[9];
  snprintf(text, sizeof text, "%08lX", value & 0xFFFFFFFFul);
  return text;
}

Table::Table(std::vector<std::string> headings, std::vector<bool> right_aligned)
    : headings_(std::move(headings)), right_(std::move(right_aligned)) {
  right_.resize(headings_.size(), false);
}

void Table::Add(std::vector<std::string> cells) {
  for (std::string& cell : cells) cell = Printable(cell);
  cells.resize(headings_.size());
  rows_.push_back(Row{std::move(cells), pending_break_ && !rows_.empty()});
  pending_break_ = false;
}

void Table::Break() { pending_break_ = true; }

namespace {

// Columns on a UTF-8 terminal; other bytes take one column each.
size_t Width(const std::string& text) {
  return DisplayWidth(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos && text.find(' ') != 0 &&
      (text.empty() || text.back() != ' '))
    return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

void Table::Print(std::ostream& out, bool csv) const {
  if (csv) {
    auto line = [&](const std::vector<std::string>& cells) {
      for (size_t k = 0; k < cells.size(); ++k) out << (k ? "," : "") << CsvField(cells[k]);
      out << '\n';
    };
    std::vector<std::string> names;
    for (const std::string& h : headings_) {
      std::string name = h;
      std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c == ' ' ? '_' : static_cast<char>(tolower(c)); });
      names.push_back(name);
    }
    line(names);
    for (const Row& row : rows_) line(row.cells);
    return;
  }
  std::vector<size_t> width(headings_.size());
  for (size_t k = 0; k < headings_.size(); ++k) width[k] = Width(headings_[k]);
  for (const Row& row : rows_)
    for (size_t k = 0; k < row.cells.size(); ++k) width[k] = std::max(width[k], Width(row.cells[k]));
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (size_t k = 0; k < cells.size(); ++k) {
      std::string pad(width[k] - Width(cells[k]), ' ');
      if (k) text += "  ";
      text += right_[k] ? pad + cells[k] : cells[k] + pad;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  };
  line(headings_);
  for (const Row& row : rows_) {
    if (row.break_before) out << '\n';
    line(row.cells);
  }
}

}  // namespace phoneidx
