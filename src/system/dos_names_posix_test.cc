// The drive mapping's rules, with a map given by the test; the lookup below
// a mapped drive is the whole-run tests' part.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rt/error_testing.h"
#include "system/files_posix.h"

namespace quilmb::system {
namespace {

std::optional<std::string> only_c(char letter) {
  if (letter == 'C') return std::string("/srv/dos/c");
  return std::nullopt;
}

TEST(DosRoute, MappedDrivesStartAtTheirDirectoryOthersAsBefore) {
  const struct Case {
    const char* name;
    std::string start;
    bool mapped;
    std::vector<std::string> components;
  } cases[] = {
      {"C:\\BBS\\DATA\\USERS.DAT", "/srv/dos/c", true, {"BBS", "DATA", "USERS.DAT"}},
      {"c:/bbs/stats", "/srv/dos/c", true, {"bbs", "stats"}},
      // No separator after the colon: the drive's root, the run's directory there.
      {"C:DATA\\USERS.DAT", "/srv/dos/c", true, {"DATA", "USERS.DAT"}},
      {"C:DATA\\", "/srv/dos/c", true, {"DATA", ""}},
      {"C:", "/srv/dos/c", true, {""}},
      {"D:\\BBS\\X", "", false, {"D:", "BBS", "X"}},
      {"\\BBS\\X", "/", false, {"BBS", "X"}},
      {"DATA\\\\X", "", false, {"DATA", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DosRoute route = dos_route(c.name, only_c);
    EXPECT_EQ(route.start, c.start);
    EXPECT_EQ(route.on_mapped_drive, c.mapped);
    EXPECT_EQ(route.components, c.components);
  }
}

TEST(DosRoute, OnlyUnmappedDrivesAreRefusedByTheNameRules) {
  const struct {
    const char* name;
    int expected;
  } cases[] = {
      {"C:\\BBS\\USERS.DAT", 0},
      {"c:BBS", 0},
      {"C:", 0},
      {"D:\\BBS\\USERS.DAT", rt::kPathNotFound},
      {"d:BBS", rt::kDeviceUnavailable},
      {"C:\\B:S", rt::kBadFileName},
      {"C:\\A+B", rt::kBadFileName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::error_number_of([&] { check_dos_name(c.name, only_c); }), c.expected) << c.name;
  }
}

TEST(DosRoute, AMappedDriveThatIsNotThereIsUnavailable) {
  const auto nowhere = [](char) -> std::optional<std::string> { return "/nonexistent/quilmb/c"; };
  EXPECT_EQ(rt::error_number_of([&] { host_path("C:\\USERS.DAT", nowhere); }),
            rt::kDeviceUnavailable);
  const auto a_file = [](char) -> std::optional<std::string> { return "/dev/null"; };
  EXPECT_EQ(rt::error_number_of([&] { host_path("C:\\USERS.DAT", a_file); }),
            rt::kDeviceUnavailable);
}

}  // namespace
}  // namespace quilmb::system
