// A class's part that each platform defines for itself. The class declares
// `struct Platform;` and holds one as a PlatformPart; each platform's .cc
// defines the struct and makes it with make_platform_part. The shared header
// so names none of a platform's types, and the class moves and goes without
// knowing them.
#pragma once

#include <memory>
#include <utility>

namespace quilmb::system {

template <typename Part>
using PlatformPart = std::unique_ptr<Part, void (*)(Part*) noexcept>;

// Where Part is defined: a new one, made from args.
template <typename Part, typename... Args>
PlatformPart<Part> make_platform_part(Args&&... args) {
  return PlatformPart<Part>(new Part(std::forward<Args>(args)...),
                            [](Part* part) noexcept { delete part; });
}

}  // namespace quilmb::system
