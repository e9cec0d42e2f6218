#include "index_run/index_run.h"

#include "bbs_files/bbs_files.h"
#include "bbs_home/bbs_home.h"
#include "failure/failure.h"
#include "index_run/dialogue.h"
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

bool AskForHome(Dialogue& dialogue, const Roles& roles, BbsHome* home) {
  dialogue.Line(kNoHome);
  dialogue.Text(kAskHome);
  if (dialogue.broken()) return false;
  LineEditor editor;
  if (!ReadLine(roles.keyboard, roles.screen, &editor)) {
    dialogue.BreakAfterKeys();
    return false;
  }
  SetHome(home, reinterpret_cast<const char*>(editor.text), editor.length);
  return !dialogue.broken();
}

// A break that came while the step ran (an interrupted system call, DOS's
// Ctrl-C) ends the run as a break, not as the step's failure.
int Stop(const Roles& roles, Dialogue& dialogue, const Failure& failure) {
  if (dialogue.BreakNoticed()) return kBreakStatus;
  dialogue.Settle();
  return RunError(roles.report, failure);
}

}  // namespace

int RunIndex(const Roles& roles, OptionStyle style) {
  if (AnswerOption(roles, style)) return 0;
  Dialogue dialogue(roles.screen, roles.keyboard);
  Files& files = roles.files;
  dialogue.Line(kBanner1);
  dialogue.Line(kBanner2);
  dialogue.Line(kBanner3);
  dialogue.EndLine();
  dialogue.Line(kWriting);
  if (dialogue.broken()) return kBreakStatus;

  BbsHome home;
  HomeFromEnvironment(roles.environment, &home);
  if (home.length == 0 && !home.too_long && !AskForHome(dialogue, roles, &home))
    return kBreakStatus;
  CloseHome(&home);
  if (home.too_long) return Stop(roles, dialogue, Fail(3, Step::kConfigOpen));

  UserFileDir dir;
  Failure failure = ReadUserFileDir(files, home.text, home.length, &dir);
  if (failure.error) return Stop(roles, dialogue, failure);
  UserFile users;
  failure = OpenUserFile(files, dir, &users);
  if (failure.error) return Stop(roles, dialogue, failure);
  // The last moment a break leaves every file as it was: PHONE.IDX is
  // emptied next. Nothing writes to the console between the file steps of
  // CONFIG.PRO and USERS.BBS, so a break during them is looked for here.
  if (dialogue.BreakNoticed()) return kBreakStatus;
  IndexFile index;
  failure = CreateIndex(files, home.text, home.length, users, &index);
  if (failure.error) return Stop(roles, dialogue, failure);

  dialogue.Text(kProcessing);
  if (dialogue.broken()) return kBreakStatus;
  int32_t total = 0;  // taken once: fixes the loop
  failure = CountRecords(files, users, &total);
  if (failure.error) return Stop(roles, dialogue, failure);
  UserRecord record;
  dialogue.CountRecordsOf(files, users);
  for (int32_t i = 1; i <= total; ++i) {
    dialogue.Counter(i);
    if (dialogue.broken()) return kBreakStatus;
    failure = ReadNextRecord(files, users, &record);
    if (failure.error) return Stop(roles, dialogue, failure);
    failure = AddEntry(files, index, record);
    if (failure.error) return Stop(roles, dialogue, failure);
  }
  dialogue.Settle();  // the last counter is drawn while USERS.BBS can still be measured
  failure = CloseUserFile(files, users);
  if (failure.error) return Stop(roles, dialogue, failure);
  failure = CloseIndex(files, index);
  if (failure.error) return Stop(roles, dialogue, failure);

  dialogue.EndLine();
  dialogue.Line(kDone);
  dialogue.EndLine();
  return dialogue.broken() ? kBreakStatus : 0;
}

}  // namespace phoneidx
