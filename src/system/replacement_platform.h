// What each platform's file layer gives a Replacement: the new file, written,
// flushed and put in place. It is removed when it goes, unless put in place.
#pragma once

#include <string_view>

#include "system/files.h"

namespace quilmb::system {

class Replacement::Platform {
 public:
  virtual ~Platform() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void start_flush() noexcept = 0;
  virtual void flush() = 0;
  virtual void put_in_place(DirectoryFlush& directories) = 0;
};

}  // namespace quilmb::system
