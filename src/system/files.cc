/*
 * Forwards the calls on a Replacement to the platform object it owns. Once moved from it owns
 * none: write, flush and put_in_place then fail under their own operation, while start_flush,
 * which may not throw, does nothing.
 */
#include "system/files.h"

#include <utility>

#include "system/replacement_platform.h"

namespace quilmb::system {

Replacement::Replacement(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

Replacement::Replacement(Replacement&& other) noexcept = default;

// The replacement assigned over goes, and with it a new file not put in place.
Replacement& Replacement::operator=(Replacement&& other) noexcept = default;

// Defaulted here rather than in the header because unique_ptr needs the complete Platform type to
// delete it.
Replacement::~Replacement() = default;

Replacement::Platform& Replacement::platform(rt::Operation operation) const {
  if (!platform_) rt::fail(rt::kIllegalFunctionCall, operation);
  return *platform_;
}

void Replacement::write(std::string_view bytes) { platform(rt::Operation::kWrite).write(bytes); }

void Replacement::start_flush() noexcept {
  if (platform_) platform_->start_flush();
}

void Replacement::flush() { platform(rt::Operation::kFlush).flush(); }

void Replacement::put_in_place(DirectoryFlush& directories) {
  platform(rt::Operation::kReplace).put_in_place(directories);
}

}  // namespace quilmb::system
