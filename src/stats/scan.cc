#include "stats/scan.h"

#include <string>
#include <vector>

#include "rt/clock.h"
#include "rt/error.h"
#include "rt/files.h"
#include "stats/age.h"
#include "stats/read_number.h"

namespace quilmb::stats {

namespace {

// Records read per block: a block is one read of the file.
constexpr std::uint64_t kRecordsPerBlock = 4096;

float date_piece(std::size_t first_byte, bool last_two) {
  const std::string date = rt::system_date_text();
  return read_number(std::string_view(date).substr(last_two ? date.size() - 2 : first_byte, 2));
}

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

void count_record(AgeStats& stats, const Today& today, std::string_view date,
                  std::uint64_t record_number) {
  const DatePieces pieces = rt::at_operation(rt::Operation::kDatePiece, record_number,
                                             [date] { return read_date_pieces(date); });
  const float age = age_in_days(today.day_number, record_day_number(pieces, today.year));
  stats.class_count[age_class(age) - 1] += 1;
}

AgeStats scan_users(std::string_view users_path) {
  rt::ReadFile file = rt::ReadFile::open(std::string(users_path) + "USERS.DAT");
  const std::uint64_t user_count =
      rt::at_operation(rt::Operation::kFileLength, 0, [&] { return file.length(); }) / kRecordSize;
  AgeStats stats;
  stats.user_count = static_cast<float>(user_count);
  const Today today = today_from_clock();

  std::vector<char> block(kRecordsPerBlock * kRecordSize);
  for (std::uint64_t first = 2; first <= user_count; first += kRecordsPerBlock) {
    const std::uint64_t records = std::min(kRecordsPerBlock, user_count - first + 1);
    const std::size_t wanted = records * kRecordSize;
    const std::size_t got = rt::at_operation(rt::Operation::kReadRecord, first, [&] {
      return file.read_at((first - 1) * kRecordSize, block.data(), wanted);
    });
    // A file cut short under the scan reads as NUL bytes from where it ends.
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got),
              block.begin() + static_cast<std::ptrdiff_t>(wanted), '\0');
    for (std::uint64_t i = 0; i < records; ++i) {
      const char* date = block.data() + i * kRecordSize + kLastCallOffset;
      count_record(stats, today, std::string_view(date, kDateLength), first + i);
    }
  }
  rt::at_operation(rt::Operation::kClose, 0, [&] { file.close(); });
  return stats;
}

}  // namespace quilmb::stats
