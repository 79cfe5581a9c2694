#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace quilmb::cli {
namespace {

TEST(Options, TheFirstKnownOptionDecidesAndOthersAreIgnored) {
  const struct {
    std::vector<const char*> arguments;
    Mode expected;
  } cases[] = {
      {{}, Mode::kRun},
      {{"NODE1", "-v", "--verbose", "--checks", "-h"}, Mode::kRun},
      {{"--version"}, Mode::kVersion},
      {{"/event", "--help"}, Mode::kHelp},
      {{"--check", "--help"}, Mode::kCheck},
      {{"--help", "--version"}, Mode::kHelp},
  };
  for (const auto& c : cases) EXPECT_EQ(mode_of(c.arguments), c.expected);
}

}  // namespace
}  // namespace quilmb::cli
