/*
 * Builds the error a run throws and fills it in while it travels outward. The fail functions throw
 * a RunError with what the failing site knows; wrappers such as in_stage and about_file catch it
 * by reference, add their part and rethrow the same object. Each setter keeps the first value it
 * was given, so the innermost layer, which knows most, wins over the outer ones.
 */
#include "rt/error.h"

#include <cstdio>
#include <utility>

namespace quilmb::rt {

std::string_view error_message(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kDivisionByZero: return "Division by zero";
    case kTypeMismatch: return "Type mismatch";
    case kOutOfStringSpace: return "Out of string space";
    case kDeviceTimeout: return "Device timeout";
    case kDeviceFault: return "Device fault";
    case kOutOfPaper: return "Out of paper";
    case kFileNotFound: return "File not found";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

std::string place_text(const Place& place) {
  // Nine characters and the terminating null: stage kScan, operation kReadRecord and detail 300
  // give "0204:012C".
  char text[10];
  std::snprintf(text, sizeof text, "%02X%02X:%04X",
                place.stage ? static_cast<unsigned>(*place.stage) : 0U,
                static_cast<unsigned>(place.operation), static_cast<unsigned>(place.detail));
  return text;
}

RunError::RunError(int number) : number_(number), what_(error_message(number)) {}

// Marks the operation as set, so an outer at_operation changes neither it nor the detail.
RunError::RunError(int number, Operation operation, std::uint64_t detail) : RunError(number) {
  at_operation(operation, detail);
}

RunError& RunError::at_stage(Stage stage) {
  if (!place_.stage) place_.stage = stage;
  return *this;
}

RunError& RunError::at_operation(Operation operation, std::uint64_t detail) {
  if (!operation_set_) {
    place_.operation = operation;
    // Clamped rather than truncated: 65536 would otherwise show as 0000 instead of FFFF.
    place_.detail = detail > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(detail);
    operation_set_ = true;
  }
  return *this;
}

RunError& RunError::about_file(std::string_view name) {
  // The flag, not an empty name, decides, so an inner layer can settle that no file is concerned.
  if (!file_set_) {
    file_name_ = name;
    file_set_ = true;
  }
  return *this;
}

RunError& RunError::because(std::string_view reason) {
  // An empty reason leaves the place open for an outer layer.
  if (reason_.empty()) reason_ = reason;
  return *this;
}

RunError& RunError::explained_as(Explanation explanation, Facts facts) {
  // Explanation and facts are taken together or not at all, so the facts always belong to the row
  // they were given with.
  if (explanation_ == Explanation::kNone) {
    explanation_ = explanation;
    facts_ = std::move(facts);
  }
  return *this;
}

RunError& RunError::knowing_file_exists(bool exists) {
  // Tests whether a value is held, not the value itself: a known false stays false.
  if (!file_exists_) file_exists_ = exists;
  return *this;
}

const char* RunError::what() const noexcept { return what_.c_str(); }

void fail(int number) { throw RunError(number); }

void fail(int number, Operation operation, std::uint64_t detail) {
  throw RunError(number, operation, detail);
}

void fail(int number, Explanation explanation, Facts facts) {
  RunError error(number);
  error.explained_as(explanation, std::move(facts));
  throw error;
}

void fail(int number, std::string_view reason, Explanation explanation, Facts facts) {
  RunError error(number);
  error.because(reason).explained_as(explanation, std::move(facts));
  throw error;
}

}  // namespace quilmb::rt
