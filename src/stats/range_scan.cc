// The file is looked at through a memory map, a piece of records at a time;
// where the system will not map it, or a piece loses pages while it is read,
// the piece is read again by plain reads, block by block, as a scan without
// the map would read it, so results and failures are the same either way.
// Each range has its own thread, map and tally; the failure of the earliest
// range that failed is the one a scan in record order would have met first.
#include "stats/range_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "rt/error.h"
#include "system/mapped_file.h"

namespace quilmb::stats {

namespace {

// A copy into a buffer aligned this far runs several times faster.
constexpr std::size_t kBufferAlignment = 64;

// One thread's view of the file: its own map and, when needed, its own block.
class UserScan {
 public:
  UserScan(system::ReadFile& file, const RecordTally& record_tally)
      : file_(file),
        record_tally_(record_tally),
        mapped_(file.handle(), kRecordsPerPiece * kRecordSize) {}

  // Records first to first + count - 1, at most a piece of them.
  void add_piece(std::uint64_t first, std::uint64_t count, ClassTally& tally) {
    const char* piece_records = mapped_.map((first - 1) * kRecordSize, count * kRecordSize);
    ClassTally piece{};
    if (piece_records == nullptr ||
        !mapped_.look([&] { record_tally_.add(piece, piece_records, first, count); })) {
      piece = {};
      read_blocks(piece, first, count);
    }
    for (int k = 1; k <= kClassCount; ++k) tally[k] += piece[k];
  }

 private:
  void read_blocks(ClassTally& tally, std::uint64_t first, std::uint64_t count) {
    char* block = block_buffer();
    for (std::uint64_t done = 0; done < count; done += kRecordsPerBlock) {
      const std::uint64_t block_first = first + done;
      const std::uint64_t block_records = std::min(kRecordsPerBlock, count - done);
      const std::size_t wanted = block_records * kRecordSize;
      const std::size_t got = rt::at_operation(rt::Operation::kReadRecord, block_first, [&] {
        return file_.read_at((block_first - 1) * kRecordSize, block, wanted);
      });
      // A file cut short under the scan reads as NUL bytes from where it ends.
      std::memset(block + got, 0, wanted - got);
      record_tally_.add(tally, block, block_first, block_records);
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

  system::ReadFile& file_;
  const RecordTally& record_tally_;
  system::MappedFile mapped_;
  std::vector<char> block_storage_;  // only for plain reads, made when first needed
  char* block_ = nullptr;
};

struct RangeResult {
  ClassTally tally{};
  std::exception_ptr failure;
};

// The ranges of one scan and what each gave. A range stops at its first
// failure, and gives up once an earlier range has failed: nothing after that
// failure can be the one reported.
class RangeScan {
 public:
  RangeScan(system::ReadFile& file, const RecordTally& record_tally,
            std::vector<RecordRange> ranges)
      : file_(file),
        record_tally_(record_tally),
        ranges_(std::move(ranges)),
        results_(ranges_.size()),
        first_failed_(ranges_.size()) {}

  void scan(std::size_t index) {
    RangeResult& result = results_[index];
    try {
      UserScan user_scan(file_, record_tally_);
      const RecordRange range = ranges_[index];
      for (std::uint64_t done = 0; done < range.count; done += kRecordsPerPiece) {
        if (first_failed_.load(std::memory_order_relaxed) < index) return;
        user_scan.add_piece(range.first + done, std::min(kRecordsPerPiece, range.count - done),
                            result.tally);
      }
    } catch (...) {
      result.failure = std::current_exception();
      std::size_t failed = first_failed_.load();
      while (index < failed && !first_failed_.compare_exchange_weak(failed, index)) {
      }
    }
  }

  // Every range but the first on a thread of its own, the first on the
  // calling thread; a range whose thread cannot be started is scanned here.
  void scan_all() {
    std::vector<std::size_t> here;
    if (!ranges_.empty()) here.push_back(0);
    {
      std::vector<std::jthread> threads;
      for (std::size_t index = 1; index < ranges_.size(); ++index) {
        try {
          threads.emplace_back([this, index] { scan(index); });
        } catch (const std::system_error&) {
          here.push_back(index);
        }
      }
      for (const std::size_t index : here) scan(index);
    }
  }

  // The sum of the tallies, or the failure of the earliest range that failed.
  ClassTally total() const {
    ClassTally sum{};
    for (const RangeResult& result : results_) {
      if (result.failure) std::rethrow_exception(result.failure);
      for (int k = 1; k <= kClassCount; ++k) sum[k] += result.tally[k];
    }
    return sum;
  }

 private:
  system::ReadFile& file_;
  const RecordTally& record_tally_;
  const std::vector<RecordRange> ranges_;
  std::vector<RangeResult> results_;
  std::atomic<std::size_t> first_failed_;
};

}  // namespace

ClassTally scan_records(system::ReadFile& file, const Today& today,
                        const std::vector<RecordRange>& ranges) {
  const RecordTally record_tally(today);
  RangeScan range_scan(file, record_tally, ranges);
  range_scan.scan_all();
  return range_scan.total();
}

}  // namespace quilmb::stats
