// The DOS error numbers, the one language in which every host reports a
// failed file step. Each host maps its own codes onto these, once.
#ifndef PHONEIDX_ROLES_DOS_ERROR_H
#define PHONEIDX_ROLES_DOS_ERROR_H

namespace phoneidx {

// 0 is success.
typedef int DosError;

const DosError kFileNotFound = 2;
const DosError kPathNotFound = 3;
const DosError kTooManyOpenFiles = 4;
const DosError kAccessDenied = 5;
const DosError kInvalidHandle = 6;
// DOS's "invalid data": a USERS.BBS with more records than a 32-bit signed
// count can hold.
const DosError kInvalidData = 13;
// Ours, for short transfers.
const DosError kShortRead = 100;
const DosError kShortWrite = 101;
// DOS's critical errors: 150 plus the device error code.
const DosError kWriteProtected = 150;
const DosError kDriveNotReady = 152;
const DosError kGeneralFailure = 162;

// The file step a host code is mapped for: some codes mean one thing on an
// open and another on a write (a full disk, a read-only medium).
enum class FileOp { kOpen, kCreate, kSeek, kRead, kWrite, kClose };

}  // namespace phoneidx

#endif
