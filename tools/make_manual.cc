// Makes the manual pages and PHONEIDX.DOC from the one source, doc/manual.md.
//   make_manual SOURCE VERSION DATE MAN_DATE OUTPUT...
// Each OUTPUT's file name is a document of the source: NAME.1 becomes a
// manual page, NAME.DOC the DOS text (ASCII, CR LF, at most 79 columns).
//
// The source is a small part of Markdown, so that it reads as a manual on its
// own too:
//   <!-- in: phoneidx.1 PHONEIDX.DOC -->   what follows goes to these documents
//   ## SECTION, ### Subsection              headings
//   a paragraph, `code`, *emphasis*, \X     text (\X: the character X itself)
//   - item, 1. item                         lists (one line or more each)
//   | tag | text |                          two-column tables (header, rule, rows)
//   four blanks, then anything              text shown as it stands
// Anything else (a link, a third column, a character with no ASCII form)
// stops the build with the line's number, rather than be shown wrongly.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const size_t kDocWidth = 79;
const size_t kDocFill = 76;  // paragraphs are filled a little short of the edge

struct Failed {
  std::string what;
};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw Failed{"line " + std::to_string(line) + ": " + what};
}

// The few characters beyond ASCII the manual uses: as roff names them, and
// as plain ASCII.
struct Special {
  const char* utf8;
  const char* roff;
  const char* ascii;
};
const Special kSpecials[] = {
    {"\xC3\xA9", "\\('e", "e"},  {"\xC3\x89", "\\('E", "E"},  {"\xC3\xBC", "\\(:u", "u"},
    {"\xC3\x87", "\\(,C", "C"},  {"\xC3\x97", "\\(mu", "x"},  {"\xE2\x82\xAC", "\\[Eu]", "EUR"},
    {"\xE2\x80\x93", "\\(en", "-"}, {"\xE2\x88\x92", "\\-", "-"},
};

enum class Kind { kHeading, kSubheading, kParagraph, kBullet, kNumbered, kRow, kVerbatim };

struct Block {
  Kind kind;
  std::string text;  // the heading, the paragraph or item joined by blanks, a verbatim line
  std::string tag;   // a table row's first column; a numbered item's number
  int line;
};

struct Document {
  std::string name;
  std::vector<Block> blocks;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// A table row's two cells; "\|" is a bar inside a cell.
bool SplitRow(const std::string& line, std::string* tag, std::string* text, int number) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t k = 1; k < line.size(); ++k) {
    if (line[k] == '\\' && k + 1 < line.size() && line[k + 1] == '|') {
      cell += "\\|";
      ++k;
    } else if (line[k] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += line[k];
    }
  }
  if (!Trim(cell).empty()) Fail(number, "a table row ends in '|'");
  if (cells.size() != 2) Fail(number, "a table has two columns");
  *tag = cells[0];
  *text = cells[1];
  return cells[0].find_first_not_of("-: ") != std::string::npos;  // false: the rule under the header
}

