#include "system/files.h"

#include <utility>

#include "system/replacement_platform.h"

namespace quilmb::rt {

Replacement::Replacement(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

Replacement::Replacement(Replacement&& other) noexcept = default;

// The replacement assigned over goes, and with it a new file not put in place.
Replacement& Replacement::operator=(Replacement&& other) noexcept = default;

Replacement::~Replacement() = default;

Replacement::Platform& Replacement::platform(Operation operation) const {
  if (!platform_) fail(kIllegalFunctionCall, operation);
  return *platform_;
}

void Replacement::write(std::string_view bytes) { platform(Operation::kWrite).write(bytes); }

void Replacement::start_flush() noexcept {
  if (platform_) platform_->start_flush();
}

void Replacement::flush() { platform(Operation::kFlush).flush(); }

void Replacement::put_in_place(DirectoryFlush& directories) {
  platform(Operation::kReplace).put_in_place(directories);
}

}  // namespace quilmb::rt
