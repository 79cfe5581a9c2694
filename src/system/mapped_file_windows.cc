// On Windows the user file is read by plain reads in large blocks: a map
// would bring nothing the reads lack, and an in-page error of a map would end
// the run where a read reports an error.
#include "system/mapped_file.h"

namespace quilmb::system {

struct MappedFile::Platform {};

MappedFile::MappedFile(FileHandle, std::size_t) : platform_(make_platform_part<Platform>()) {}

const char* MappedFile::map(std::uint64_t, std::size_t) { return nullptr; }

bool MappedFile::look_through(void (*call)(void*), void* body) {
  call(body);
  return true;
}

}  // namespace quilmb::system
