#include "system/os_error.h"

#include <cerrno>
#include <cstring>

#include "rt/error.h"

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

void fail_for_errno(int err) { fail_with_reason(error_for_errno(err), err); }

void fail_with_reason(int number, int err) { fail_with_reason(number, std::strerror(err)); }

void fail_with_reason(int number, std::string_view reason) {
  rt::RunError error(number);
  error.because(reason);
  throw error;
}

}  // namespace quilmb::system
