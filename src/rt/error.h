// The one error value of a run: an error number, the place that failed and,
// where known, the file and the system's reason. Every rule throws it; the
// sequence of stages keeps the first in the run's outcome, from which the
// report is written once.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "rt/explanation.h"

namespace quilmb::rt {

enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The message of an error number, as the report shows it.
std::string_view error_message(int number);

// The place is shown after " at address " as SSOO:DDDD (upper-case hex):
// SS the stage, OO the operation, DDDD a detail (line, record, class or row
// number; FFFF when the number does not fit in four digits).
enum class Stage : std::uint8_t {
  kBoardUser = 0x00,  // root's run taking the board's user, before anything is read
  kConfig = 0x01,
  kScan = 0x02,
  kShares = 0x03,
  kAnsiBulletin = 0x04,
  kPlainBulletin = 0x05,
};

enum class Operation : std::uint8_t {
  kNone = 0x00,
  kOpen = 0x01,        // open or create a file (name checks included)
  kReadLine = 0x02,    // read a configuration line; detail: line number
  kFileLength = 0x03,  // take the length of the user file
  kReadRecord = 0x04,  // read a user record; detail: record number
  kDatePiece = 0x05,   // read a date piece; detail: record number, 0 for today
  kClassShare = 0x06,  // detail: class number
  kBarScale = 0x07,
  kBarLength = 0x08,  // detail: class number
  kTitleIndent = 0x09,
  kBuildRow = 0x0A,  // lay out a bulletin row; detail: row number
  kWrite = 0x0B,     // write bytes to a file
  kFlush = 0x0C,     // flush a file to the disk
  kReplace = 0x0D,   // put a finished bulletin in place of the old one
  kConsole = 0x0E,   // a console operation
  kClose = 0x0F,
  kBecomeBoardUser = 0x10,  // root's run taking the identity of the board's user
  kEnterBoard = 0x11,       // reaching the board's directory (-C, or again as the board's user)
};

struct Place {
  // None for a failure met outside every stage, such as memory running out
  // between them; it shows as 00.
  std::optional<Stage> stage;
  Operation operation = Operation::kNone;
  std::uint16_t detail = 0;
};

// "SSOO:DDDD".
std::string place_text(const Place& place);

class RunError : public std::exception {
 public:
  explicit RunError(int number);
  RunError(int number, Operation operation, std::uint64_t detail = 0);

  int number() const { return number_; }
  const Place& place() const { return place_; }

  // The file as the run built its name (empty when no file is concerned) and
  // the system's words for the failure (empty when the system gave none).
  const std::string& file_name() const { return file_name_; }
  const std::string& reason() const { return reason_; }
  // The row of the explanation table and the facts its line names; kNone
  // leaves the row to the rules of report.h.
  Explanation explanation() const { return explanation_; }
  const Facts& facts() const { return facts_; }
  // Whether the file existed, where the site knew: a bulletin that did not
  // is created, one that did is replaced.
  std::optional<bool> file_exists() const { return file_exists_; }

  // Each fills its part only when no inner layer has done so.
  RunError& at_stage(Stage stage);
  RunError& at_operation(Operation operation, std::uint64_t detail = 0);
  RunError& about_file(std::string_view name);
  RunError& because(std::string_view reason);
  RunError& explained_as(Explanation explanation, Facts facts = {});
  RunError& knowing_file_exists(bool exists);

  const char* what() const noexcept override;

 private:
  int number_;
  Place place_;
  bool operation_set_ = false;
  std::string file_name_;
  bool file_set_ = false;
  std::string reason_;
  Explanation explanation_ = Explanation::kNone;
  Facts facts_;
  std::optional<bool> file_exists_;
  std::string what_;
};

[[noreturn]] void fail(int number);
[[noreturn]] void fail(int number, Operation operation, std::uint64_t detail = 0);
[[noreturn]] void fail(int number, Explanation explanation, Facts facts = {});
// Throws number with these words as its reason, explained by that row.
[[noreturn]] void fail(int number, std::string_view reason, Explanation explanation,
                       Facts facts = {});

// Runs body; an error escaping it that has no operation yet gets this one.
template <typename Body>
decltype(auto) at_operation(Operation operation, std::uint64_t detail, Body&& body) {
  try {
    return body();
  } catch (RunError& error) {
    error.at_operation(operation, detail);
    throw;
  }
}

// Runs body; an error escaping it that names no file yet names this one.
template <typename Body>
decltype(auto) about_file(std::string_view name, Body&& body) {
  try {
    return body();
  } catch (RunError& error) {
    error.about_file(name);
    throw;
  }
}

// Runs body; an error escaping it that does not know yet whether its file
// exists gets this.
template <typename Body>
decltype(auto) knowing_file_exists(bool exists, Body&& body) {
  try {
    return body();
  } catch (RunError& error) {
    error.knowing_file_exists(exists);
    throw;
  }
}

// Runs body; an error escaping it that has no stage yet gets this one.
template <typename Body>
decltype(auto) in_stage(Stage stage, Body&& body) {
  try {
    return body();
  } catch (RunError& error) {
    error.at_stage(stage);
    throw;
  }
}

}  // namespace quilmb::rt
