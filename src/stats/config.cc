/*
 * Turns the bytes of the configuration file into its six lines. Bytes pass from the source through
 * fill() into a buffer, and peek_byte() and next_byte() take them from there, dropping NUL bytes
 * and stopping at Ctrl-Z. next_line() builds lines from what is left, so it sees neither buffer
 * edges nor NUL bytes. load_config() wraps this in opening and closing the file.
 */
#include "stats/config.h"

#include <algorithm>
#include <string>
#include <utility>

#include "rt/error.h"
#include "rt/format.h"
#include "system/read_file.h"

namespace quilmb::stats {

namespace {
// Cannot be mistaken for a byte, since those are handed on as 0 to 255.
constexpr int kEnd = -1;
constexpr char kCtrlZ = 26;
}  // namespace

std::size_t ConfigLineReader::fill() {
  if (taken_ == kMostConfigBytes) {
    // A source that ends right at the bound is read whole.
    char beyond;
    // The probe may take one byte past the bound, which is neither kept nor counted.
    if (source_(&beyond, 1) == 0) return 0;
    rt::fail(rt::kOutOfStringSpace, "the configuration is over 1 MiB before its sixth line ends",
             rt::Explanation::kConfigTooLarge);
  }
  const std::size_t got = source_(buffer_, std::min(sizeof buffer_, kMostConfigBytes - taken_));
  taken_ += got;
  return got;
}

// Leaves the byte in place, so repeated calls give the same one. Once ended_ is set, each later
// call gives kEnd without asking the source again.
int ConfigLineReader::peek_byte() {
  while (!ended_) {
    if (position_ == size_) {
      size_ = fill();
      position_ = 0;
      if (size_ == 0) {
        ended_ = true;
        break;
      }
    }
    const char byte = buffer_[position_];
    if (byte == kCtrlZ) {
      ended_ = true;
      break;
    }
    // Without the cast a byte 0xFF could come out as -1 where char is signed, and pass for kEnd.
    if (byte != 0) return static_cast<unsigned char>(byte);
    ++position_;
  }
  return kEnd;
}

int ConfigLineReader::next_byte() {
  const int byte = peek_byte();
  if (byte != kEnd) ++position_;
  return byte;
}

std::string ConfigLineReader::next_line() {
  int byte = next_byte();
  if (byte == kEnd) rt::fail(rt::kInputPastEndOfFile);
  std::string line;
  bool after_line_feed = false;
  last_end_ = LineEnd::kEndOfData;
  for (; byte != kEnd; byte = next_byte()) {
    // In "\n\rc\r" the first CR follows a LF and joins the line; the second ends it, giving
    // "\n\rc".
    if (byte == '\r' && !after_line_feed) {
      last_end_ = LineEnd::kCr;
      if (peek_byte() == '\n') {
        next_byte();
        last_end_ = LineEnd::kCrLf;
      }
      break;
    }
    // Tested after the CR, so a line of exactly kLongestText bytes can still end.
    if (line.size() == rt::kLongestText) rt::fail(rt::kIllegalFunctionCall);
    line.push_back(static_cast<char>(byte));
    after_line_feed = byte == '\n';
  }
  return line;
}

ConfigLines read_config_lines(ConfigLineReader& reader, const LineSeen& seen) {
  ConfigLines lines;
  std::string* const fields[] = {&lines.bbs_name,      &lines.config_line2, &lines.users_path,
                                 &lines.bulletin_base, &lines.top_line,     &lines.bottom_line};
  int number = 0;
  int first_with_line_feed = 0;
  for (std::string* field : fields) {
    ++number;
    try {
      *field =
          rt::at_operation(rt::Operation::kReadLine, number, [&] { return reader.next_line(); });
    } catch (rt::RunError& error) {
      // LF line ends, which end no line, are why the lines ran out.
      if (error.number() == rt::kInputPastEndOfFile && first_with_line_feed != 0) {
        error.explained_as(rt::Explanation::kConfigLineFeeds,
                           {{"lfline", std::to_string(first_with_line_feed)}});
      }
      throw;
    }
    if (first_with_line_feed == 0 && field->find('\n') != std::string::npos) {
      first_with_line_feed = number;
    }
    if (seen) seen(number, *field, reader.last_line_end());
  }
  return lines;
}

LoadedConfig load_config(const system::RunWalks& walks, std::optional<system::FoundFile> found,
                         const LineSeen& seen) {
  return rt::about_file(kConfigName, [&] {
    system::ReadFile file =
        found ? system::ReadFile::open_found(walks, std::move(*found), kConfigName)
              : system::ReadFile::open(walks, kConfigName);
    ConfigLineReader reader(
        [&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
    ConfigLines lines = read_config_lines(reader, seen);
    rt::at_operation(rt::Operation::kClose, 0, [&] { file.close(); });
    return LoadedConfig{std::move(lines), file.host_path()};
  });
}

}  // namespace quilmb::stats