std::vector<Document> Parse(std::istream& in, const std::vector<std::string>& wanted) {
  std::vector<Document> documents;
  for (const std::string& name : wanted) documents.push_back(Document{name, {}});
  std::vector<bool> active(documents.size(), false);
  auto add = [&](const Block& block) {
    for (size_t d = 0; d < documents.size(); ++d)
      if (active[d]) documents[d].blocks.push_back(block);
  };
  std::string line;
  int number = 0;
  Block open{Kind::kParagraph, "", "", 0};
  bool in_open = false, last_verbatim = false, blank_after_verbatim = false;
  enum class Table { kNone, kHeader, kRows } table = Table::kNone;
  auto close = [&] {
    if (in_open) add(open);
    in_open = false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] != '|') {
      if (table == Table::kHeader) Fail(number, "a table's header is followed by its rule");
      table = Table::kNone;  // a table ends at the first line that is not a row
    }
    if (StartsWith(line, "<!--")) {
      close();
      const std::string body = Trim(line.substr(4, line.size() >= 7 ? line.size() - 7 : 0));
      if (!StartsWith(line, "<!-- in:") || line.size() < 7 || line.compare(line.size() - 3, 3, "-->") != 0)
        Fail(number, "the only comment is <!-- in: DOCUMENT... -->");
      const std::vector<std::string> names = Words(body.substr(3));
      for (size_t d = 0; d < documents.size(); ++d) {
        active[d] = false;
        for (const std::string& n : names) active[d] = active[d] || n == documents[d].name;
      }
      continue;
    }
    if (StartsWith(line, "    ") && !in_open && table == Table::kNone) {
      // A blank line between verbatim lines belongs to them.
      if (blank_after_verbatim) add(Block{Kind::kVerbatim, "", "", number - 1});
      add(Block{Kind::kVerbatim, line.substr(4), "", number});
      last_verbatim = true;
      blank_after_verbatim = false;
      continue;
    }
    const std::string text = Trim(line);
    if (text.empty()) {
      close();
      blank_after_verbatim = last_verbatim;
      continue;
    }
    last_verbatim = blank_after_verbatim = false;
    if (StartsWith(text, "#")) {
      close();
      if (StartsWith(text, "### ")) add(Block{Kind::kSubheading, text.substr(4), "", number});
      else if (StartsWith(text, "## ")) add(Block{Kind::kHeading, text.substr(3), "", number});
      else if (!StartsWith(text, "# ")) Fail(number, "headings are #, ## and ###");
      continue;  // "# Title" names the source itself
    }
    if (text[0] == '|') {
      close();
      std::string tag, cell;
      const bool row = SplitRow(text, &tag, &cell, number);
      if (table == Table::kNone) {
        if (!row) Fail(number, "a table starts with its header");
        table = Table::kHeader;  // the header names the columns for the source's readers only
      } else if (table == Table::kHeader) {
        if (row) Fail(number, "a table's header is followed by its rule");
        table = Table::kRows;
      } else {
        if (!row) Fail(number, "a table has one rule, under its header");
        add(Block{Kind::kRow, cell, tag, number});
      }
      continue;
    }
    size_t digits = text.find_first_not_of("0123456789");
    if (StartsWith(text, "- ")) {
      close();
      open = Block{Kind::kBullet, Trim(text.substr(2)), "", number};
      in_open = true;
    } else if (digits > 0 && digits != std::string::npos && StartsWith(text.substr(digits), ". ") &&
               (!in_open || open.kind == Kind::kNumbered || text.compare(0, digits, "1") == 0)) {
      // As in Markdown, only "1." starts a list inside a paragraph: a
      // sentence may well end in a number.
      close();
      open = Block{Kind::kNumbered, Trim(text.substr(digits + 2)), text.substr(0, digits + 1), number};
      in_open = true;
    } else if (in_open) {
      open.text += " " + text;
    } else {
      open = Block{Kind::kParagraph, text, "", number};
      in_open = true;
    }
  }
  close();
  return documents;
}

// Inline text: code spans, emphasis and escapes, given to `put` a piece at a
// time with its look.
enum class Look { kPlain, kCode, kEmphasis };

template <typename Put>
void Inline(const std::string& text, int line, Put put) {
  Look look = Look::kPlain;
  std::string piece;
  auto flush = [&] {
    if (!piece.empty()) put(piece, look);
    piece.clear();
  };
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '`') {
      if (look == Look::kEmphasis) Fail(line, "code inside emphasis");
      flush();
      look = look == Look::kCode ? Look::kPlain : Look::kCode;
    } else if (look == Look::kCode) {
      piece += c;
    } else if (c == '\\' && k + 1 < text.size() && ispunct(static_cast<unsigned char>(text[k + 1]))) {
      piece += text[++k];
    } else if (c == '*') {
      flush();
      look = look == Look::kEmphasis ? Look::kPlain : Look::kEmphasis;
    } else if (c == '[' && text.find("](", k) != std::string::npos) {
      Fail(line, "no links in the manual: documents cannot follow them");
    } else {
      piece += c;
    }
  }
  if (look != Look::kPlain) Fail(line, "a code span or emphasis is not closed");
  flush();
}

// Characters beyond ASCII, one way or the other.
std::string Specials(const std::string& text, int line, bool roff) {
  std::string out;
  for (size_t k = 0; k < text.size();) {
    if (static_cast<unsigned char>(text[k]) < 0x80) {
      out += text[k++];
      continue;
    }
    bool found = false;
    for (const Special& s : kSpecials) {
      const std::string utf8 = s.utf8;
      if (text.compare(k, utf8.size(), utf8) == 0) {
        out += roff ? s.roff : s.ascii;
        k += utf8.size();
        found = true;
        break;
      }
    }
    if (!found) Fail(line, "a character with no ASCII form here (add it to kSpecials)");
  }
  return out;
}

