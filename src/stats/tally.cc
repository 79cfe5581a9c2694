#include "stats/tally.h"

#include <cstring>
#include <string_view>

namespace quilmb::stats {

namespace {

// Each date lies in a cache line of its own, and the hardware does not guess
// the next one across a page: the loop asks for it this many records ahead.
constexpr std::uint64_t kRecordsAhead = 32;

}  // namespace

RecordTally::RecordTally(const Today& today) : today_(today), fast_(today.day_number, today.year) {}

void RecordTally::add(ClassTally& tally, const char* records, std::uint64_t first,
                      std::uint64_t count) const {
  for (std::uint64_t i = 0; i < count; ++i) {
    const char* date = last_call_date(records, i);
    if (i + kRecordsAhead < count) __builtin_prefetch(date + kRecordsAhead * kRecordSize);
    ++tally[class_of(date, first + i)];
  }
}

int RecordTally::general_class_of(const char* date, std::uint64_t record) const {
  // The general rule reads a copy: it never touches the map.
  char copy[kDateLength];
  std::memcpy(copy, date, kDateLength);
  return record_class(today_, std::string_view(copy, kDateLength), record);
}

void set_class_counts(AgeStats& stats, const ClassTally& tally) {
  for (int k = 1; k <= kClassCount; ++k) stats.class_count[k - 1] = single_count(tally[k]);
}

}  // namespace quilmb::stats
