// The file is looked at through a memory map, a window of records at a time;
// where the system will not map it, or a window loses pages while it is read,
// the window is read again by plain reads, block by block, as a scan without
// the map would read it, so results and failures are the same either way.
#include "stats/scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rt/clock.h"
#include "rt/error.h"
#include "rt/files.h"
#include "rt/mapped_file.h"
#include "stats/age.h"
#include "stats/read_number.h"

namespace quilmb::stats {

namespace {

// A block is one plain read of the file; a failed read names its first record.
constexpr std::uint64_t kRecordsPerBlock = 4096;
// A window is one map, a whole number of blocks: 4 MiB, so that each window
// starts on a large page of the file.
constexpr std::uint64_t kBlocksPerWindow = 4;
constexpr std::uint64_t kRecordsPerWindow = kRecordsPerBlock * kBlocksPerWindow;
// Each date lies in a cache line of its own, and the hardware does not guess
// the next one across a page: the scan asks for it this many records ahead.
constexpr std::uint64_t kRecordsAhead = 32;
// A copy into a buffer aligned this far runs several times faster.
constexpr std::size_t kBufferAlignment = 64;

// Users per class, index 1 to 13.
using ClassTally = std::array<std::uint64_t, kClassCount + 1>;

float date_piece(std::size_t first_byte, bool last_two) {
  const std::string date = rt::system_date_text();
  return read_number(std::string_view(date).substr(last_two ? date.size() - 2 : first_byte, 2));
}

class UserScan {
 public:
  UserScan(rt::ReadFile& file, const Today& today)
      : file_(file),
        today_(today),
        fast_(today.day_number, today.year),
        mapped_(file.descriptor(), kRecordsPerWindow * kRecordSize) {}

  // Records first to first + count - 1, at most a window of them.
  void add_window(std::uint64_t first, std::uint64_t count, ClassTally& tally) {
    const char* records = mapped_.map((first - 1) * kRecordSize, count * kRecordSize);
    ClassTally window{};
    if (records == nullptr ||
        !mapped_.look([&] { tally_records(window, records, first, count); })) {
      window = {};
      read_blocks(window, first, count);
    }
    for (int k = 1; k <= kClassCount; ++k) tally[k] += window[k];
  }

 private:
  // While the map is read nothing here may need destroying (see MappedFile).
  void tally_records(ClassTally& tally, const char* records, std::uint64_t first,
                     std::uint64_t count) const {
    for (std::uint64_t i = 0; i < count; ++i) {
      const char* date = records + i * kRecordSize + kLastCallOffset;
      if (i + kRecordsAhead < count) __builtin_prefetch(date + kRecordsAhead * kRecordSize);
      int age_class = fast_.class_of(date);
      if (age_class == 0) {
        // The general rule reads a copy: it never touches the map.
        char copy[kDateLength];
        std::memcpy(copy, date, kDateLength);
        age_class = record_class(today_, std::string_view(copy, kDateLength), first + i);
      }
      ++tally[age_class];
    }
  }

  void read_blocks(ClassTally& tally, std::uint64_t first, std::uint64_t count) {
    char* block = block_buffer();
    for (std::uint64_t done = 0; done < count; done += kRecordsPerBlock) {
      const std::uint64_t block_first = first + done;
      const std::uint64_t records = std::min(kRecordsPerBlock, count - done);
      const std::size_t wanted = records * kRecordSize;
      const std::size_t got = rt::at_operation(rt::Operation::kReadRecord, block_first, [&] {
        return file_.read_at((block_first - 1) * kRecordSize, block, wanted);
      });
      // A file cut short under the scan reads as NUL bytes from where it ends.
      std::memset(block + got, 0, wanted - got);
      tally_records(tally, block, block_first, records);
    }
  }

  char* block_buffer() {
    if (block_storage_.empty()) {
      block_storage_.resize(kRecordsPerBlock * kRecordSize + kBufferAlignment);
      void* start = block_storage_.data();
      std::size_t room = block_storage_.size();
      block_ = static_cast<char*>(
          std::align(kBufferAlignment, kRecordsPerBlock * kRecordSize, start, room));
    }
    return block_;
  }

  rt::ReadFile& file_;
  const Today today_;
  const DigitDateClassifier fast_;
  rt::MappedFile mapped_;
  std::vector<char> block_storage_;  // only for plain reads, made when first needed
  char* block_ = nullptr;
};

}  // namespace

Today today_from_clock() {
  return rt::at_operation(rt::Operation::kDatePiece, 0, [] {
    DatePieces pieces;
    pieces.month = date_piece(0, false);
    pieces.day = date_piece(3, false);
    pieces.year = date_piece(0, true);
    return Today{day_number(pieces), pieces.year};
  });
}

int record_class(const Today& today, std::string_view date, std::uint64_t record_number) {
  const DatePieces pieces = rt::at_operation(rt::Operation::kDatePiece, record_number,
                                             [date] { return read_date_pieces(date); });
  return age_class(age_in_days(today.day_number, record_day_number(pieces, today.year)));
}

void count_record(AgeStats& stats, const Today& today, std::string_view date,
                  std::uint64_t record_number) {
  stats.class_count[record_class(today, date, record_number) - 1] += 1;
}

float single_count(std::uint64_t users) {
  constexpr std::uint64_t kLastExact = 1 << 24;
  return static_cast<float>(std::min(users, kLastExact));
}

AgeStats scan_users(std::string_view users_path) {
  rt::ReadFile file = rt::ReadFile::open(std::string(users_path) + "USERS.DAT");
  const std::uint64_t user_count =
      rt::at_operation(rt::Operation::kFileLength, 0, [&] { return file.length(); }) / kRecordSize;
  AgeStats stats;
  stats.user_count = static_cast<float>(user_count);
  const Today today = today_from_clock();

  ClassTally tally{};
  {
    UserScan scan(file, today);
    for (std::uint64_t first = 2; first <= user_count; first += kRecordsPerWindow) {
      scan.add_window(first, std::min(kRecordsPerWindow, user_count - first + 1), tally);
    }
  }
  for (int k = 1; k <= kClassCount; ++k) stats.class_count[k - 1] = single_count(tally[k]);
  rt::at_operation(rt::Operation::kClose, 0, [&] { file.close(); });
  return stats;
}

}  // namespace quilmb::stats
