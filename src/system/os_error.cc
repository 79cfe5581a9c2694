#include "system/os_error.h"

namespace quilmb::system {

void fail_with_reason(int number, std::string_view reason) {
  rt::RunError error(number);
  error.because(reason);
  throw error;
}

}  // namespace quilmb::system
