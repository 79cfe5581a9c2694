// For tests: the error number a body stops the run with, 0 when it returns.
#pragma once

#include "rt/error.h"

namespace quilmb::rt {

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