// ---- manual pages --------------------------------------------------------

std::string RoffEscape(const std::string& text, int line, bool code) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-' && code) out += "\\-";
    else out += c;
  }
  return Specials(out, line, true);
}

std::string RoffInline(const std::string& text, int line) {
  std::string out;
  Inline(text, line, [&](const std::string& piece, Look look) {
    if (look == Look::kCode) out += "\\fB\\%" + RoffEscape(piece, line, true) + "\\fR";  // \% keeps it whole
    else if (look == Look::kEmphasis) out += "\\fI" + RoffEscape(piece, line, false) + "\\fR";
    else out += RoffEscape(piece, line, false);
  });
  return out;
}

// A text line of roff input: never one that roff would take as a request.
std::string RoffLine(const std::string& text) {
  if (!text.empty() && (text[0] == '.' || text[0] == '\'')) return "\\&" + text + "\n";
  return text + "\n";
}

std::string RoffQuoted(const std::string& text) { return "\"" + text + "\""; }

std::string ManPage(const Document& doc, const std::string& version, const std::string& man_date) {
  std::string name = doc.name.substr(0, doc.name.rfind('.'));
  std::string upper;
  for (char c : name) upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const std::string section = doc.name.substr(doc.name.rfind('.') + 1);
  std::string out = ".TH " + upper + " " + section + " " + RoffQuoted(man_date) + " " +
                    RoffQuoted("phoneidx " + version) + " \"User Commands\"\n";
  // The width of a table's tags, row by row: the widest of its run.
  std::vector<size_t> tag_width(doc.blocks.size(), 0);
  for (size_t k = 0; k < doc.blocks.size();) {
    size_t end = k;
    size_t widest = 0;
    while (end < doc.blocks.size() && doc.blocks[end].kind == Kind::kRow) {
      std::string plain;
      Inline(doc.blocks[end].tag, doc.blocks[end].line, [&](const std::string& p, Look) { plain += p; });
      widest = std::max(widest, plain.size());
      ++end;
    }
    for (size_t r = k; r < end; ++r) tag_width[r] = std::min<size_t>(widest + 2, 14);
    k = end == k ? k + 1 : end;
  }
  for (size_t k = 0; k < doc.blocks.size(); ++k) {
    const Block& b = doc.blocks[k];
    const bool after_verbatim = k > 0 && doc.blocks[k - 1].kind == Kind::kVerbatim;
    if (after_verbatim && b.kind != Kind::kVerbatim) out += ".fi\n.RE\n";
    switch (b.kind) {
      case Kind::kHeading:
        out += ".SH " + (b.text.find(' ') == std::string::npos ? b.text : RoffQuoted(b.text)) + "\n";
        break;
      case Kind::kSubheading:
        out += ".SS " + RoffQuoted(b.text) + "\n";
        break;
      case Kind::kParagraph:
        out += ".PP\n" + RoffLine(RoffInline(b.text, b.line));
        break;
      case Kind::kBullet:
        out += ".IP \\(bu 2\n" + RoffLine(RoffInline(b.text, b.line));
        break;
      case Kind::kNumbered:
        out += ".IP " + b.tag + " 4\n" + RoffLine(RoffInline(b.text, b.line));
        break;
      case Kind::kRow:
        out += ".TP " + std::to_string(tag_width[k]) + "n\n" + RoffLine(RoffInline(b.tag, b.line)) +
               RoffLine(RoffInline(b.text, b.line));
        break;
      case Kind::kVerbatim:
        if (!after_verbatim) out += ".PP\n.RS 4\n.nf\n";
        out += RoffLine(RoffEscape(b.text, b.line, true));
        break;
    }
  }
  if (!doc.blocks.empty() && doc.blocks.back().kind == Kind::kVerbatim) out += ".fi\n.RE\n";
  return out;
}

// ---- PHONEIDX.DOC ---------------------------------------------------------

std::string Plain(const std::string& text, int line) {
  std::string out;
  Inline(text, line, [&](const std::string& piece, Look) { out += piece; });
  return Specials(out, line, false);
}

// `text` filled to `width`, the first line after `first`, the others after
// `indent` blanks.
std::string Fill(const std::string& text, const std::string& first, size_t indent, size_t width) {
  std::string out, row = first;
  bool empty_row = true;
  for (const std::string& word : Words(text)) {
    if (!empty_row && row.size() + 1 + word.size() > width) {
      out += row + "\n";
      row = std::string(indent, ' ');
      empty_row = true;
    }
    row += (empty_row ? "" : " ") + word;
    empty_row = false;
  }
  return out + row + "\n";
}

