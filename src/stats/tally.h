// The scan's inner loop: records laid out as in USERS.DAT, each added to the
// users of its age class. The same loop runs over a map of the file and over
// a block read from it.
#pragma once

#include <array>
#include <cstdint>

#include "stats/age.h"
#include "stats/age_stats.h"
#include "stats/scan.h"

namespace quilmb::stats {

// Users per class, index 1 to 13: exact at any size of file.
using ClassTally = std::array<std::uint64_t, kClassCount + 1>;

class RecordTally {
 public:
  explicit RecordTally(const Today& today);

  // Adds the count records starting at records, whose first is record number
  // first, to tally. A rejected date piece is Type mismatch at its record,
  // thrown with the tally holding the records before it. While a map is read
  // nothing here needs destroying (see MappedFile::look).
  void add(ClassTally& tally, const char* records, std::uint64_t first, std::uint64_t count) const;

  // The class of the record number record whose kDateLength-byte date is
  // given: by the fast path where it can, else by the general rule on a copy.
  int class_of(const char* date, std::uint64_t record) const {
    const int age_class = fast_.class_of(date);
    return age_class != 0 ? age_class : general_class_of(date, record);
  }

 private:
  int general_class_of(const char* date, std::uint64_t record) const;

  Today today_;
  DigitDateClassifier fast_;
};

// The class counts as the statistics hold them: each in single precision.
void set_class_counts(AgeStats& stats, const ClassTally& tally);

}  // namespace quilmb::stats
