// The system date, as the run reads it for today's day number.
#pragma once

#include <string>

namespace quilmb::system {

// Today in local time as the 10 bytes MM-DD-YYYY, leading zeros kept.
std::string system_date_text();

// Now in local time as YYYY-MM-DD HH:MM:SS, for the log; empty when the
// system cannot tell. Never fails.
std::string local_time_text();

}  // namespace quilmb::system
