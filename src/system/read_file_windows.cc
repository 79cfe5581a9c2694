// Files read on Windows, reached by the walk (safe_walk_windows.h), shared
// with the board's readers and writers, and known to be files before they
// are opened to be read.
#include "system/read_file_windows.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "system/dos_names.h"
#include "system/dos_names_windows.h"
#include "system/os_error.h"
#include "system/read_file.h"
#include "system/safe_walk_windows.h"

namespace quilmb::system {

namespace {

// The largest single read; the call takes a 32-bit count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

HANDLE as_handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// The regular file the name leads to, opened for reading: the walk's end,
// looked at as itself, then opened again through that very handle, and
// known to be a file on a disk through the handle that is read.
HANDLE opened_for_reading(std::string_view dos_name) {
  const WalkEnd end = walk_to_entry(dos_name, LastStep::kFollow);
  if (!end.entry.valid()) throw file_error(ERROR_FILE_NOT_FOUND, dos_name);
  if ((end.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    fail_with_reason(rt::kPathFileAccessError, kIsADirectory);
  }
  // A reparse point that is no link (a deduplicated file) is read through
  // its file system's filter; any other file as the very file looked at.
  const ULONG as_itself =
      (end.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ? FILE_OPEN_REPARSE_POINT : 0;
  DWORD error = ERROR_SUCCESS;
  OwnedHandle file = reopened(end.entry, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              as_itself | FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, &error);
  if (!file.valid()) throw file_error(error, dos_name);
  if (!is_plain_file(file.get())) fail_with_reason(rt::kPathFileAccessError, kNotARegularFile);
  return file.release();
}

std::size_t read_fully(HANDLE handle, char* buffer, std::size_t size, std::uint64_t* offset) {
  std::size_t done = 0;
  while (done < size) {
    const DWORD wanted = static_cast<DWORD>(std::min(size - done, kLargestCall));
    DWORD got = 0;
    OVERLAPPED at{};
    if (offset != nullptr) {
      const std::uint64_t position = *offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
    }
    if (!::ReadFile(handle, buffer + done, wanted, &got, offset != nullptr ? &at : nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      fail_for_last_error();
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

// A name to open when it is read; or a file opened and judged, or the
// failure to open it.
struct FoundFile::Platform {
  explicit Platform(std::string dos_name) : name(std::move(dos_name)) {}
  std::string name;
  OwnedHandle opened;
  std::optional<rt::RunError> failure;
};

FoundFile ReadFile::find(const RunWalks&, std::string_view dos_name) {
  return FoundFile(make_platform_part<FoundFile::Platform>(std::string(dos_name)));
}

FoundFile found_and_judged(std::string_view dos_name, const std::function<void(HANDLE)>& judge) {
  auto found = make_platform_part<FoundFile::Platform>(std::string(dos_name));
  try {
    found->opened = OwnedHandle(opening(dos_name, [&] { return opened_for_reading(dos_name); }));
  } catch (const rt::RunError& error) {
    found->failure = error;
  }
  if (found->opened.valid()) judge(found->opened.get());
  return FoundFile(std::move(found));
}

ReadFile ReadFile::open_found(const RunWalks& walks, FoundFile found, std::string_view) {
  FoundFile::Platform& part = found.platform();
  if (part.failure) throw *part.failure;
  if (!part.opened.valid()) return open(walks, part.name);
  return ReadFile(reinterpret_cast<FileHandle>(part.opened.release()), part.name, part.name);
}

ReadFile ReadFile::open(const RunWalks&, std::string_view dos_name) {
  return opening(dos_name, [&] {
    const HANDLE handle = opened_for_reading(dos_name);
    return ReadFile(reinterpret_cast<FileHandle>(handle), std::string(dos_name),
                    std::string(dos_name));
  });
}

bool ReadFile::close_handle(FileHandle handle) noexcept {
  return CloseHandle(as_handle(handle)) != 0;
}

std::uint64_t ReadFile::length() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(as_handle(handle_), &size)) {
    rt::about_file(name_, [] { fail_for_last_error(); });
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadFile::read(char* buffer, std::size_t size) {
  return rt::about_file(name_,
                        [&] { return read_fully(as_handle(handle_), buffer, size, nullptr); });
}

// A read at an offset moves a handle's file position too; the sequential
// reads, which never run beside the scan's, must not see it. The scan's
// threads read at their offsets through the one handle, which the system
// takes one read at a time.
std::size_t ReadFile::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  return rt::about_file(name_, [&] {
    const HANDLE handle = as_handle(handle_);
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) fail_for_last_error();
    const std::size_t got = read_fully(handle, buffer, size, &offset);
    if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) fail_for_last_error();
    return got;
  });
}

}  // namespace quilmb::system
