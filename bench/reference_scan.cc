// The plain scan that quilmb's must beat, for bench/run: threads that each
// map their share of USERS.DAT whole, with no other care, and look at the
// eight bytes of every record's last-call date. It writes nothing.
//
//   reference-scan FILE [THREADS]   (THREADS: 4 when not given)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kRecordSize = 256;
constexpr std::uint64_t kLastCallOffset = 109;

// The sum of the date bytes of records first to first + count - 1.
std::uint64_t scan_share(int fd, std::uint64_t first, std::uint64_t count) {
  if (count == 0) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  const std::uint64_t offset = first * kRecordSize / page * page;
  const std::uint64_t length = (first + count) * kRecordSize - offset;
  void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (map == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  const char* records = static_cast<const char*>(map) + (first * kRecordSize - offset);
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const char* date = records + i * kRecordSize + kLastCallOffset;
    for (int b = 0; b < 8; ++b) sum += static_cast<unsigned char>(date[b]);
  }
  munmap(map, length);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [THREADS]\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const unsigned threads = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 4;
  const std::uint64_t records = static_cast<std::uint64_t>(info.st_size) / kRecordSize;
  std::atomic<std::uint64_t> total = 0;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    const std::uint64_t first = records * t / threads;
    const std::uint64_t last = records * (t + 1) / threads;
    workers.emplace_back([&, first, last] { total += scan_share(fd, first, last - first); });
  }
  for (std::thread& worker : workers) worker.join();
  // Used, so that the reads cannot be left out.
  return total.load() == 1 ? 3 : 0;
}
