#include "hosts/win32/win32_error_table.h"

namespace phoneidx {

DosError DosErrorFromWin32(uint32_t code, FileOp op) {
  switch (code) {
    case 0:
      return 0;
    case 2:    // ERROR_FILE_NOT_FOUND
    case 3:    // ERROR_PATH_NOT_FOUND
    case 4:    // ERROR_TOO_MANY_OPEN_FILES
    case 5:    // ERROR_ACCESS_DENIED
    case 6:    // ERROR_INVALID_HANDLE
      return static_cast<DosError>(code);
    case 15:   // ERROR_INVALID_DRIVE
    case 53:   // ERROR_BAD_NETPATH
    case 67:   // ERROR_BAD_NET_NAME
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return 3;
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 80:   // ERROR_FILE_EXISTS
    case 82:   // ERROR_CANNOT_MAKE: no room for the entry in the folder
      return 5;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      // A full disk stores fewer bytes than asked, also when that is found
      // only at the close; a new file that finds no room is refused as DOS
      // refuses it.
      return (op == FileOp::kWrite || op == FileOp::kClose) ? 101 : 5;
    default:
      break;
  }
  if (code >= 19 && code <= 31) return static_cast<DosError>(150 + (code - 19));  // write-protect .. general failure
  return 162;  // general failure
}

}  // namespace phoneidx
