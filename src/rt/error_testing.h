// For tests: the error a body stops the run with.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "rt/error.h"

namespace quilmb::rt {

// The whole error a body throws, place included; a test failure when none.
inline RunError error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const RunError& error) {
    return error;
  }
  ADD_FAILURE() << "no error thrown";
  return RunError(0);
}

// The error number only, 0 when it returns.
template <typename Body>
int error_number_of(Body&& body) {
  try {
    body();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace quilmb::rt
