#include "hosts/win32/win32_files.h"

#include "hosts/win32/win32_error_table.h"
#include "hosts/win32/win32_file_calls.h"

namespace phoneidx {
namespace {

const Win32FileCalls kSystemCalls = {CreateFileA, GetFileType, GetFileInformationByHandle, SetEndOfFile,
                                     SetFilePointerEx, ReadFile, WriteFile, GetFileSizeEx, CloseHandle};
Win32FileCalls g_calls = kSystemCalls;

bool IdentityOf(HANDLE h, Win32Files::Identity* out, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileCalls().get_file_information(h, &info)) return false;
  *out = Win32Files::Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  *attributes = info.dwFileAttributes;
  return true;
}

bool Same(const Win32Files::Identity& a, const Win32Files::Identity& b) {
  return a.volume == b.volume && a.index_high == b.index_high && a.index_low == b.index_low;
}

}  // namespace

const Win32FileCalls& SystemFileCalls() { return kSystemCalls; }
Win32FileCalls& FileCalls() { return g_calls; }

Win32Files::Win32Files(Access access) : access_(access) {
  for (HostFile& slot : slots_) slot.handle = INVALID_HANDLE_VALUE;
}

DosError Win32Files::OpenWith(const char* name, DWORD disposition, HostFile** file) {
  // The BBS's own files are only read, and opened for reading alone, sharing
  // both ways: a BBS that holds USERS.BBS open, even denying writes, does
  // not stop the run, nor the run a BBS that opens it so meanwhile.
  // PHONE.IDX is shared for reading only: readers such as Quilmore still
  // open it, and a second run cannot empty it under this one.
  if (access_ == kReadOnly && disposition != OPEN_EXISTING) return kAccessDenied;
  const FileOp op = disposition == OPEN_EXISTING ? FileOp::kOpen : FileOp::kCreate;
  const DWORD wanted = op == FileOp::kOpen ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = op == FileOp::kOpen ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  const Win32FileCalls& calls = FileCalls();
  HANDLE h = calls.create_file(name, wanted, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return DosErrorFromWin32(GetLastError(), op);
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  DosError error = 0;
  Identity identity = {0, 0, 0};
  DWORD attributes = 0;
  if (calls.get_file_type(h) != FILE_TYPE_DISK) {
    error = kAccessDenied;  // a device or a pipe under a file's name is not read or written
  } else if (!IdentityOf(h, &identity, &attributes)) {
    // Unknown, PHONE.IDX could not be told apart from the BBS's own files.
    error = DosErrorFromWin32(GetLastError(), op);
  } else if (op == FileOp::kOpen) {
    // DOS's open for reading and writing refuses a read-only file; so does
    // the run, which asks DOS's question though it only reads.
    if (access_ == kReadWrite && (attributes & FILE_ATTRIBUTE_READONLY)) error = kAccessDenied;
    else inputs_.push_back(identity);
  } else {
    for (const Identity& input : inputs_)
      if (Same(input, identity)) error = kAccessDenied;
    if (!error) error = EmptyCreated(h, existed, attributes);
  }
  for (HostFile& slot : slots_) {
    if (error) break;
    if (slot.handle == INVALID_HANDLE_VALUE) {
      slot.handle = h;
      *file = &slot;
      return 0;
    }
  }
  calls.close_handle(h);
  return error ? error : kTooManyOpenFiles;
}

// The file to create was opened without emptying it, so that it is emptied
// only once it is known to be none of the BBS's own files (a link to
// USERS.BBS, or one swapped in just before the open). As creating would, a
// hidden, system or read-only file is refused.
DosError Win32Files::EmptyCreated(HANDLE h, bool existed, DWORD attributes) {
  if (!existed) return 0;
  if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY)) return kAccessDenied;
  if (!FileCalls().set_end_of_file(h)) return DosErrorFromWin32(GetLastError(), FileOp::kCreate);
  return 0;
}

DosError Win32Files::Open(const char* name, HostFile** file) { return OpenWith(name, OPEN_EXISTING, file); }
DosError Win32Files::Create(const char* name, HostFile*, HostFile** file) { return OpenWith(name, OPEN_ALWAYS, file); }

DosError Win32Files::Seek(HostFile* file, uint32_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!FileCalls().set_file_pointer(file->handle, to, nullptr, FILE_BEGIN)) return DosErrorFromWin32(GetLastError(), FileOp::kSeek);
  return 0;
}

DosError Win32Files::Read(HostFile* file, void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    DWORD n = 0;
    if (!FileCalls().read_file(file->handle, static_cast<char*>(buffer) + *done, static_cast<DWORD>(size - *done), &n, nullptr))
      return DosErrorFromWin32(GetLastError(), FileOp::kRead);
    if (n == 0) break;  // end of file: a short read
    *done += n;
  }
  return 0;
}

DosError Win32Files::Write(HostFile* file, const void* data, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    DWORD n = 0;
    if (!FileCalls().write_file(file->handle, static_cast<const char*>(data) + *done, static_cast<DWORD>(size - *done), &n,
                   nullptr))
      return DosErrorFromWin32(GetLastError(), FileOp::kWrite);
    if (n == 0) break;
    *done += n;
  }
  return 0;
}

uint64_t Win32Files::Size(HostFile* file) {
  LARGE_INTEGER size;
  if (!FileCalls().get_file_size(file->handle, &size) || size.QuadPart < 0) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

DosError Win32Files::Close(HostFile* file) {
  HANDLE h = file->handle;
  file->handle = INVALID_HANDLE_VALUE;
  if (!FileCalls().close_handle(h)) return DosErrorFromWin32(GetLastError(), FileOp::kClose);
  return 0;
}

}  // namespace phoneidx
