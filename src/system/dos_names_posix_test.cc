// The name rules, and the drive mapping's rules with a map given by the
// test; the lookup of names is read_file_linux_test.cc's part, the lookup
// below a mapped drive the whole-run tests'.
#include "system/dos_names_posix.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/dos_names.h"

namespace quilmb::system {
namespace {

// Knows the upper-case letter alone, so the c: cases below pass just when the letter is raised
// before the map is asked.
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
      // `..` at the drive's root stays there; each takes back the one before.
      {"C:\\..\\..\\OUT\\X", "/srv/dos/c", true, {"OUT", "X"}},
      {"c:..\\BBS\\DATA\\..\\..\\..\\USERS.DAT", "/srv/dos/c", true, {"USERS.DAT"}},
      {"C:\\BBS\\.\\..\\X", "/srv/dos/c", true, {"X"}},
      {"C:\\BBS\\..", "/srv/dos/c", true, {"."}},  // still a directory
      // Elsewhere `..` climbs as the host's does.
      {"..\\..\\X", "", false, {"..", "..", "X"}},
      {"\\..\\X", "/", false, {"..", "X"}},
      {"D:\\BBS\\X", "", false, {"D:", "BBS", "X"}},
      {"\\BBS\\X", "/", false, {"BBS", "X"}},
      {"DATA\\\\X", "", false, {"DATA", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only text is worked on here, so /srv/dos/c need not exist. In
    // c:..\BBS\DATA\..\..\..\USERS.DAT the first `..` finds nothing to take back, the next two
    // remove DATA and BBS, and the last again finds nothing, which leaves USERS.DAT.
    const DosRoute route = dos_route(c.name, only_c);
    EXPECT_EQ(route.start, c.start);
    EXPECT_EQ(route.on_mapped_drive, c.mapped);
    EXPECT_EQ(route.components, c.components);
  }
}

// An expected 0 means that nothing was thrown. The byte rules run before the drive is looked up,
// so C:\B:S is a bad name even though C is mapped.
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

// Covers both ways the directory check fails: stat finds nothing at the first path, while
// /dev/null exists but is no directory.
TEST(DosRoute, AMappedDriveThatIsNotThereIsUnavailable) {
  const auto nowhere = [](char) -> std::optional<std::string> { return "/nonexistent/quilmb/c"; };
  const auto a_file = [](char) -> std::optional<std::string> { return "/dev/null"; };
  for (const DriveMap& drives : {DriveMap(nowhere), DriveMap(a_file)}) {
    EXPECT_EQ(rt::error_number_of([&] {
                require_drive_directory("C:\\USERS.DAT", dos_route("C:\\USERS.DAT", drives));
              }),
              rt::kDeviceUnavailable);
  }
}

// Uses the one-argument check, which reads the drives from the environment: the C: and z: cases
// hold only while QUILMB_DRIVE_C and QUILMB_DRIVE_Z are unset.
TEST(DosName, ForbiddenBytesAndDrives) {
  struct Case {
    std::string name;
    int expected;  // 0: accepted
  };
  std::vector<Case> cases;
  // The length 6 is needed because the control bytes start with a NUL, at which a plain C string
  // would end. The colon fails here as the third byte, where no drive's colon can stand.
  for (char byte : std::string("\"+,;<=>[]|*?:") + std::string("\0\1\t\n\r\x1f", 6)) {
    cases.push_back({std::string("AB") + byte + "C.TXT", rt::kBadFileName});
  }
  // Where char is signed, 0x80 and 0xFF are negative, so they would be refused if the test for
  // bytes below 32 compared them without a cast to unsigned.
  for (char byte : std::string(" .-_~!#$%&'()@^`{}\x7f\x80\xff\\/")) {
    cases.push_back({std::string("AB") + byte + "C.TXT", 0});
  }
  // C:\BBS\*.DAT breaks two rules at once, and the forbidden byte is reported ahead of the
  // unmapped drive. The name of 300 letters shows that the check sets no 8.3 limit on length.
  const std::vector<Case> named = {
      {"", rt::kBadFileName},
      {":X", rt::kBadFileName},
      {"1:\\X", rt::kBadFileName},
      {"CC:\\X", rt::kBadFileName},
      {"C:\\A:B", rt::kBadFileName},
      {"C:X.DAT", rt::kDeviceUnavailable},
      {"z:", rt::kDeviceUnavailable},
      {"C:\\BBS\\USERS.DAT", rt::kPathNotFound},
      {"c:/BBS/STATS.BBS", rt::kPathNotFound},
      {"C:\\BBS\\*.DAT", rt::kBadFileName},
      {std::string(300, 'A'), 0},
      {"\\BBS\\USERS.DAT", 0},
  };
  cases.insert(cases.end(), named.begin(), named.end());

  for (const Case& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(rt::error_number_of([&] { check_dos_name(c.name); }), c.expected);
  }
}

}  // namespace
}  // namespace quilmb::system
