// Records of USERS.DAT read by plain reads, a block at a time, in record
// order: the scan's way where a map fails.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "stats/scan.h"
#include "system/read_file.h"

namespace quilmb::stats {

class RecordBlocks {
 public:
  // Given the records of a block, the number of the first and their count.
  using Take = std::function<void(const char* records, std::uint64_t first, std::uint64_t count)>;

  explicit RecordBlocks(system::ReadFile& file) : file_(file) {}

  // Records first to first + count - 1, each block of at most kRecordsPerBlock
  // records given to take. A failed read is at kReadRecord with the block's
  // first record; a file cut short under the reads reads as NUL bytes from
  // where it ends.
  void read(std::uint64_t first, std::uint64_t count, const Take& take);

 private:
  char* block();

  system::ReadFile& file_;
  std::vector<char> storage_;  // made when first needed
  char* block_ = nullptr;
};

}  // namespace quilmb::stats
