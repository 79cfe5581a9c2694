// A libFuzzer target for one of the checks, named by QUILMB_FUZZ_CHECK: an
// input that breaks an invariant aborts with what broke.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const quilmb::testing::Broken broken = quilmb::testing::QUILMB_FUZZ_CHECK(input)) {
    std::fprintf(stderr, "invariant broken: %s\n", broken->c_str());
    std::abort();
  }
  return 0;
}
