// The configuration stage: six lines of QUILMB.CFG, taken as bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "stats/config_lines.h"
#include "system/read_file.h"

namespace quilmb::stats {

// How a configuration line ended.
enum class LineEnd { kCrLf, kCr, kEndOfData };

// The most a configuration may take before its sixth line ends, NUL bytes
// included: far above any real one (six lines of the longest text take under
// 200 KiB), and a bound on the work of a file of any size.
inline constexpr std::size_t kMostConfigBytes = std::size_t{1} << 20;

// Reads configuration lines from a byte source. A line ends at CR (a LF
// right after it is taken with it) unless the CR follows a LF; NUL bytes are
// dropped; the data ends at the end of the source or at the first Ctrl-Z.
// At most kMostConfigBytes are taken from the source: a line that needs a
// byte past them is Out of string space.
class ConfigLineReader {
 public:
  // fill(buffer, size) returns the number of bytes it put there, 0 at the end.
  using Source = std::function<std::size_t(char* buffer, std::size_t size)>;
  explicit ConfigLineReader(Source source) : source_(std::move(source)) {}

  // Input past end of file when the data is exhausted before the line's first
  // byte; Illegal function call for a line longer than a text can hold.
  std::string next_line();
  // How the line next_line() last returned ended.
  LineEnd last_line_end() const { return last_end_; }

 private:
  int next_byte();  // -1 at the end of the data
  int peek_byte();
  std::size_t fill();  // the next bytes of the source into buffer_, 0 at its end

  Source source_;
  char buffer_[4096];
  std::size_t size_ = 0;
  std::size_t position_ = 0;
  std::size_t taken_ = 0;  // from the source so far
  bool ended_ = false;
  LineEnd last_end_ = LineEnd::kEndOfData;
};

// Shown each line as it is read: its number from 1, its bytes and its end.
using LineSeen = std::function<void(int number, const std::string& line, LineEnd end)>;

inline constexpr char kConfigName[] = "QUILMB.CFG";

ConfigLines read_config_lines(ConfigLineReader& reader, const LineSeen& seen = {});

// The configuration read, and the host's path of the very file read.
struct LoadedConfig {
  ConfigLines lines;
  std::string host_path;
};

// Opens "QUILMB.CFG", reads it and closes it: the file found, when the run
// found and judged it before (system/identity.h), else the one in the
// current directory.
// walks: the run's, which find the file.
LoadedConfig load_config(const system::RunWalks& walks, std::optional<system::FoundFile> found,
                         const LineSeen& seen = {});

}  // namespace quilmb::stats
