#include "host/posix/posix_host.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/dos_errors.h"
#include "host/posix/dos_path.h"
#include "host/posix/write_all.h"

namespace phoneidx {
namespace {

volatile sig_atomic_t g_break = 0;

void OnBreak(int) { g_break = 1; }

// Ending from outside while a line is typed must not leave the terminal raw.
void OnEnd(int sig) {
  RestoreTerminalNow();
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnBreak;  // no SA_RESTART: a waiting key read wakes up
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  action.sa_handler = OnEnd;
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A closed stdout must not turn an error number into death by signal.
  signal(SIGPIPE, SIG_IGN);
}

const char* GetEnv(const char* name) { return getenv(name); }

DosError FromErrno(FileOp op, const std::string& path = std::string()) {
  int error = errno;
  bool dir_exists = error == ENOENT && op == FileOp::kOpen && DirectoryOfExists(path);
  return DosErrorFromErrno(error, op, dir_exists);
}

// Opens without waiting (a FIFO would otherwise block) and accepts ordinary
// files only: a FIFO, device or socket in place of a BBS file is refused as
// "access denied" rather than read or written as if it were one.
DosError OpenRegular(const std::string& path, int flags, FileOp op, int* handle) {
  int fd = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return FromErrno(op, path);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = fd;
  return 0;
}

}  // namespace

PosixHost::PosixHost(const std::string& tail, FileAccess access)
    : tail_(tail), access_(access), console_(OpenSilentConsole()) {}

PosixHost::PosixHost(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    if (k > 1) tail_ += ' ';
    tail_ += argv[k];
  }
  InstallSignals();
  console_ = OpenTerminalConsole(&g_break);
  if (!console_)
    console_ = OpenLogConsole([](const char* bytes, size_t length) { WriteAll(STDERR_FILENO, bytes, length); });
}

PosixHost::~PosixHost() { Finish(); }

void PosixHost::Finish() {
  console_->Flush();
  RestoreTerminalNow();
}

size_t PosixHost::environment(const char* name, char* out, size_t capacity) {
  const char* value = getenv(name);
  if (value == nullptr) return 0;
  size_t length = strlen(value);
  memcpy(out, value, length < capacity ? length : capacity);
  return length;
}

size_t PosixHost::command_tail(char* out, size_t capacity) {
  memcpy(out, tail_.data(), tail_.size() < capacity ? tail_.size() : capacity);
  return tail_.size();
}

DosError PosixHost::open_existing(const char* name, int* handle) {
  HostPath path = MapDosPath(name, GetEnv);
  if (path.error) return path.error;
  int flags = access_ == FileAccess::kReadOnly ? O_RDONLY : O_RDWR;
  return OpenRegular(path.path, flags, FileOp::kOpen, handle);
}

DosError PosixHost::create(const char* name, int* handle) {
  if (access_ == FileAccess::kReadOnly) return 5;
  HostPath path = MapDosPath(name, GetEnv);
  if (path.error) return path.error;
  // Not O_TRUNC: what is there is emptied only once it is known to be an
  // ordinary file.
  DosError error = OpenRegular(path.path, O_RDWR | O_CREAT, FileOp::kCreate, handle);
  if (error) return error;
  if (ftruncate(*handle, 0) != 0) {
    error = FromErrno(FileOp::kCreate);
    ::close(*handle);
    return error;
  }
  return 0;
}

DosError PosixHost::seek(int handle, uint32_t position) {
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) return FromErrno(FileOp::kSeek);
  return 0;
}

DosError PosixHost::read(int handle, void* buffer, size_t size, size_t* done) {
  // One call moves it all nearly always; the loop below is for the rest.
  ssize_t first = ::read(handle, buffer, size);
  if (first >= 0 && static_cast<size_t>(first) == size) {
    *done = size;
    return 0;
  }
  if (first < 0 && errno != EINTR) return FromErrno(FileOp::kRead);
  *done = first > 0 ? static_cast<size_t>(first) : 0;
  if (first == 0) return 0;  // end of file: a short read
  char* at = static_cast<char*>(buffer);
  while (*done < size) {
    ssize_t n = ::read(handle, at + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(FileOp::kRead);
    if (n == 0) break;  // end of file: a short read
    *done += static_cast<size_t>(n);
  }
  return 0;
}

DosError PosixHost::write(int handle, const void* data, size_t size, size_t* done) {
  ssize_t first = ::write(handle, data, size);
  if (first >= 0 && static_cast<size_t>(first) == size) {
    *done = size;
    return 0;
  }
  if (first < 0 && errno != EINTR) return FromErrno(FileOp::kWrite);
  *done = first > 0 ? static_cast<size_t>(first) : 0;
  if (first == 0) return 0;
  const char* at = static_cast<const char*>(data);
  while (*done < size) {
    ssize_t n = ::write(handle, at + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(FileOp::kWrite);
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

uint32_t PosixHost::file_size(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0 || st.st_size < 0) return 0;
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

DosError PosixHost::close(int handle) {
  // On Linux the descriptor is gone even when close is interrupted.
  if (::close(handle) != 0 && errno != EINTR) return FromErrno(FileOp::kClose);
  return 0;
}

void PosixHost::write_text(const char* text, size_t length) { console_->Write(text, length); }
void PosixHost::end_line() { console_->EndLine(); }
int PosixHost::cursor_row() { return console_->Row(); }
void PosixHost::move_cursor(int column, int row) { console_->MoveTo(column, row); }
bool PosixHost::refresh_due() { return console_->RefreshDue(); }
void PosixHost::refresh() { console_->Flush(); }
void PosixHost::begin_keys() { console_->BeginKeys(); }
Key PosixHost::read_key() { return console_->ReadKey(); }
void PosixHost::erase_shown(const uint8_t* bytes, size_t length) {
  console_->EraseShown(bytes, length);
}
void PosixHost::end_keys() { console_->EndKeys(); }
void PosixHost::discard_typeahead() { console_->DiscardTypeahead(); }

bool PosixHost::take_break() {
  if (!g_break) return false;
  g_break = 0;
  return true;
}

void PosixHost::report_line(const char* text, size_t length) {
  console_->Flush();
  std::string line(text, length);
  line += '\n';
  WriteAll(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace phoneidx
