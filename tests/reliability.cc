/*
 * Prepares boards for quilmb to run on and turns what a run leaves behind into values that can be
 * compared. The set_up functions fill a board, and two snapshots, one from before a run and one
 * from after, go to differences. take_census runs the program once with tracing on, and a call
 * picked from its list becomes environment settings for a later launch through stop_after or
 * fail_after. Between calls, state lives on disk alone.
 */
#include "reliability.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "launch.h"

namespace quilmb::testing {

namespace {

// QUILMB.CFG keeps the DOS spelling, but here a backslash would be part of a file name, so paths
// meant for the disk are converted first.
std::string with_slashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

}  // namespace

void set_up(const Board& board, const BoardSetup& setup) {
  board.write("QUILMB.CFG", config_text({"The Quiet Harbour BBS", "unused", setup.users_path,
                                         setup.bulletin_base, "Welcome, caller!", "See you soon."}));
  // The path is joined as it stands, so it must be empty or end in a separator: "DATA\" gives
  // DATA/USERS.DAT.
  board.write(with_slashes(setup.users_path) + "USERS.DAT", users_file(setup.records, setup.dates));
  if (setup.old_bulletins) {
    const std::string base = with_slashes(setup.bulletin_base);
    board.write(base + ".ANS", kOldAnsi);
    board.write(base + ".BBS", kOldPlain);
  }
}

BoardSetup BulletinFolder::setup() const {
  BoardSetup setup;
  setup.bulletin_base = name + separator + "STATS";
  setup.old_bulletins = old_bulletins;
  return setup;
}

void set_up(const Board& board, const BulletinFolder& folder) {
  set_up(board, folder.setup());
  // Without old bulletins nothing has been written into the folder, so it is made here; an
  // existing one is kept.
  std::filesystem::create_directories(board.path(folder.name));
}

std::string users_file(std::size_t records, const std::vector<std::string>& dates) {
  std::string users;
  users.reserve(records * 256);
  for (std::size_t r = 1; r <= records; ++r) {
    // Record 2 takes dates[0]: with 17 records and 4 dates, each date is used 4 times and record
    // 17 takes dates[3]. The dates must not be empty once there are two records, because of the
    // modulo.
    users += user_record(r == 1 ? "%%-%%-%%" : dates[(r - 2) % dates.size()]);
  }
  return users;
}

Snapshot snapshot(const Board& board) {
  Snapshot files;
  for (const std::string& name : board.entries()) {
    const std::filesystem::path path = board.path(name);
    // The link itself is examined, not its target, so a dangling link is recorded instead of being
    // read.
    const auto status = std::filesystem::symlink_status(path);
    if (std::filesystem::is_symlink(status)) {
      files[name] = "-> " + std::filesystem::read_symlink(path).string();
    } else if (std::filesystem::is_directory(status)) {
      files[name] = "/";
    } else {
      files[name] = board.read(name);
    }
  }
  return files;
}

std::vector<std::string> differences(const Snapshot& actual, const Snapshot& expected) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : actual) {
    const auto other = expected.find(name);
    if (other == expected.end()) {
      found.push_back(name + " is new");
    } else if (other->second != bytes) {
      found.push_back(name + (bytes.size() < 64 ? " holds \"" + bytes + "\"" : " changed"));
    }
  }
  for (const auto& [name, bytes] : expected) {
    if (actual.count(name) == 0) found.push_back(name + " is gone");
  }
  return found;
}

std::string display_part(const std::string& normal_output, int states) {
  // State 0 keeps 1 line and state 3 keeps 19. If the output has fewer lines, end becomes npos and
  // substr returns all of it.
  const int lines = 1 + 6 * states;
  std::size_t end = 0;
  for (int i = 0; i < lines && end != std::string::npos; ++i) {
    end = normal_output.find("\r\n", end);
    if (end != std::string::npos) end += 2;
  }
  return normal_output.substr(0, end);
}

std::string report(std::string_view message, std::string_view place) {
  return "\r\n" + std::string(message) + " in module QUILMB10 at address " + std::string(place) +
         "\r\n";
}

std::array<long, 13> shown_counts(const std::string& plain) {
  // Row 7 is the first class row; each row is 79 bytes and CR LF after the
  // top line, and the count stands right-aligned in columns 20 to 25.
  std::array<long, 13> counts{};
  std::size_t at = plain.find("\r\n") + 2 + 5 * 81;
  for (long& count : counts) {
    count = std::stol(plain.substr(at + 19, 6));
    at += 81;
  }
  return counts;
}

Census take_census(const Board& board, const std::vector<std::string>& env) {
  // The trace lies beside the board's folder, not in it, so it cannot turn up among the board's
  // entries.
  const std::string trace = board.dir() + ".trace";
  Launch launch(board.dir(), true);
  launch.env.insert(launch.env.end(), env.begin(), env.end());
  launch.env.push_back("QUILMB_FAULT_TRACE=" + trace);
  Census census{run(launch), {}};
  std::ifstream lines(trace);
  for (std::string op, file; lines >> op >> file;) census.calls.push_back({op, file});
  unlink(trace.c_str());
  return census;
}

Call first_record_read(const std::vector<Call>& calls) {
  for (const Call& call : calls) {
    if (call.file == "USERS.DAT" && (call.op == "mmap" || call.op == "pread" || call.op == "read")) {
      return call;
    }
  }
  // No such call gives a Call with both strings empty, which callers must check for before
  // building settings from it.
  return {};
}

std::vector<std::string> stop_after(const Call& call, int nth) {
  return {"QUILMB_FAULT_OP=" + call.op, "QUILMB_FAULT_FILE=" + call.file,
          "QUILMB_FAULT_CALL=" + std::to_string(nth), "QUILMB_FAULT_STOP=1"};
}

std::vector<std::string> fail_after(const Call& call, int err, int nth) {
  return {"QUILMB_FAULT_OP=" + call.op, "QUILMB_FAULT_FILE=" + call.file,
          "QUILMB_FAULT_CALL=" + std::to_string(nth), "QUILMB_FAULT_ERRNO=" + std::to_string(err)};
}

// QUILMB_FIGURES_DIR, when set, keeps the figures of a build for another
// processor apart from this build's.
void write_figures(std::string_view name, const std::string& markdown) {
  const char* setting = std::getenv("QUILMB_FIGURES_DIR");
  // An unset or empty variable falls back to the macro of the same name, a path fixed at build
  // time.
  const std::filesystem::path dir =
      setting != nullptr && *setting != '\0' ? setting : QUILMB_FIGURES_DIR;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name) << markdown;
}

}  // namespace quilmb::testing