std::string Upper(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string DosText(const Document& doc, const std::string& version, const std::string& date) {
  std::string name = Upper(doc.name.substr(0, doc.name.rfind('.')));
  std::string title = name + " " + version;
  std::string out = title + std::string(kDocWidth - title.size() - date.size(), ' ') + date + "\n";
  for (size_t k = 0; k < doc.blocks.size();) {
    const Block& b = doc.blocks[k];
    const bool list = b.kind == Kind::kBullet || b.kind == Kind::kNumbered || b.kind == Kind::kRow;
    const bool follows_list =
        k > 0 && b.kind == doc.blocks[k - 1].kind && list;  // items of one list stand close
    const bool follows_verbatim = k > 0 && b.kind == Kind::kVerbatim && doc.blocks[k - 1].kind == Kind::kVerbatim;
    if (!follows_list && !follows_verbatim) out += "\n";
    switch (b.kind) {
      case Kind::kHeading:
      case Kind::kSubheading: {
        const std::string heading = Upper(Plain(b.text, b.line));
        out += heading + "\n" + std::string(heading.size(), '-') + "\n";
        break;
      }
      case Kind::kParagraph:
        out += Fill(Plain(b.text, b.line), "", 0, kDocFill);
        break;
      case Kind::kBullet:
        out += Fill(Plain(b.text, b.line), "  - ", 4, kDocFill);
        break;
      case Kind::kNumbered:
        out += Fill(Plain(b.text, b.line), "  " + b.tag + " ", 3 + b.tag.size(), kDocFill);
        break;
      case Kind::kRow: {
        size_t end = k, widest = 0;
        while (end < doc.blocks.size() && doc.blocks[end].kind == Kind::kRow) {
          widest = std::max(widest, Plain(doc.blocks[end].tag, doc.blocks[end].line).size());
          ++end;
        }
        const size_t column = 2 + std::min<size_t>(widest, 14) + 2;
        for (; k < end; ++k) {
          const std::string tag = "  " + Plain(doc.blocks[k].tag, doc.blocks[k].line);
          const std::string text = Plain(doc.blocks[k].text, doc.blocks[k].line);
          if (tag.size() + 2 > column) out += tag + "\n" + Fill(text, std::string(column, ' '), column, kDocFill);
          else out += Fill(text, tag + std::string(column - tag.size(), ' '), column, kDocFill);
        }
        continue;
      }
      case Kind::kVerbatim:
        out += Trim(b.text).empty() ? "\n" : "  " + Specials(b.text, b.line, false) + "\n";
        break;
    }
    ++k;
  }
  // Every line fits a DOS screen, in plain ASCII.
  std::istringstream lines(out);
  std::string line, crlf;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.size() > kDocWidth)
      throw Failed{doc.name + " line " + std::to_string(number) + " is over 79 columns: " + line};
    crlf += line + "\r\n";
  }
  return crlf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: make_manual SOURCE VERSION DATE MAN_DATE OUTPUT...\n";
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::vector<std::string> outputs(argv + 5, argv + argc), names;
  for (const std::string& path : outputs) names.push_back(path.substr(path.rfind('/') + 1));
  try {
    const std::vector<Document> documents = Parse(source, names);
    for (size_t d = 0; d < documents.size(); ++d) {
      const Document& doc = documents[d];
      if (doc.blocks.empty()) throw Failed{doc.name + ": no part of the source is in it"};
      const std::string suffix = doc.name.substr(doc.name.rfind('.') + 1);
      std::string text;
      if (suffix == "DOC") text = DosText(doc, argv[2], argv[3]);
      else if (suffix.size() == 1 && isdigit(static_cast<unsigned char>(suffix[0]))) text = ManPage(doc, argv[2], argv[4]);
      else throw Failed{doc.name + ": a document is NAME.1 (a manual page) or NAME.DOC"};
      std::ofstream out(outputs[d], std::ios::binary);
      out << text;
      if (!out) throw Failed{outputs[d] + ": cannot be written"};
    }
  } catch (const Failed& failed) {
    std::cerr << argv[1] << ": " << failed.what << "\n";
    return 1;
  }
  return 0;
}
