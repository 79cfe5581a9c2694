// The drive letter of a name, and the name rules Windows adds, tested on
// every build: they are pure rules, and the Windows build alone applies the
// latter.
#include "dos/dos_name_rules.h"

#include <gtest/gtest.h>

#include <optional>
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
      // The shares of a host that are pipes, not folders.
      "\\\\localhost\\pipe\\x",
      "//host/PIPE/x",
      "\\\\host/Pipe. \\x",
      "\\\\10.0.0.1\\mailslot\\m",
      "\\\\host\\ipc$",
      "\\\\host\\IPC$\\",
      "BULLETIN\\CONIN$.ANS",
      "DATA\\COM\xFD\\USERS.DAT",
  };
  for (const std::string& name : refused) {
    EXPECT_EQ(rt::error_number_of([&] { check_windows_name(name); }), rt::kBadFileName) << name;
  }
  const std::string accepted[] = {
      "\\\\server\\share\\BBS\\STATS",
      "//server/share/USERS.DAT",
      "\\\\server\\pipes\\X",
      "\\\\server\\share\\pipe\\X",
      "\\\\pipe\\share\\X",
      "BBS\\pipe\\X",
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

// A link leads to a file only by a path or by a drive's or a host's name;
// the rest of the system's names (devices, pipes, volumes by number) lead
// elsewhere, and a host's pipe share is refused by check_windows_name after.
TEST(DosNameRules, ALinkLeadsToAFileOnlyByAPathADriveOrAHost) {
  using From = LinkLead::From;
  const struct {
    std::string target;
    bool relative;
    std::optional<From> from;
    std::string rest;
  } cases[] = {
      {"STATS.ANS", true, From::kLinksDirectory, "STATS.ANS"},
      {"..\\DATA\\USERS.DAT", true, From::kLinksDirectory, "..\\DATA\\USERS.DAT"},
      {"\\BBS\\STATS.ANS", true, From::kLinksDrive, "\\BBS\\STATS.ANS"},
      {"\\??\\C:\\BBS\\STATS.ANS", false, From::kDrive, "C:\\BBS\\STATS.ANS"},
      {"\\??\\d:", false, From::kDrive, "d:"},
      {"\\??\\UNC\\host\\share\\X", false, From::kHost, "host\\share\\X"},
      {"\\??\\unc\\host\\pipe\\x", false, From::kHost, "host\\pipe\\x"},
      {"\\??\\pipe\\x", false, std::nullopt, ""},
      {"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\X", false, std::nullopt, ""},
      {"\\??\\GLOBALROOT\\Device\\Null", false, std::nullopt, ""},
      {"\\??\\C:X", false, std::nullopt, ""},
      {"\\Device\\NamedPipe\\x", false, std::nullopt, ""},
      {"C:\\BBS", false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const std::optional<LinkLead> lead = link_lead(c.target, c.relative);
    ASSERT_EQ(lead.has_value(), c.from.has_value()) << c.target;
    if (!lead) continue;
    EXPECT_EQ(lead->from, *c.from) << c.target;
    EXPECT_EQ(lead->rest, c.rest) << c.target;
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
