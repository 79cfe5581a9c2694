// The one table from operating-system errors to the run's error numbers.
#pragma once

namespace quilmb::rt {

// The error number for errno value err met by a file operation.
int error_for_errno(int err);

}  // namespace quilmb::rt
