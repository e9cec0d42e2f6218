// PHONEQRY.COM: phoneidx-query on MS-DOS. Everything lives in one 64 KiB
// segment; the answer goes to handle 1, messages to handle 2.
#include "hosts/dos/dos_host.h"
#include "hosts/dos/dos_paths.h"
#include "hosts/dos/stack_guard.h"
#include "query_dos/dos_query.h"

namespace {

class HandleSink : public phoneidx::TextSink {
 public:
  explicit HandleSink(uint16_t handle) : handle_(handle) {}
  void Write(const char* text, size_t length) override {
    phoneidx::dos::Regs r = phoneidx::DosRegs(0x4000, handle_, static_cast<uint16_t>(length), phoneidx::dos::Offset(text));
    phoneidx::DosCall(r);
  }

 private:
  uint16_t handle_;
};

}  // namespace

extern "C" int dos_main() {
  phoneidx::dos::PaintStackRoom();
  phoneidx::DosHost host;
  host.files().OpenForReadingOnly();
  phoneidx::DosPaths paths;
  HandleSink out(1), err(2);
  const int status = phoneidx::RunDosQuery(host.files(), host.roles().environment, paths, out, err);
  if (!phoneidx::dos::StackGuardIntact()) {
    const char kOverrun[] = "phoneidx-query: the stack ran into the program's tables; the answer may be wrong\r\n";
    err.Write(kOverrun, sizeof kOverrun - 1);
    return phoneidx::kDosQueryTrouble;
  }
  return status;
}
