#include "system/os_error_posix.h"

#include <cerrno>
#include <cstring>

#include "system/os_error.h"

namespace quilmb::system {

int error_for_errno(int err) {
  switch (err) {
    case ENOENT: return rt::kFileNotFound;
    case ENOTDIR:
    case ELOOP: return rt::kPathNotFound;
    // Permission denied is a write-protected medium or a file held by
    // another program (a lock or sharing refusal).
    case EROFS:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY: return rt::kPermissionDenied;
    case EMFILE:
    case ENFILE: return rt::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return rt::kDiskFull;
    case EIO: return rt::kDeviceIoError;
    case ENXIO:
    case ENODEV: return rt::kDeviceUnavailable;
    case ENOMEDIUM: return rt::kDiskNotReady;
    case EMEDIUMTYPE: return rt::kDiskMediaError;
    case ENAMETOOLONG:
    case EILSEQ: return rt::kBadFileName;
    case ENOMEM: return rt::kOutOfStringSpace;
    default: return rt::kPathFileAccessError;  // EACCES, EPERM, EISDIR and the rest
  }
}

namespace {

// Permission denied is a busy file but for this.
void explain_errno(rt::RunError& error, int err) {
  if (err == EROFS) error.explained_as(rt::Explanation::kReadOnlyFileSystem);
}

}  // namespace

rt::RunError errno_error(int err) {
  rt::RunError error(error_for_errno(err));
  error.because(std::strerror(err));
  explain_errno(error, err);
  return error;
}

void fail_for_errno(int err) { throw errno_error(err); }

void fail_for_last_error() { fail_for_errno(errno); }

void fail_with_reason(int number, int err) {
  try {
    fail_with_reason(number, std::strerror(err));
  } catch (rt::RunError& error) {
    explain_errno(error, err);
    throw;
  }
}

}  // namespace quilmb::system
