#include "query/table.h"

#include <algorithm>

#include "display/charset.h"

namespace phoneidx {

std::string Hex8(uint32_t value) {
  const char kHex[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int k = 7; k >= 0; --k, value >>= 4) text[static_cast<size_t>(k)] = kHex[value & 0xF];
  return text;
}

Table::Table(std::vector<std::string> headings, std::vector<bool> right_aligned, bool csv)
    : headings_(std::move(headings)), right_(std::move(right_aligned)), csv_(csv) {
  right_.resize(headings_.size(), false);
  for (const std::string& h : headings_) width_.push_back(Columns(h));
}

namespace {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos && text.find(' ') != 0 && (text.empty() || text.back() != ' '))
    return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

void Table::Line(const std::vector<std::string>& cells) {
  std::string text;
  for (size_t k = 0; k < headings_.size(); ++k) {
    const std::string cell = k < cells.size() ? cells[k] : std::string();
    if (csv_) {
      text += (k ? "," : "") + CsvField(cell);
      continue;
    }
    std::string pad(width_[k] - std::min(width_[k], Columns(cell)), ' ');
    if (k) text += "  ";
    text += right_[k] ? pad + cell : cell + pad;
  }
  while (!csv_ && !text.empty() && text.back() == ' ') text.pop_back();
  *out_ << text << '\n';
}

void Table::Row(const std::vector<std::string>& cells) {
  if (out_ == nullptr) {
    for (size_t k = 0; k < cells.size() && k < width_.size(); ++k) width_[k] = std::max(width_[k], Columns(cells[k]));
    ++rows_;
    return;
  }
  if (pending_break_ && !csv_ && rows_ > 0) *out_ << '\n';
  pending_break_ = false;
  ++rows_;
  Line(cells);
}

LoadError Table::Print(std::ostream& out, const std::function<LoadError(Table&)>& rows) {
  rows_ = 0;
  pending_break_ = false;
  if (!csv_) {
    out_ = nullptr;
    LoadError error = rows(*this);
    if (error.failed || rows_ == 0) return error;
  }
  out_ = &out;
  rows_ = 0;
  pending_break_ = false;
  if (csv_) {
    std::vector<std::string> names;
    for (std::string name : headings_) {
      for (char& c : name) c = c == ' ' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
      names.push_back(name);
    }
    Line(names);
  } else {
    Line(headings_);
  }
  LoadError error = rows(*this);
  out_ = nullptr;
  return error;
}

}  // namespace phoneidx
