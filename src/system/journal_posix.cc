/*
 * Matches a descriptor's own device and inode, as text, against what the environment announces.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "system/journal.h"

namespace quilmb::system {

bool is_journal_stream(int fd) {
  const char* stream = std::getenv("JOURNAL_STREAM");
  struct stat info;
  if (stream == nullptr || fstat(fd, &info) != 0) return false;
  // Decimal with a colon: device 8, inode 42 gives "8:42", and the whole text must match.
  const std::string expected = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  return expected == stream;
}

}  // namespace quilmb::system
