#include "index_run/index_run.h"

#include "bbs_files/bbs_files.h"
#include "failure/failure.h"
#include "index_run/console.h"
#include "line_editor/line_editor.h"
#include "phone_index/index_file.h"

namespace phoneidx {
namespace {

const char kBanner1[] = "Quilmore    - Phone number indexer  (C) 2026 the phoneidx developers";
const char kBanner2[] = "Version 2.0 - Can't be used with Quilmore prior to version 0.30final";
const char kBanner3[] = "---------------------------------------------------------------------";
const char kWriting[] = "Writing PHONE.IDX";
const char kNoHome[] = "No ProBoard environnement variable found. Please type the complete path of";
const char kAskHome[] = "your ProBoard BBS: ";
const char kProcessing[] = "Processing user ";
const char kDone[] = "Done";

// A DOS command line is at most 127 bytes; other hosts get more room, and a
// first argument longer than a home directory can hold is marked too long.
const size_t kMaxTail = 1024;

void SetHome(BbsHome* home, const char* value, size_t full_length) {
  home->too_long = full_length > kMaxBbsHome;
  home->length = home->too_long ? kMaxBbsHome : full_length;
  for (size_t k = 0; k < home->length; ++k) home->text[k] = value[k];
  home->text[home->length] = '\0';
}

void HomeFromVariable(Host& host, const char* name, BbsHome* home) {
  char value[kMaxBbsHome];
  size_t length = host.environment(name, value, sizeof value);
  SetHome(home, value, length);
}

bool AskForHome(Console& console, Host& host, BbsHome* home) {
  console.Line(kNoHome);
  console.Text(kAskHome);
  if (console.broken()) return false;
  LineEditor editor;
  if (!ReadLine(host, &editor)) {
    console.BreakAfterKeys();
    return false;
  }
  SetHome(home, reinterpret_cast<const char*>(editor.text), editor.length);
  return !console.broken();
}

int Stop(Host& host, Console& console, const Failure& failure) {
  console.Settle();
  return RunError(host, failure);
}

}  // namespace

size_t FirstArgument(const char* tail, size_t tail_length, char* out, size_t capacity) {
  size_t at = 0;
  while (at < tail_length && static_cast<unsigned char>(tail[at]) <= 0x20) ++at;
  size_t length = 0;
  while (at < tail_length && static_cast<unsigned char>(tail[at]) > 0x20) {
    if (length < capacity) out[length] = tail[at];
    ++length;
    ++at;
  }
  return length;
}

void HomeFromEnvironment(Host& host, BbsHome* home) {
  HomeFromVariable(host, "PROBOARD", home);
  if (home->length == 0) HomeFromVariable(host, "PB", home);

  char tail[kMaxTail];
  size_t tail_length = host.command_tail(tail, sizeof tail);
  if (tail_length > sizeof tail) tail_length = sizeof tail;
  char argument[kMaxBbsHome];
  size_t length = FirstArgument(tail, tail_length, argument, sizeof argument);
  if (length > 0) SetHome(home, argument, length);
}

void CloseHome(BbsHome* home) {
  if (home->length > 0 && home->text[home->length - 1] == '\\') return;
  // A 255-character value still gets its backslash: the buffer has room, and
  // leaving it off would join the file name onto the directory's last name.
  home->text[home->length++] = '\\';
  home->text[home->length] = '\0';
}

int RunIndex(Host& host) {
  Console console(host);
  console.Line(kBanner1);
  console.Line(kBanner2);
  console.Line(kBanner3);
  console.EndLine();
  console.Line(kWriting);
  if (console.broken()) return kBreakStatus;

  BbsHome home;
  HomeFromEnvironment(host, &home);
  if (home.length == 0 && !home.too_long && !AskForHome(console, host, &home))
    return kBreakStatus;
  CloseHome(&home);
  if (home.too_long) return Stop(host, console, Fail(3, Step::kConfigOpen));

  UserFileDir dir;
  Failure failure = ReadUserFileDir(host, home.text, home.length, &dir);
  if (failure.error) return Stop(host, console, failure);
  UserFile users;
  failure = OpenUserFile(host, dir, &users);
  if (failure.error) return Stop(host, console, failure);
  IndexFile index;
  failure = CreateIndex(host, home.text, home.length, &index);
  if (failure.error) return Stop(host, console, failure);

  console.Text(kProcessing);
  if (console.broken()) return kBreakStatus;
  const int32_t total = RecordCount(host, users);  // taken once: fixes the loop
  UserRecord record;
  for (int32_t i = 1; i <= total; ++i) {
    console.Counter(i, users);
    if (console.broken()) return kBreakStatus;
    failure = ReadNextRecord(host, users, &record);
    if (failure.error) return Stop(host, console, failure);
    failure = AddEntry(host, index, record);
    if (failure.error) return Stop(host, console, failure);
  }
  console.Settle();  // the last counter is drawn while USERS.BBS can still be measured
  failure = CloseUserFile(host, users);
  if (failure.error) return Stop(host, console, failure);
  failure = CloseIndex(host, index);
  if (failure.error) return Stop(host, console, failure);

  console.EndLine();
  console.Line(kDone);
  console.EndLine();
  return console.broken() ? kBreakStatus : 0;
}

}  // namespace phoneidx
