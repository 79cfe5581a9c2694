// A file read through a memory map one piece at a time, for a scan that
// looks at a few bytes of every record: no system call and no copy per record,
// no more memory than one piece whatever the size of the file, and none for
// the holes of a sparse file, on any file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "system/file_handle.h"
#include "system/platform_part.h"

namespace quilmb::system {

class MappedFile {
 public:
  // Borrows file, open for reading, for pieces of up to piece_size bytes.
  // While any exists a SIGBUS handler is in place; each thread may look
  // through its own MappedFile at the same time as the others.
  MappedFile(FileHandle file, std::size_t piece_size);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps a piece, the size bytes (at most piece_size) at offset, in place of
  // the last one and returns the first of them; nullptr when this file cannot
  // be mapped, and then never will be (the caller reads it instead). Pieces
  // whose offsets are multiples of 2 MiB are mapped fastest (large pages).
  const char* map(std::uint64_t offset, std::size_t size);

  // Runs look, which reads the piece last mapped, and returns true. When the
  // file no longer holds a page that look touches (it was cut short since),
  // look is ended by a jump, without the SIGBUS that would end the run, and
  // false is returned: what look gathered is void. So while look reads the
  // piece it must hold nothing that needs destroying.
  template <typename Look>
  bool look(Look&& body) {
    using Body = std::remove_reference_t<Look>;
    return look_through([](void* it) { (*static_cast<Body*>(it))(); }, &body);
  }

 private:
  // The map as the platform keeps it.
  struct Platform;

  bool look_through(void (*call)(void*), void* body);

  PlatformPart<Platform> platform_;
};

}  // namespace quilmb::system
