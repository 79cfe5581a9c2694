// The file is looked at through a memory map, a window of records at a time;
// where the system will not map it, or a window loses pages while it is read,
// the window is read again by plain reads, block by block, as a scan without
// the map would read it, so results and failures are the same either way.
// Each range has its own thread, map and tally; the failure of the earliest
// range that failed is the one a scan in record order would have met first.
#include "stats/range_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "rt/error.h"
#include "stats/record_blocks.h"
#include "system/mapped_file.h"

namespace quilmb::stats {

namespace {

// One thread's reader of the file: its own map and, when needed, its own block.
class ThreadReader {
 public:
  ThreadReader(system::ReadFile& file, const RecordTally& record_tally,
               std::uint64_t records_per_window, const DateSurveyor* surveyor)
      : record_tally_(record_tally),
        surveyor_(surveyor),
        mapped_(file.handle(), records_per_window * kRecordSize),
        blocks_(file) {}

  // Records first to first + count - 1, at most a window of them; with a
  // surveyor their dates are surveyed into dates, as far as they were read.
  void add_window(std::uint64_t first, std::uint64_t count, ClassTally& tally, DateSurvey& dates) {
    const char* window_records = mapped_.map((first - 1) * kRecordSize, count * kRecordSize);
    ClassTally window{};
    DateSurvey window_dates;
    const auto take = [&](const char* records, std::uint64_t from, std::uint64_t records_count) {
      if (surveyor_ == nullptr) {
        record_tally_.add(window, records, from, records_count);
      } else {
        surveyor_->add(window_dates, window, record_tally_, records, from, records_count);
      }
    };
    if (window_records == nullptr || !mapped_.look([&] { take(window_records, first, count); })) {
      window = {};
      window_dates = {};
      try {
        blocks_.read(first, count, take);
      } catch (...) {
        dates.merge(std::move(window_dates));  // a date that stops the run before the failed read
        throw;
      }
    }
    for (int k = 1; k <= kClassCount; ++k) tally[k] += window[k];
    dates.merge(std::move(window_dates));
  }

 private:
  const RecordTally& record_tally_;
  const DateSurveyor* surveyor_;
  system::MappedFile mapped_;
  RecordBlocks blocks_;
};

struct RangeResult {
  ClassTally tally{};
  DateSurvey dates;
  std::exception_ptr failure;
};

// The ranges of one scan and what each gave. A range stops at its first
// failure, and gives up once an earlier range has failed: nothing after that
// failure can be the one reported. A survey of the dates goes on past a date
// that stops the run, to the end or to a failed read.
class RangeScan {
 public:
  RangeScan(system::ReadFile& file, const RecordTally& record_tally,
            std::vector<RecordRange> ranges, std::uint64_t records_per_window,
            const DateSurveyor* surveyor)
      : file_(file),
        record_tally_(record_tally),
        surveyor_(surveyor),
        ranges_(std::move(ranges)),
        records_per_window_(records_per_window),
        results_(ranges_.size()),
        first_failed_(ranges_.size()) {}

  void scan(std::size_t index) {
    RangeResult& result = results_[index];
    // Of a date that stops the run and a failed read, the date came first.
    const auto first_failure = [&](std::exception_ptr failure) {
      return result.dates.stop ? std::make_exception_ptr(result.dates.stop->error) : failure;
    };
    try {
      ThreadReader reader(file_, record_tally_, records_per_window_, surveyor_);
      const RecordRange range = ranges_[index];
      for (std::uint64_t done = 0; done < range.count; done += records_per_window_) {
        if (first_failed_.load(std::memory_order_relaxed) < index) return;
        reader.add_window(range.first + done, std::min(records_per_window_, range.count - done),
                          result.tally, result.dates);
      }
      if (result.dates.stop) result.failure = first_failure(nullptr);
    } catch (...) {
      result.failure = first_failure(std::current_exception());
      if (surveyor_ != nullptr) result.dates.cut_short = std::current_exception();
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

  // The dates surveyed, in record order.
  void take_dates(DateSurvey& survey) {
    for (RangeResult& result : results_) survey.merge(std::move(result.dates));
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
  const DateSurveyor* surveyor_;
  const std::vector<RecordRange> ranges_;
  const std::uint64_t records_per_window_;
  std::vector<RangeResult> results_;
  std::atomic<std::size_t> first_failed_;
};

}  // namespace

ClassTally scan_records(system::ReadFile& file, const Today& today,
                        const std::vector<RecordRange>& ranges, std::uint64_t records_per_window,
                        DateSurvey* survey) {
  const RecordTally record_tally(today);
  std::optional<DateSurveyor> surveyor;
  if (survey != nullptr) surveyor.emplace(today, year_from_clock());
  RangeScan range_scan(file, record_tally, ranges, records_per_window,
                       surveyor ? &*surveyor : nullptr);
  range_scan.scan_all();
  if (survey != nullptr) range_scan.take_dates(*survey);
  return range_scan.total();
}

}  // namespace quilmb::stats
