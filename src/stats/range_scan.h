// The records of USERS.DAT read in ranges, each range by a thread of its own
// (the first by the calling thread), and tallied by class.
#pragma once

#include <vector>

#include "stats/date_survey.h"
#include "stats/scan.h"
#include "stats/scan_plan.h"
#include "stats/tally.h"
#include "system/read_file.h"

namespace quilmb::stats {

// The users of each class in those ranges, summed. Results and failures are
// those of one scan through the ranges in order: of a refused date piece and
// a failed read, the one met first in record order is thrown.
// Each range is scanned window by window, records_per_window at a time.
// With a survey, the dates are surveyed into it in the same pass, in record
// order, and it is filled before the failure, if any, is thrown.
ClassTally scan_records(system::ReadFile& file, const Today& today,
                        const std::vector<RecordRange>& ranges,
                        std::uint64_t records_per_window = kRecordsPerWindow,
                        DateSurvey* survey = nullptr);

}  // namespace quilmb::stats
