// Writes a USERS.DAT of a given number of records for bench/run: last-call
// dates counted back from today over 450 days, so that each of the 13 classes
// holds about a fifteenth of the users and the oldest a fifth (every class
// stays below the bulletin's 1,000,000 at 4,194,304 records), and one user in
// a thousand who never called, with a blank date.
//
//   make_users FILE RECORDS [--record-writes]
//   make_users --cache-by-reads FILE BYTES
//
// The file is written 2 MiB at a time; with --record-writes one record
// per write, as a board adds its users, which leaves small pages in the cache.
// --cache-by-reads drops a file from the page cache and reads it back in reads
// of BYTES each: 4096 with readahead off leaves the cache in 4 KiB pages,
// 131072 leaves it in the large pages that readahead makes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecordSize = 256;
constexpr std::size_t kLastCallOffset = 109;
constexpr int kDaysBack = 450;
constexpr unsigned kNeverCalled = 1000;  // one user in this many

std::vector<std::string> dates_back_from_today() {
  std::vector<std::string> dates;
  const std::time_t now = std::time(nullptr);
  for (int days = 0; days < kDaysBack; ++days) {
    const std::time_t when = now - static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    char date[16];
    std::strftime(date, sizeof date, "%m-%d-%y", &local);
    dates.emplace_back(date);
  }
  return dates;
}

void fill_record(char* record, unsigned long number, unsigned random,
                 const std::vector<std::string>& dates) {
  std::memset(record, ' ', kRecordSize);
  const std::string name = "Caller " + std::to_string(number);
  std::memcpy(record, name.data(), name.size());
  const std::string& date =
      random % kNeverCalled == 0 ? std::string(8, ' ') : dates[(random >> 10) % dates.size()];
  std::memcpy(record + kLastCallOffset, date.data(), date.size());
}

int cache_by_reads(const char* path, std::size_t size) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0 || size == 0 || fdatasync(fd) != 0 ||
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0 ||
      posix_fadvise(fd, 0, 0, size <= 4096 ? POSIX_FADV_RANDOM : POSIX_FADV_NORMAL) != 0) {
    std::perror(path);
    return 1;
  }
  std::vector<char> buffer(size);
  ssize_t got = 0;
  while ((got = read(fd, buffer.data(), size)) > 0) {
  }
  if (got < 0 || close(fd) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--cache-by-reads") == 0) {
    return cache_by_reads(argv[2], std::strtoul(argv[3], nullptr, 10));
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FILE RECORDS [--record-writes]\n       %s --cache-by-reads FILE BYTES\n",
                 argv[0], argv[0]);
    return 2;
  }
  const unsigned long records = std::strtoul(argv[2], nullptr, 10);
  const bool record_writes = argc > 3 && std::strcmp(argv[3], "--record-writes") == 0;
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // Unbuffered, so that each chunk is one write on a boundary of its size.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::vector<std::string> dates = dates_back_from_today();
  const std::size_t per_write = record_writes ? 1 : 8192;
  std::vector<char> chunk(per_write * kRecordSize);
  unsigned random = 12345;
  bool written = true;
  for (unsigned long done = 0; done < records && written;) {
    const std::size_t count = std::min<unsigned long>(per_write, records - done);
    for (std::size_t i = 0; i < count; ++i) {
      random = random * 1103515245 + 12345;
      fill_record(chunk.data() + i * kRecordSize, done + i + 1, random, dates);
    }
    written = std::fwrite(chunk.data(), kRecordSize, count, file) == count;
    done += count;
  }
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
