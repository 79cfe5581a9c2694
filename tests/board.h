// A temporary board directory for whole-program runs of build/quilmb.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/scratch_directory_testing.h"

namespace quilmb::testing {

// The six lines joined with CR LF, the last one ended too.
std::string config_text(const std::vector<std::string>& lines);

// A configuration of the board name, user file path and bulletin base, its
// other lines a sysop's usual ones.
std::string config_with(const std::string& name, const std::string& users_path,
                        const std::string& base);

// A 256-byte user record with the 8-byte last-call date at offset 109.
std::string user_record(std::string_view date);

// UTF-8 text as code page 437 bytes: LF becomes CR LF and U+241B (the
// symbol for escape) becomes byte 27.
std::string cp437_from_utf8(std::string_view text);

std::string read_file(const std::string& path);

class Board {
 public:
  Board();

  const std::string& dir() const { return dir_; }
  std::string path(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Every entry below the board directory, as relative paths, sorted.
  std::vector<std::string> entries() const;
  // rt::ScratchDirectory's, on the board's file system, for a test's skip.
  std::string room_lacking_for(std::uintmax_t bytes) const {
    return scratch_.room_lacking_for(bytes);
  }
  std::string sparse_file_refused(std::string_view name, std::uint64_t length) const {
    return scratch_.sparse_file_refused(name, length);
  }

  struct Result {
    int exit_code = -1;  // 128 + signal when ended by one
    std::string output;  // redirected standard output
  };
  // Runs quilmb in the board directory with the clock at local time `when`,
  // standard input from /dev/null and standard output to a pipe.
  Result run(std::string_view when = "2026-12-22 12:00:00") const;

 private:
  rt::ScratchDirectory scratch_{"board"};
  std::string dir_;
};

}  // namespace quilmb::testing
