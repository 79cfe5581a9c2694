// On Windows the user file is read by plain reads in large blocks: a map
// would bring nothing the reads lack, and an in-page error of a map would end
// the run where a read reports an error.
#include "system/mapped_file.h"

namespace quilmb::system {

MappedFile::MappedFile(FileHandle file, std::size_t window_size)
    : file_(file), page_size_(0), reserved_size_(window_size) {}

MappedFile::~MappedFile() = default;

void MappedFile::give_up_range() {}

const char* MappedFile::map(std::uint64_t, std::size_t) { return nullptr; }

bool MappedFile::look_through(void (*call)(void*), void* body) {
  call(body);
  return true;
}

}  // namespace quilmb::system
