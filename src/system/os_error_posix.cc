#include "system/os_error.h"

#include <cerrno>
#include <cstring>

#include "rt/error.h"

namespace quilmb::rt {

int error_for_errno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ELOOP: return kPathNotFound;
    // Permission denied is a write-protected medium or a file held by
    // another program (a lock or sharing refusal).
    case EROFS:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY: return kPermissionDenied;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EIO: return kDeviceIoError;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case ENOMEDIUM: return kDiskNotReady;
    case EMEDIUMTYPE: return kDiskMediaError;
    case ENAMETOOLONG:
    case EILSEQ: return kBadFileName;
    case ENOMEM: return kOutOfStringSpace;
    default: return kPathFileAccessError;  // EACCES, EPERM, EISDIR and the rest
  }
}

void fail_for_errno(int err) { fail_with_reason(error_for_errno(err), err); }

void fail_with_reason(int number, int err) { fail_with_reason(number, std::strerror(err)); }

void fail_with_reason(int number, std::string_view reason) {
  RunError error(number);
  error.because(reason);
  throw error;
}

}  // namespace quilmb::rt
