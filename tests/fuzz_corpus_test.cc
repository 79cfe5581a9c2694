// The fuzzing invariants over the committed seed corpus and over every input
// that once broke one (fuzz/regressions/<target>/), so that each stays fixed
// in an ordinary test run, without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board.h"
#include "checks.h"

namespace quilmb::testing {
namespace {

TEST(FuzzCorpus, EveryInputKeepsItsInvariants) {
  const struct {
    std::string target;
    Broken (*check)(std::string_view);
  } targets[] = {
      {"config_lines", check_config_lines},
      {"read_number", check_read_number},
      {"pipeline", check_pipeline},
  };
  for (const auto& t : targets) {
    int inputs = 0;
    for (const char* kind : {"corpus", "regressions"}) {
      const std::filesystem::path dir = std::filesystem::path(QUILMB_FUZZ_DIR) / kind / t.target;
      if (!std::filesystem::exists(dir)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++inputs;
        EXPECT_EQ(t.check(read_file(entry.path().string())), std::nullopt) << entry.path();
      }
    }
    EXPECT_GT(inputs, 0) << "no seed corpus for " << t.target;
  }
}

}  // namespace
}  // namespace quilmb::testing
