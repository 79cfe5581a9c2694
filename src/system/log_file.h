// The run's log (--log): a line appended by the board's user once the run
// has ended, to a file found as the bulletins are. Failures are thrown as
// RunError with the system's words and the log's name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "system/run_walks.h"

namespace quilmb::system {

// Appends line to the file log_name names (a DOS name, walked by the run's
// walks as a bulletin's is: never through a link of another user's), creating it, exclusively, with
// the mode the umask leaves. Path/File access error, before a byte is
// written, for anything but a regular file (a directory, a FIFO, a device:
// never opened), for the same file (device and inode) as any of the files
// run_files name that exists, and for a file swapped while it was opened.
void append_to_log(const RunWalks& walks, std::string_view log_name,
                   std::span<const std::string> run_files, std::string_view line);

}  // namespace quilmb::system
