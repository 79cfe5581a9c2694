// Whether a standard stream is systemd's journal, which takes a priority
// prefix ("<3>" for an error) at the start of each line.
#pragma once

namespace quilmb::system {

// True when JOURNAL_STREAM names the device and inode that descriptor fd is
// open on, as systemd sets it for a service's output; a stream passed on to
// a pipe or a file is no longer the journal. Never on Windows.
bool is_journal_stream(int fd);

}  // namespace quilmb::system
