/*
 * Takes the errno table row by row, then follows one error through the throwing path, where the
 * number and the system's text must arrive together in the RunError.
 */
#include "system/os_error_posix.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "rt/error.h"
#include "rt/error_testing.h"

namespace quilmb::system {
namespace {

TEST(ErrorTable, OperatingSystemErrorsToRunErrors) {
  // EAGAIN and EWOULDBLOCK are one value on Linux; an array can hold both rows, where a switch
  // would refuse the second as a duplicate label.
  const struct {
    int err;
    int expected;
  } cases[] = {
      {ENOENT, rt::kFileNotFound},
      {ENOTDIR, rt::kPathNotFound},
      {ELOOP, rt::kPathNotFound},
      {EACCES, rt::kPathFileAccessError},
      {EPERM, rt::kPathFileAccessError},
      {EISDIR, rt::kPathFileAccessError},
      {EROFS, rt::kPermissionDenied},
      {EAGAIN, rt::kPermissionDenied},
      {EWOULDBLOCK, rt::kPermissionDenied},
      {ETXTBSY, rt::kPermissionDenied},
      {EBUSY, rt::kPermissionDenied},
      {EMFILE, rt::kTooManyFiles},
      {ENFILE, rt::kTooManyFiles},
      {ENOSPC, rt::kDiskFull},
      {EDQUOT, rt::kDiskFull},
      {EFBIG, rt::kDiskFull},
      {EIO, rt::kDeviceIoError},
      {ENXIO, rt::kDeviceUnavailable},
      {ENODEV, rt::kDeviceUnavailable},
      {ENOMEDIUM, rt::kDiskNotReady},
      {EMEDIUMTYPE, rt::kDiskMediaError},
      {ENAMETOOLONG, rt::kBadFileName},
      {EILSEQ, rt::kBadFileName},
      {ENOMEM, rt::kOutOfStringSpace},
      {EXDEV, rt::kPathFileAccessError},
      {EINVAL, rt::kPathFileAccessError},
  };
  for (const auto& c : cases) {
    // The errno goes into the message because the rows carry no name; a wrong row does not stop
    // those after it.
    EXPECT_EQ(error_for_errno(c.err), c.expected) << "errno " << c.err;
  }
}

TEST(ErrorTable, TheSystemsWordsAreTheReason) {
  const rt::RunError error = rt::error_of([] { fail_for_errno(ENOENT); });
  EXPECT_EQ(error.number(), rt::kFileNotFound);
  // The words are the system's, so this comparison depends on their being in English.
  EXPECT_EQ(error.reason(), "No such file or directory");
}

}  // namespace
}  // namespace quilmb::system
