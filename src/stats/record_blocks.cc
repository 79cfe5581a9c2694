/*
 * Reads consecutive records through one reused, aligned buffer and hands each block to the
 * callback in record order. The buffer is made on the first read and overwritten by each later
 * block, so a callback must finish with the records, or copy them, before it returns.
 */
#include "stats/record_blocks.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "rt/error.h"
#include "stats/scan_plan.h"

namespace quilmb::stats {

namespace {

// A copy into a buffer aligned this far runs several times faster.
constexpr std::size_t kBufferAlignment = 64;

}  // namespace

void RecordBlocks::read(std::uint64_t first, std::uint64_t count, const Take& take) {
  char* const records = block();
  for (std::uint64_t done = 0; done < count; done += kRecordsPerBlock) {
    const std::uint64_t block_first = first + done;
    const std::uint64_t block_records = std::min(kRecordsPerBlock, count - done);
    const std::size_t wanted = block_records * kRecordSize;
    const std::size_t got = rt::at_operation(rt::Operation::kReadRecord, block_first, [&] {
      // Records are numbered from 1, so record 2 starts at byte 256.
      return file_.read_at((block_first - 1) * kRecordSize, records, wanted);
    });
    // After a short read the rest of the buffer still holds an earlier block, which would pass for
    // records.
    std::memset(records + got, 0, wanted - got);
    take(records, block_first, block_records);
  }
}

char* RecordBlocks::block() {
  if (storage_.empty()) {
    // The extra 64 bytes let the start move up to an aligned address with a whole block still
    // behind it.
    storage_.resize(kRecordsPerBlock * kRecordSize + kBufferAlignment);
    void* start = storage_.data();
    std::size_t room = storage_.size();
    block_ = static_cast<char*>(
        std::align(kBufferAlignment, kRecordsPerBlock * kRecordSize, start, room));
  }
  return block_;
}

}  // namespace quilmb::stats
