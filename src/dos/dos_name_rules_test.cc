// The drive letter of a name, and the name rules Windows adds, tested on
// every build: they are pure rules, and the Windows build alone applies the
// latter.
#include "dos/dos_name_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"

namespace quilmb::dos {
namespace {

TEST(WindowsName, OtherNamespacesAndDeviceNamesAreBadFileNames) {
  const std::string refused[] = {
      "\\\\.\\PhysicalDrive0",
      "\\\\.\\C:\\BBS\\STATS.ANS",
      "//./COM1",
      "\\/.\\X",
      "\\\\.",
      "\\\\?\\C:\\BBS\\USERS.DAT",
      "\\??\\C:\\X",
      "/?\?/X",
      // Every device, any case, extension, blanks and points at the end.
      "CON",
      "prn",
      "Aux",
      "NUL",
      "CONIN$",
      "conout$",
      "COM0",
      "COM9",
      "lpt1",
      "LPT0",
      "COM\xFD",
      "lpt\xFD",
      "NUL.TXT",
      "CON.ANS",
      "aux.tar.gz",
      "NUL .BBS",
      "CON  ",
      "NUL.",
      "CON. . ",
      "COM1...",
      // In any component, the drive letter aside.
      "C:NUL",
      "C:\\CON\\STATS",
      "BBS\\PRN\\USERS.DAT",
      "C:/BBS/LPT3.X/",
      "\\\\server\\NUL\\X",
      "BULLETIN\\CONIN$.ANS",
      "DATA\\COM\xFD\\USERS.DAT",
  };
  for (const std::string& name : refused) {
    EXPECT_EQ(rt::error_number_of([&] { check_windows_name(name); }), rt::kBadFileName) << name;
  }
  const std::string accepted[] = {
      "\\\\server\\share\\BBS\\STATS",
      "//server/share/USERS.DAT",
      "\\\\..\\X",
      "\\.\\X",
      "CONSOLE.ANS",
      "COM10",
      "LPT",
      "COM",
      "NULL",
      "AUXI\\X",
      "XCON",
      " CON",
      "C.ON",
      "COM\xFC",
      "COM\xFB",
      "LPT\xB2",
      "CON_X\\STATS",
      "C:\\BBS\\STATS",
      "C:STATS",
      "STATS.CON",
      "NUL_\\X",
      "USERS.DAT",
      "C:",
  };
  for (const std::string& name : accepted) {
    EXPECT_EQ(rt::error_number_of([&] { check_windows_name(name); }), 0) << name;
  }
}

// The letter the messages and QUILMB_DRIVE_* name, whatever case the name
// gives it.
TEST(DriveLetter, IsTheFirstByteInUpperCase) {
  for (const auto& [name, letter] :
       {std::pair{"c:", "C"}, {"C:\\BBS", "C"}, {"a:STATS.ANS", "A"}, {"z:/x", "Z"}, {"Q:", "Q"}}) {
    ASSERT_TRUE(has_drive_letter(name)) << name;
    EXPECT_EQ(drive_letter(name), letter) << name;
  }
}

}  // namespace
}  // namespace quilmb::dos
