// PHONEQRY.COM: phoneidx-query on MS-DOS. Everything lives in one 64 KiB
// segment; the answer goes to handle 1, messages to handle 2.
#include "hosts/dos/dos_host.h"
#include "hosts/dos/dos_paths.h"
#include "hosts/dos/dos_query_text.h"
#include "hosts/dos/stack_guard.h"
#include "query/query_cli.h"

namespace {

const size_t kMostWords = 16;

// Words of the command tail, split at blanks; a double-quoted word may hold
// them.
struct Words {
  // A word takes at most its own characters of the tail and one terminator, so 127 + 16 = 143
  // bytes fit in these 144.
  char store[128 + kMostWords];
  const char* word[kMostWords];
  size_t count;
};

// Returns false when a seventeenth word begins. An empty tail is no error: it gives a count of 0.
bool SplitTail(phoneidx::Environment& environment, Words* words) {
  char tail[127];
  size_t length = environment.CommandTail(tail, sizeof tail);
  // Keeps the scan inside tail, whatever length was reported.
  if (length > sizeof tail) length = sizeof tail;
  words->count = 0;
  size_t at = 0, stored = 0;
  for (;;) {
    while (at < length && static_cast<unsigned char>(tail[at]) <= 0x20) ++at;
    if (at >= length) return true;
    if (words->count == kMostWords) return false;
    words->word[words->count++] = words->store + stored;
    // A quote counts only where a word begins: "A B" is one word without its quotes, but A"B C"
    // splits into A"B and C". With no closing quote the word runs to the end of the tail.
    const bool quoted = tail[at] == '"';
    if (quoted) ++at;
    while (at < length && (quoted ? tail[at] != '"' : static_cast<unsigned char>(tail[at]) > 0x20))
      words->store[stored++] = tail[at++];
    if (quoted && at < length) ++at;
    words->store[stored++] = '\0';
  }
}

// The word pointers point into this object's own store, so a copy of it would still refer to this
// one.
Words g_words;

}  // namespace

extern "C" int dos_main() {
  // Comes first, so that the check at the end covers the whole run.
  phoneidx::dos::PaintStackRoom();
  phoneidx::DosHost host;
  host.files().OpenForReadingOnly();
  phoneidx::DosPaths paths;
  phoneidx::Cp437ShownText shown;
  phoneidx::DosWriteLocks locks;
  phoneidx::HandleOut out(1), err(2);
  phoneidx::QueryRoles roles{host.roles().environment, host.files(), paths, shown, locks, out, err, "PHONEQRY"};
  int status;
  if (SplitTail(host.roles().environment, &g_words)) {
    status = phoneidx::RunQuery(g_words.word, g_words.count, nullptr, roles);
  } else {
    const char kTooMany[] = "phoneidx-query: too many arguments\nTry 'PHONEQRY --help'.\n";
    err.Write(kTooMany, sizeof kTooMany - 1);
    status = 2;
  }
  // Checked once the answer is out, and it overrides even a status of 0, since what was printed
  // may be wrong.
  if (!phoneidx::dos::StackGuardIntact()) {
    const char kOverrun[] = "phoneidx-query: the stack ran into the program's tables; the answer may be wrong\n";
    err.Write(kOverrun, sizeof kOverrun - 1);
    return 2;
  }
  return status;
}
