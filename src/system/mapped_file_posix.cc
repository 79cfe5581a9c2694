// Pieces mapped into one reserved address range, each replacing the last, the
// holes of a sparse file shown by the zero page instead, and a SIGBUS handler
// that turns a vanished page of that range into a jump back to the look that
// touched it. A fault is met on the thread that touched the
// page, so each thread keeps its own guard; the handler is shared by all.
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

#include "system/mapped_file.h"

namespace quilmb::system {

namespace {

// The range this thread is looking at, for the handler. Constant-initialised,
// so that the handler reaches it without running anything.
struct Guard {
  const char* begin = nullptr;
  const char* end = nullptr;
  volatile std::sig_atomic_t armed = 0;
  sigjmp_buf jump{};
};
thread_local constinit Guard guard;

// The handler stays in place while any MappedFile exists; the one before it
// comes back after the last.
std::mutex handler_mutex;
int handler_users = 0;
struct sigaction previous_handler {};

void on_bus_error(int signal, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  const bool from_the_kernel = info->si_code > 0;
  if (guard.armed && from_the_kernel && address >= guard.begin && address < guard.end) {
    guard.armed = 0;
    siglongjmp(guard.jump, 1);
  }
  // Not a page of the piece: as if this handler were not there. A fault
  // happens again on return; a signal sent by someone is sent again.
  sigaction(SIGBUS, &previous_handler, nullptr);
  if (!from_the_kernel) raise(signal);
}

void install_handler() {
  const std::lock_guard lock(handler_mutex);
  if (handler_users++ > 0) return;
  struct sigaction handler {};
  handler.sa_sigaction = on_bus_error;
  handler.sa_flags = SA_SIGINFO;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGBUS, &handler, &previous_handler);
}

void remove_handler() {
  const std::lock_guard lock(handler_mutex);
  if (--handler_users == 0) sigaction(SIGBUS, &previous_handler, nullptr);
}

// Where the page cache holds a file in large pages, the system maps each one
// with a single entry instead of 512, but only at an address aligned to it.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// An address range nobody else may take, starting on a large page: an
// inaccessible anonymous mapping, cut down from one a large page longer.
char* reserve(std::size_t size) {
  void* range = mmap(nullptr, size + kLargePage, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return nullptr;
  char* const first = static_cast<char*>(range);
  const std::uintptr_t into_page = reinterpret_cast<std::uintptr_t>(first) % kLargePage;
  const std::size_t before = into_page == 0 ? 0 : kLargePage - into_page;
  if (before > 0) munmap(first, before);
  munmap(first + before + size, kLargePage - before);
  return first + before;
}

// Shows the whole pages of the file's holes in the map, from its page at
// mapped_offset to end, by the system's zero page, which costs nothing, in
// place of the file's pages there: on tmpfs a map's first read of a hole
// allocates a page of the file for it, and elsewhere a page of the cache.
// Holes read as NUL bytes either way, so the piece shows the same bytes; a
// hole filled after this is as a write made after the read. Past the end of
// the file the pages stay the file's, so that a look there still meets a file
// cut short. Where the system finds no holes, the file's pages stay. Holes
// shorter than kLeastHoleShown stay the file's too, so that a file of many
// small holes cannot take more maps than the system allows a process. False
// when a zero page could not be put in place, and the map is then unusable.
constexpr std::uint64_t kLeastHoleShown = 64 << 10;
bool show_holes_as_zero_pages(int fd, char* map, std::uint64_t mapped_offset, std::uint64_t end,
                              std::size_t page_size) {
  const off_t file_end = lseek(fd, 0, SEEK_END);
  if (file_end < 0) return true;
  end = std::min(end, static_cast<std::uint64_t>(file_end));
  for (std::uint64_t at = mapped_offset; at < end;) {
    const off_t hole = lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
    if (hole < 0 || static_cast<std::uint64_t>(hole) >= end) return true;
    const off_t data = lseek(fd, hole, SEEK_DATA);
    const std::uint64_t hole_end = data < 0 ? end : std::min(end, static_cast<std::uint64_t>(data));
    const std::uint64_t first =
        (static_cast<std::uint64_t>(hole) + page_size - 1) / page_size * page_size;
    const std::uint64_t last = hole_end / page_size * page_size;
    if (first + kLeastHoleShown <= last &&
        mmap(map + (first - mapped_offset), last - first, PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0) == MAP_FAILED) {
      return false;
    }
    at = hole_end;
  }
  return true;
}

}  // namespace

// The reserved range every piece is mapped into; none once the file is
// found not to map.
struct MappedFile::Platform {
  Platform(FileHandle file, std::size_t piece_size)
      : fd(static_cast<int>(file)),
        page_size(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        reserved_size((piece_size + 2 * page_size - 1) / page_size * page_size),
        reserved(reserve(reserved_size)) {
    install_handler();
  }
  ~Platform() {
    remove_handler();
    give_up_range();
  }

  void give_up_range() {
    if (reserved != nullptr) munmap(reserved, reserved_size);
    reserved = nullptr;
  }

  int fd;
  std::size_t page_size;
  std::size_t reserved_size;
  char* reserved;
};

MappedFile::MappedFile(FileHandle file, std::size_t piece_size)
    : platform_(make_platform_part<Platform>(file, piece_size)) {}

const char* MappedFile::map(std::uint64_t offset, std::size_t size) {
  Platform& range = *platform_;
  if (range.reserved == nullptr) return nullptr;
  const std::size_t into_page = static_cast<std::size_t>(offset % range.page_size);
  if (into_page + size > range.reserved_size) return nullptr;
  // The last piece's pages let go first, which the other threads' maps and
  // faults need not wait for, as they must for a map in place of it. The
  // whole range each time, so that nothing of the last piece stays.
  madvise(range.reserved, range.reserved_size, MADV_DONTNEED);
  void* piece = mmap(range.reserved, range.reserved_size, PROT_READ, MAP_SHARED | MAP_FIXED,
                     range.fd, static_cast<off_t>(offset - into_page));
  // A file the system will not map; a failed MAP_FIXED may have taken away
  // part of the range, so none of it is used again.
  if (piece == MAP_FAILED || !show_holes_as_zero_pages(range.fd, range.reserved, offset - into_page,
                                                       offset + size, range.page_size)) {
    range.give_up_range();
    return nullptr;
  }
  return range.reserved + into_page;
}

bool MappedFile::look_through(void (*call)(void*), void* body) {
  const Platform& range = *platform_;
  // No object that needs destroying lives between here and the jump back.
  if (sigsetjmp(guard.jump, 1) != 0) return false;
  guard.begin = range.reserved;
  guard.end = range.reserved == nullptr ? nullptr : range.reserved + range.reserved_size;
  // The range is in place before the handler can see the guard armed.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guard.armed = 1;
  try {
    call(body);
  } catch (...) {
    guard.armed = 0;
    throw;
  }
  guard.armed = 0;
  return true;
}

}  // namespace quilmb::system
