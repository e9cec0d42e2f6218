// The Windows calls Win32Files makes, gathered in one table, as SQLite's
// Unix layer does with its system calls: the program uses Windows' own, and
// a test replaces entries to make any call fail, in turn, with any error it
// can meet, or transfer fewer bytes.
#ifndef PHONEIDX_HOSTS_WIN32_WIN32_FILE_CALLS_H
#define PHONEIDX_HOSTS_WIN32_WIN32_FILE_CALLS_H

#include <windows.h>

namespace phoneidx {

struct Win32FileCalls {
  HANDLE(WINAPI* create_file)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  DWORD(WINAPI* get_file_type)(HANDLE);
  BOOL(WINAPI* get_file_information)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
  BOOL(WINAPI* set_end_of_file)(HANDLE);
  BOOL(WINAPI* set_file_pointer)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);
  BOOL(WINAPI* read_file)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* write_file)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* get_file_size)(HANDLE, PLARGE_INTEGER);
  BOOL(WINAPI* close_handle)(HANDLE);
};

// Windows' own calls.
const Win32FileCalls& SystemFileCalls();
// The table in use: Windows' own unless a test has put others in.
Win32FileCalls& FileCalls();

}  // namespace phoneidx

#endif
