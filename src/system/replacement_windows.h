// What the Windows files add to replacement.h: the calls by handle that a
// replacement makes where the system takes them, before today's ways. Only
// *_windows.cc files include it.
#pragma once

namespace quilmb::system {

// Which calls by handle the system takes, as far as the run knows: a call the
// system or its file system refused as unknown is not made again in this
// process. The tests turn one off to follow the way after it.
struct HandleCalls {
  bool posix_deletion = true;  // FileDispositionInfoEx, POSIX semantics
  bool deletion = true;        // FileDispositionInfo; else the new file is not marked
  bool posix_rename = true;    // FileRenameInfoEx, POSIX semantics
  bool rename = true;          // FileRenameInfo; else MoveFileExW by name
};

HandleCalls& handle_calls();

}  // namespace quilmb::system
