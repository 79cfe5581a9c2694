// make-example-users: writes an example USERS.DAT whose last-call dates spread
// over all 13 age classes, counted back from today, so the example board
// always shows a chart. Usage in kUsage.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.h"

namespace {

// After "Usage: " and the program's name.
constexpr std::string_view kUsage =
    " [--records=N] FILE\n"
    "Write FILE, a board's user file of 256-byte records whose last-call dates,\n"
    "counted back from today, spread over all 13 classes of days since the last\n"
    "call: the example board's USERS.DAT.\n"
    "\n"
    "  -n, --records=N  write N records, 0 to 16777216 (192 when not told);\n"
    "                   record 1 is counted by no class\n"
    "  -h, --help       show this help and exit\n";

constexpr int kRecordSize = 256;
constexpr int kLastCallOffset = 109;
constexpr std::uint64_t kMostRecords = 16777216;  // 4 GiB

// Users per age class, newest first, of the 191 users of the example board;
// record 1 comes on top of these. Other numbers of users keep these shares.
constexpr int kClasses = 13;
constexpr std::uint64_t kUsersPerClass[kClasses] = {41, 27, 19, 15, 12, 10, 8, 7, 6, 5, 4, 4, 33};
constexpr std::uint64_t kExampleUsers = 191;
constexpr std::uint64_t kExampleRecords = kExampleUsers + 1;

// The users of each class for `users` in all: the example's shares, each
// rounded down, and the users left over given to the classes whose shares
// lost the most by it (the newer class of two that lost alike).
void share_out(std::uint64_t users, std::uint64_t (&per_class)[kClasses]) {
  std::uint64_t given = 0;
  for (int k = 0; k < kClasses; ++k) {
    per_class[k] = kUsersPerClass[k] * users / kExampleUsers;
    given += per_class[k];
  }
  bool taken[kClasses] = {};
  for (; given < users; ++given) {
    int most = -1;
    std::uint64_t most_lost = 0;
    for (int k = 0; k < kClasses; ++k) {
      const std::uint64_t lost = kUsersPerClass[k] * users % kExampleUsers;
      if (!taken[k] && (most < 0 || lost > most_lost)) {
        most = k;
        most_lost = lost;
      }
    }
    taken[most] = true;
    ++per_class[most];
  }
}

std::string record(std::uint64_t number, std::uint64_t days_ago) {
  std::string bytes(kRecordSize, '\0');
  const std::string name = "Caller " + std::to_string(number);
  bytes.replace(0, name.size(), name);
  std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days_ago) * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%y", &local);
  bytes.replace(kLastCallOffset, 8, date);
  return bytes;
}

// Well inside the class: 30-day months put a calendar date a few days off.
// The oldest class spreads over some 48 years, short of the century a
// two-digit year would take it round.
std::uint64_t days_ago(int k, std::uint64_t i) {
  return static_cast<std::uint64_t>(k) * 30 + 8 + (i * 13) % 15 +
         (k == kClasses - 1 ? (i % 1600) * 11 : 0);
}

// The name it was run by: make-example-users in the build,
// quilmb-example-users as the package installs it.
std::string_view program = "make-example-users";

std::string usage() { return "Usage: " + std::string(program) + std::string(kUsage); }

int usage_fault(std::string_view fault) {
  const std::string text = std::string(program) + ": " + std::string(fault) + "\n" + usage();
  std::fwrite(text.data(), 1, text.size(), stderr);
  return quilmb::cli::kUsageStatus;
}

bool read_count(std::string_view text, std::uint64_t& count) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  return !text.empty() && error == std::errc() && stop == end && count <= kMostRecords;
}

bool write_users(const char* path, std::uint64_t records) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  bool written = true;
  const auto put = [&](const std::string& bytes) {
    written = written && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  };
  std::uint64_t number = 0;
  if (records > 0) put(record(++number, 0));
  std::uint64_t per_class[kClasses];
  share_out(records > 0 ? records - 1 : 0, per_class);
  for (int k = 0; k < kClasses; ++k) {
    for (std::uint64_t i = 0; i < per_class[k]; ++i) put(record(++number, days_ago(k, i)));
  }
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0) {
    program = argv[0];
    program.remove_prefix(program.find_last_of('/') + 1);
  }
  using quilmb::cli::OptionRule;
  constexpr OptionRule kOptions[] = {{"records", 'n', true}, {"help", 'h', false}};
  const quilmb::cli::CommandLine line = quilmb::cli::read_command_line(
      std::span<const char* const>(argv + (argc > 0 ? 1 : 0),
                                   argc > 0 ? static_cast<std::size_t>(argc - 1) : 0),
      kOptions);
  if (!line.fault.empty()) return usage_fault(line.fault);
  std::uint64_t records = kExampleRecords;
  for (const quilmb::cli::GivenOption& option : line.options) {
    if (option.rule->long_name == "help") {
      const std::string text = usage();
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    if (!read_count(option.value, records)) {
      return usage_fault("invalid number of records " + quilmb::cli::quoted_argument(option.value));
    }
  }
  if (line.operands.empty()) return usage_fault("missing file operand");
  if (line.operands.size() > 1) {
    return usage_fault(quilmb::cli::extra_operand_fault(line.operands[1]));
  }
  const char* path = line.operands[0].data();
  if (!write_users(path, records)) {
    std::perror(path);
    return 1;
  }
  return 0;
}
