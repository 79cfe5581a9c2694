// Every row of the explanation table (man/explanations.tsv) provoked by a
// real run: the exact line on standard error, the report on standard output
// as it always was, the exit status among the row's; and on a terminal the
// same line once the key is hit and the screen given back. The Windows build
// runs the cases that Windows has (scripts/windows-test).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launch.h"
#include "pty_session.h"
#include "reliability.h"
#include "rt/error.h"
#include "rt/explanation.h"
#include "standard_error.h"

namespace quilmb::testing {
namespace {

using rt::Explanation;

// Where a case can be provoked. skipped() compares it with the program under test, so a kPosix
// case is passed over when that is the Windows build, and the other way round.
enum class On { kBoth, kPosix, kWindows };

// A user id no system gives out.
constexpr uid_t kUnknownUser = 54321;

// Rows that a run must be stopped half way to provoke, each by a test of its own.
const std::set<std::string_view> kProvokedElsewhere = {
    "FileSwapped",      // SwappedFile.TheFileReadIsTheOneLookedAt
    "IdentityRefused",  // RootRun.AnIdentityNotTakenEndsTheRunBeforeAnythingIsRead
    // The user's name is the test's own: RootDecision.RefusalsNameTheUserAndTheOwner
    "ReadRefusedAsUser", "WriteRefusedAsUser",
    // Permissions.AWriteRefusalSaysWhoseItIsAndTheCommandThatFixesIt, as a user
    "WriteRefusedAsOwner",
    // A user's own run: OpenToEveryone.TheUsersOwnRunAndTheCheckWarnWithTheFix and
    // OpenToEveryone.ASharedDirectoryIsNoPlaceForTheBoard
    "OpenToEveryone", "OpenToEveryoneDirectory", "OpenToEveryoneShared",
    "BoardUnreachable",  // DirectoryOption.NamesAHostDirectoryInItsExactCase
};

// One provoked run and what must come of it. Both parameterised tests take the same value:
// launch_for() uses make and env to bring the run about, and the tests compare exit_code, place
// and line with what it prints. row ties the case to the explanation table, which gives the test
// its name and the exit statuses that are allowed.
struct Case {
  Explanation row;
  std::string what;
  // Runs after set_up(), so it may count on a complete board and change only what the case is
  // about. It runs again for each test, on that test's own new board. An ASSERT in it leaves the
  // function, not the test that called it.
  std::function<void(const Board&)> make;  // from the board set_up() makes
  std::vector<std::string> env;            // the run's settings, faults included
  // Also decides how the terminal test goes: a run that ends with 0 only warns and waits for no
  // key, while the others wait for one.
  int exit_code;
  std::string place;  // of the report line; none for a warning
  // The line after "quilmb: ", and Windows' where its words differ; {board}
  // stands for the board's directory, as the run started in it.
  std::string line;
  // From here on the fields have defaults, so most entries can stop after line. Entries are filled
  // in by position: one that sets as_root has to spell out on and an empty windows_line before it.
  // An empty windows_line means that Windows prints the same words as line.
  On on = On::kBoth;
  std::string windows_line = "";
  bool as_root = false;
};

void write_config(const Board& board, const std::string& users_path, const std::string& base) {
  board.write("QUILMB.CFG", config_with("The Quiet Harbour BBS", users_path, base));
}

// The list is built on the first call and kept, so the tests' instantiation can use it whatever
// the order in which static objects are set up. Its order matters: case_name() counts the earlier
// cases of a row by their position here, so a case put before another of the same row changes that
// one's test name.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {Explanation::kUsersNone,
       "an empty user file",
       [](const Board& b) { b.write("USERS.DAT", ""); },
       {},
       0,
       "",
       "USERS.DAT: warning: no user record, so the bulletins show no users; check that line 3 of"
       " QUILMB.CFG names the board's user file"},
      {Explanation::kBoardNameTooLong,
       "a board name of 64 bytes",
       [](const Board& b) {
         // 64 bytes against the 50 that fit. The expected line quotes the length, so the two
         // change together.
         b.write("QUILMB.CFG", config_with(std::string(64, 'N'), "", "STATS"));
       },
       {},
       5,
       "040A:0003",
       "QUILMB.CFG line 1: the board name is 64 bytes; at most 50 fit in the title: shorten line"
       " 1 of QUILMB.CFG to 50 bytes"},
      {Explanation::kClassTooLarge,
       "a class of a million users",
       [](const Board& b) {
         // A sparse file of NUL records: every date reads as 0, so in 360 and up.
         b.write("USERS.DAT", "");
         // 1000001 records of 256 bytes make 256000256 bytes, which truncate() gives the file
         // without writing them. The expected line counts 1000000 users, one fewer than the
         // records, and that is the smallest number with seven digits, one too many for the
         // column.
         ASSERT_EQ(truncate(b.path("USERS.DAT").c_str(), 1000001LL * 256), 0);
       },
       {},
       5,
       "040A:0013",
       "cannot lay out bulletin row 19: the class 360 and up has 1000000 users, more than the 6"
       " digits of its column hold; check that line 3 of QUILMB.CFG names the board's user file"},
      {Explanation::kConfigLineTooLong,
       "a line of 40,000 bytes",
       [](const Board& b) {
         // 40000 bytes are past the 32767 a line may hold. The line is the first one, so the
         // report's place ends in 0001 and no later line is reached.
         b.write("QUILMB.CFG", config_with(std::string(40000, 'N'), "", "STATS"));
       },
       {},
       5,
       "0102:0001",
       "QUILMB.CFG: cannot read line 1: it is longer than 32767 bytes, the most a line holds;"
       " check that QUILMB.CFG is the board's configuration"},
      {Explanation::kClockUnreadable,
       "a clock billions of years ahead",
       [](const Board&) {},
       {"FAKETIME=+1000000000000d"},
       6,
       "0205:0000",
       "cannot read today's date: Value too large for defined data type; set the system's clock"
       " (date -s, or timedatectl set-time)",
       On::kPosix},
      {Explanation::kDateRefused,
       "a date piece starting with %",
       [](const Board& b) {
         // The first date is well formed and the second is not, so the run has to get past one
         // record before it stops. The second date of the list belongs to record 3, as both the
         // expected line and the place 0205:0003 say.
         b.write("USERS.DAT", users_file(17, {"12-20-26", "%1-01-26"}));
       },
       {},
       13,
       "0205:0003",
       "USERS.DAT: cannot read the date of record 3: a piece of \"%1-01-26\" is no number; mend"
       " the record, or check that line 3 of QUILMB.CFG names the board's user file"},
      {Explanation::kOutOfMemory, "no memory to open the user file", [](const Board&) {},
       fail_after({"open", "USERS.DAT"}, ENOMEM), 14, "0201:0000",
       "USERS.DAT: cannot open: Cannot allocate memory; memory ran out: raise the memory limit of"
       " the job that runs quilmb (ulimit -v unlimited in its shell)",
       On::kPosix},
      {Explanation::kConfigTooLarge,
       "a configuration whose sixth line ends past 1 MiB",
       [](const Board& b) {
         // Five short lines come first, then a sixth of 1048576 NUL bytes and an "f", so its CR LF
         // lies beyond 1 MiB. That line is also longer than 32767 bytes, yet the case expects the
         // bound of the whole file, exit 14, and not the bound of a line, exit 5.
         b.write("QUILMB.CFG", config_text({"a", "b", "", "STATS", "e"}) +
                                   std::string(std::size_t{1} << 20, '\0') + "f\r\n");
       },
       {},
       14,
       "0102:0006",
       "QUILMB.CFG: cannot read line 6: the file holds more than 1 MiB before its sixth line ends;"
       " check that QUILMB.CFG is the board's configuration"},
      {Explanation::kConfigMissing,
       "no QUILMB.CFG",
       [](const Board& b) { std::filesystem::remove(b.path("QUILMB.CFG")); },
       {},
       53,
       "0101:0000",
       "QUILMB.CFG: cannot open: No such file or directory; run quilmb in the board's directory,"
       " where QUILMB.CFG is: change to it first, as in cd /srv/bbs && quilmb",
       On::kBoth,
       "QUILMB.CFG: cannot open: File not found; run quilmb in the board's directory, where"
       " QUILMB.CFG is: change to it first, as in cd /d C:\\BBS && quilmb"},
      {Explanation::kUsersMissing,
       "no user file",
       [](const Board& b) { std::filesystem::remove(b.path("USERS.DAT")); },
       {},
       53,
       "0201:0000",
       "USERS.DAT: cannot open: No such file or directory; correct line 3 of QUILMB.CFG: the user"
       " file's directory, ended by \\ or /",
       On::kBoth,
       "USERS.DAT: cannot open: File not found; correct line 3 of QUILMB.CFG: the user file's"
       " directory, ended by \\ or /"},
      {Explanation::kDeviceFailure, "a read of QUILMB.CFG failing", [](const Board&) {},
       fail_after({"read", "QUILMB.CFG"}, EIO), 57, "0102:0001",
       "QUILMB.CFG: cannot read line 1: Input/output error; the disk or device failed: check it,"
       " and the system's log",
       On::kPosix},
      {Explanation::kDiskFull, "a full disk under the plain bulletin", [](const Board&) {},
       fail_after({"write", "unnamed-2"}, ENOSPC), 61, "050B:0000",
       "STATS.BBS: cannot write: No space left on device; free some space on the bulletins' disk",
       On::kPosix},
      {Explanation::kConfigShort,
       "a configuration of three lines",
       [](const Board& b) {
         // The third line is empty but ended, so it counts as read. The first line that is not
         // there is the fourth, which is where the place 0102:0004 points.
         b.write("QUILMB.CFG", config_text({"a", "b", ""}));
       },
       {},
       62,
       "0102:0004",
       "QUILMB.CFG: cannot read line 4: the file ends before it; it needs 6 lines, each ended by"
       " CR LF"},
      {Explanation::kConfigLineFeeds,
       "LF line ends",
       [](const Board& b) { b.write("QUILMB.CFG", "a\nb\n\nSTATS\ne\nf\n"); },
       {},
       62,
       "0102:0002",
       "QUILMB.CFG: cannot read line 2: line 1 holds LF line ends, and LF alone ends no line;"
       " convert its line ends to CR LF: unix2dos QUILMB.CFG, or sed -i 's/$/\\r/' QUILMB.CFG",
       On::kBoth,
       "QUILMB.CFG: cannot read line 2: line 1 holds LF line ends, and LF alone ends no line;"
       " convert its line ends to CR LF in PowerShell: (Get-Content -Encoding Oem QUILMB.CFG) |"
       " Set-Content -Encoding Oem QUILMB.CFG"},
      {Explanation::kNameForbiddenByte,
       "a ; in line 4",
       [](const Board& b) { write_config(b, "", "ST;ATS"); },
       {},
       64,
       "0401:0000",
       "ST;ATS.ANS: the name holds ';', which no DOS name holds; take it out of line 4 of"
       " QUILMB.CFG"},
      {Explanation::kNameLineFeed,
       "line 3 ended by LF alone",
       [](const Board& b) {
         b.write("QUILMB.CFG",
                 "B\r\nunused\r\nDATA\\\nBULLETIN\\STATS\r\ntop\r\nbottom\r\nmore\r\n");
       },
       {},
       64,
       "0201:0000",
       "DATA\\\\x0ABULLETIN\\STATSUSERS.DAT: the name holds an LF: line 3 of QUILMB.CFG ran on"
       " into the next, since LF alone ends no line; convert its line ends to CR LF: unix2dos"
       " QUILMB.CFG, or sed -i 's/$/\\r/' QUILMB.CFG",
       On::kBoth,
       "DATA\\\\x0ABULLETIN\\STATSUSERS.DAT: the name holds an LF: line 3 of QUILMB.CFG ran on"
       " into the next, since LF alone ends no line; convert its line ends to CR LF in"
       " PowerShell: (Get-Content -Encoding Oem QUILMB.CFG) | Set-Content -Encoding Oem"
       " QUILMB.CFG"},
      {Explanation::kNameColon,
       "a colon inside line 4",
       [](const Board& b) { write_config(b, "", "ST:ATS"); },
       {},
       64,
       "0401:0000",
       "ST:ATS.ANS: the name holds a colon after its start, where no DOS name holds one; take it"
       " out of line 4 of QUILMB.CFG, or put the drive letter first"},
      {Explanation::kNameRefused,
       "a bulletin name of 300 bytes",
       [](const Board& b) { write_config(b, "", std::string(300, 'N')); },
       {},
       64,
       "0401:0000",
       std::string(300, 'N') +
           ".ANS: cannot create or replace: File name too long; the file system takes no such"
           " name: correct line 4 of QUILMB.CFG",
       On::kPosix},
      {Explanation::kNameKeptByWindows,
       "a bulletin directory Windows keeps for a device",
       [](const Board& b) { write_config(b, "", "con.txt\\STATS"); },
       {},
       64,
       "0401:0000",
       "con.txt\\STATS.ANS: the name holds con.txt, which Windows keeps for a device or for names"
       " of its own; correct line 4 of QUILMB.CFG",
       On::kWindows},
      {Explanation::kTooManyFiles, "no descriptor left for the ANSI bulletin", [](const Board&) {},
       fail_after({"open", "unnamed-1"}, EMFILE), 67, "0401:0000",
       "STATS.ANS: cannot replace: Too many open files; raise the limit of open files of the job"
       " that runs quilmb (ulimit -n 1024 in its shell)",
       On::kPosix},
      {Explanation::kDriveNotMapped,
       "an unmapped drive and a separator",
       [](const Board& b) { write_config(b, "C:\\BBS\\DATA\\", "STATS"); },
       {},
       76,
       "0201:0000",
       "C:\\BBS\\DATA\\USERS.DAT: drive C: is not mapped; set QUILMB_DRIVE_C to its directory in"
       " the job's environment, as in QUILMB_DRIVE_C=/srv/bbs quilmb",
       On::kPosix},
      {Explanation::kDriveNotMapped,
       "an unmapped drive without a separator",
       [](const Board& b) { write_config(b, "", "c:STATS"); },
       {},
       68,
       "0401:0000",
       "c:STATS.ANS: drive C: is not mapped; set QUILMB_DRIVE_C to its directory in the job's"
       " environment, as in QUILMB_DRIVE_C=/srv/bbs quilmb",
       On::kPosix},
      {Explanation::kDriveDirectoryMissing,
       "a drive mapped to no directory",
       [](const Board& b) { write_config(b, "C:\\BBS\\DATA\\", "STATS"); },
       {"QUILMB_DRIVE_C=nowhere"},
       68,
       "0201:0000",
       "C:\\BBS\\DATA\\USERS.DAT: drive C: is mapped to nowhere: No such file or directory; set"
       " QUILMB_DRIVE_C to the drive's directory, as in QUILMB_DRIVE_C=/srv/bbs quilmb, or create"
       " it (mkdir -p nowhere)",
       On::kPosix},
      {Explanation::kDriveMissing,
       "a drive Windows does not have",
       [](const Board& b) { write_config(b, "Q:\\BBS\\", "STATS"); },
       {},
       76,
       "0201:0000",
       "Q:\\BBS\\USERS.DAT: drive Q: does not exist; correct line 3 of QUILMB.CFG, or connect the"
       " drive (net use Q: \\\\server\\share)",
       On::kWindows},
      {Explanation::kDeviceUnavailable, "no device behind the user file", [](const Board&) {},
       fail_after({"open", "USERS.DAT"}, ENXIO), 68, "0201:0000",
       "USERS.DAT: cannot open: No such device or address; the drive, device or network share is"
       " not there: connect it, or correct the name",
       On::kPosix},
      {Explanation::kReadOnlyFileSystem, "a read-only file system under the bulletins",
       [](const Board&) {}, fail_after({"open", "unnamed-1"}, EROFS), 70, "0401:0000",
       "STATS.ANS: cannot replace: Read-only file system; mount the bulletins' file system"
       " writable (mount -o remount,rw on its mount point)",
       On::kPosix},
      {Explanation::kFileBusy, "a busy user file", [](const Board&) {},
       fail_after({"open", "USERS.DAT"}, EBUSY), 70, "0201:0000",
       "USERS.DAT: cannot open: Device or resource busy; another program holds the file: run"
       " quilmb again once it is done",
       On::kPosix},
      {Explanation::kNoMedium, "no medium under QUILMB.CFG", [](const Board&) {},
       fail_after({"open", "QUILMB.CFG"}, ENOMEDIUM), 71, "0101:0000",
       "QUILMB.CFG: cannot open: No medium found; put the medium in the drive, or mount its file"
       " system",
       On::kPosix},
      {Explanation::kWrongMedium, "a medium of the wrong type", [](const Board&) {},
       fail_after({"open", "QUILMB.CFG"}, EMEDIUMTYPE), 72, "0101:0000",
       "QUILMB.CFG: cannot open: Wrong medium type; the drive cannot read this medium: use one of"
       " the right type",
       On::kPosix},
      {Explanation::kReadOnlyBulletin,
       "a read-only plain bulletin",
       [](const Board& b) { ASSERT_EQ(chmod(b.path("STATS.BBS").c_str(), 0444), 0); },
       {},
       75,
       "0501:0000",
       "STATS.BBS: cannot replace: Read-only file; make it writable for quilmb to replace it"
       " (chmod u+w STATS.BBS)",
       On::kBoth,
       "STATS.BBS: cannot replace: Read-only file; make it writable for quilmb to replace it"
       " (attrib -r STATS.BBS)"},
      {Explanation::kIsADirectory,
       "a directory for the ANSI bulletin",
       [](const Board& b) {
         // An old bulletin of that name has to go first, since create_directory() does not turn a
         // file into a directory.
         std::filesystem::remove(b.path("STATS.ANS"));
         std::filesystem::create_directory(b.path("STATS.ANS"));
       },
       {},
       75,
       "0401:0000",
       "STATS.ANS: cannot create or replace: Is a directory; a file is needed there: rename the"
       " directory, or correct the name",
       On::kBoth,
       "STATS.ANS: cannot replace: Is a directory; a file is needed there: rename the directory, or"
       " correct the name"},
      {Explanation::kNotARegularFile,
       "a FIFO for the user file",
       [](const Board& b) {
         // mkfifo() fails with EEXIST while the name is taken, so the user file is removed first.
         std::filesystem::remove(b.path("USERS.DAT"));
         // An ordinary open of a FIFO for reading waits until somebody opens it for writing, and
         // here nobody does. The case therefore also shows that the run refuses the file instead
         // of hanging on it.
         ASSERT_EQ(mkfifo(b.path("USERS.DAT").c_str(), 0600), 0);
       },
       {},
       75,
       "0201:0000",
       "USERS.DAT: cannot open: Not a regular file; quilmb reads and replaces only regular files,"
       " never a FIFO, socket or device"},
      {Explanation::kBoardRefused,
       "a board of a user the system does not know",
       [](const Board& b) { ASSERT_EQ(chown(b.dir().c_str(), kUnknownUser, 0), 0); },
       {},
       75,
       "0010:0000",
       "{board}: cannot become its owner: user 54321 has no entry in the user database; give the"
       " board directory and QUILMB.CFG to a user the system knows, not nobody",
       On::kPosix,
       "",
       true},
      {Explanation::kOthersMayWrite,
       "root's QUILMB.CFG that everyone may write",
       [](const Board& b) { ASSERT_EQ(chmod(b.path("QUILMB.CFG").c_str(), 0666), 0); },
       {},
       75,
       "0010:0000",
       "{board}: cannot become its owner: everyone may write QUILMB.CFG; root's run stays root only"
       " where root alone may write the board, and becomes the board's user only where that user"
       " and root alone may: chmod o-w QUILMB.CFG",
       On::kPosix,
       "",
       true},
      {Explanation::kBoardWritableByOthers,
       "an administrator's run on a board folder everyone may change",
       [](const Board& b) { ASSERT_EQ(chmod(b.dir().c_str(), 0777), 0); },
       {},
       75,
       "0010:0000",
       ".: Everyone may change it, and a run with an administrator's rights takes a board only"
       " where nobody else may: remove their rights (icacls . /inheritance:d /T, then icacls ."
       " /remove:g *S-1-1-0 /T), or run quilmb as the board's own account",
       On::kWindows},
      {Explanation::kBoardWritableByOthers,
       "an administrator's run on a QUILMB.CFG everyone may change",
       [](const Board& b) { ASSERT_EQ(chmod(b.path("QUILMB.CFG").c_str(), 0666), 0); },
       {},
       75,
       "0010:0000",
       "QUILMB.CFG: Everyone may change it, and a run with an administrator's rights takes a board"
       " only where nobody else may: remove their rights (icacls QUILMB.CFG /inheritance:d /T,"
       " then icacls QUILMB.CFG /remove:g *S-1-1-0 /T), or run quilmb as the board's own account",
       On::kWindows},
      {Explanation::kUnsafeStep,
       "nobody's link to root's bulletin",
       [](const Board& b) {
         // out/ and its link are nobody's; the link leads back to root's board.
         write_config(b, "", "out/STATS");
         b.write("out/STATS.BBS", "old plain");
         // A relative target is taken from the directory that holds the link, so this leads from
         // out/ to the STATS.ANS in the board's own directory.
         std::filesystem::create_symlink("../STATS.ANS", b.path("out/STATS.ANS"));
         // lchown() changes the link itself. chown() would follow it and give the board's
         // STATS.ANS to nobody, and then link and target would have one owner and there would be
         // nothing to refuse.
         ASSERT_EQ(lchown(b.path("out/STATS.ANS").c_str(), 65534, 65534), 0);
         // The directory gets the same owner as the link in it, so the step from nobody's entries
         // to root's is the one the link makes.
         ASSERT_EQ(chown(b.path("out").c_str(), 65534, 65534), 0);
       },
       {},
       75,
       "0401:0000",
       "out/STATS.ANS: cannot create or replace: a directory or link of one user leads to an"
       " entry of another's; a link or directory of another user may lead only to that user's"
       " entries: give it to the board's user (chown -h bbs:bbs on it, bbs being that user and"
       " group), or correct the name",
       On::kPosix,
       "",
       true},
      {Explanation::kDotDotAfterLink,
       "'..' after nobody's link, back up to root's user file",
       [](const Board& b) {
         // out is nobody's link to nobody's n: out\.. is above n, root's board.
         write_config(b, "out\\..\\", "STATS");
         std::filesystem::create_directory(b.path("n"));
         std::filesystem::create_symlink("n", b.path("out"));
         // As above, lchown() is needed to reach the link. n has its own chown() on the next line,
         // so that link and target both belong to nobody and only the step up from n changes the
         // owner.
         ASSERT_EQ(lchown(b.path("out").c_str(), 65534, 65534), 0);
         ASSERT_EQ(chown(b.path("n").c_str(), 65534, 65534), 0);
       },
       {},
       75,
       "0201:0000",
       "out\\..\\USERS.DAT: cannot open: '..' after the link out is taken from where the link"
       " points, and going up from there reaches another user's entry; name the directory"
       " without '..' after a link, or correct the name",
       On::kPosix,
       "",
       true},
      {Explanation::kReadRefused, "a user file the job may not read", [](const Board&) {},
       fail_after({"open", "USERS.DAT"}, EACCES), 75, "0201:0000",
       "USERS.DAT: cannot open: Permission denied; the job's user must be able to read the file"
       " and search each directory on its way (chmod u+r on the file, chmod u+x on each"
       " directory, as their owner)",
       On::kPosix},
      {Explanation::kWriteRefused, "a bulletin directory the job may not write",
       [](const Board&) {}, fail_after({"open", "unnamed-1"}, EACCES), 75, "0401:0000",
       "STATS.ANS: cannot replace: Permission denied; the job's user must be able to write the"
       " bulletin and its directory (chmod u+w on both, as their owner)",
       On::kPosix},
      {Explanation::kDirectoryMissing,
       "no directory for the bulletins",
       [](const Board& b) { write_config(b, "", "BULLETIN\\STATS"); },
       {},
       76,
       "0401:0000",
       "BULLETIN\\STATS.ANS: cannot create: the directory BULLETIN does not exist; create it"
       " (mkdir -p BULLETIN), or correct line 4 of QUILMB.CFG",
       On::kBoth,
       "BULLETIN\\STATS.ANS: cannot create: the directory BULLETIN does not exist; create it"
       " (mkdir BULLETIN), or correct line 4 of QUILMB.CFG"},
      {Explanation::kDirectoryMissing,
       "no directory for the user file",
       [](const Board& b) { write_config(b, "DATA\\", "STATS"); },
       {},
       76,
       "0201:0000",
       "DATA\\USERS.DAT: cannot open: the directory DATA does not exist; create it (mkdir -p"
       " DATA), or correct line 3 of QUILMB.CFG",
       On::kBoth,
       "DATA\\USERS.DAT: cannot open: the directory DATA does not exist; create it (mkdir DATA),"
       " or correct line 3 of QUILMB.CFG"},
      {Explanation::kNotADirectory,
       "a file where line 3 needs a directory",
       [](const Board& b) { write_config(b, "USERS.DAT\\", "STATS"); },
       {},
       76,
       "0201:0000",
       "USERS.DAT\\USERS.DAT: cannot open: USERS.DAT is a file, not a directory; correct line 3"
       " of QUILMB.CFG"},
      {Explanation::kPathRefused,
       "a link to itself on the way to the bulletins",
       [](const Board& b) {
         write_config(b, "", "loop/STATS");
         // The link names itself, so following it never arrives anywhere and the system gives up
         // with ELOOP, whose text the expected line quotes.
         std::filesystem::create_symlink("loop", b.path("loop"));
       },
       {},
       76,
       "0401:0000",
       "loop/STATS.ANS: cannot create or replace: Too many levels of symbolic links; correct the"
       " name, or the symbolic links on its way",
       On::kPosix},
  };
  return all;
}

// The table's row for an explanation, found by searching from the top. It throws where there is
// none, so a case cannot go on with a row that the table lacks. case_name() calls it too, while
// the tests are being registered and no test is running yet.
const rt::ExplanationRow& row_of(Explanation explanation) {
  for (const rt::ExplanationRow& row : rt::explanation_rows()) {
    if (row.explanation == explanation) return row;
  }
  throw std::runtime_error("no such row");
}

// Whether the row lists exit_code among its statuses. exits is a text of numbers with blanks
// between them, since one row can come with several: an unmapped drive ends with 76 or with 68.
// The numbers are read and compared whole, so 6 is not found in 62. An empty text holds none.
bool comes_with(const rt::ExplanationRow& row, int exit_code) {
  std::istringstream exits{std::string(row.exits)};
  for (int exit; exits >> exit;) {
    if (exit == exit_code) return true;
  }
  return false;
}

// Why the case cannot be provoked here; empty where it can.
std::string skipped(const Case& c) {
  const On here = program_is_windows() ? On::kWindows : On::kPosix;
  // The platform is asked about before the user, so a case that fails on both counts gives the
  // platform as its reason.
  if (c.on != On::kBoth && c.on != here) {
    return c.on == On::kPosix ? "provoked only on POSIX systems" : "provoked only on Windows";
  }
  // Only root may give a file to another user, and the cases marked as_root do that or are about a
  // run that root starts.
  if (c.as_root && geteuid() != 0) return "needs root, to give files to nobody";
  return "";
}

// Each case a test of its own, named by its row (and a number from the
// row's second case on), skipped where it cannot be provoked.
class Explanations : public ::testing::TestWithParam<Case> {
 protected:
  // A skip in SetUp() keeps the test's body from running, so neither test below has to ask again,
  // and no board is made for a case that cannot run here.
  void SetUp() override {
    const std::string why = skipped(GetParam());
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

// Makes a test name from the row's name. gtest wants the names to differ, so a later case of the
// same row gets a number: the first kDriveNotMapped case has the bare name, the second ends in 2.
// The count goes by info.index, which is the place in cases() only because the suite is
// instantiated from that same list in its order.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const std::string_view row = row_of(info.param.row).name;
  int earlier = 0;
  for (std::size_t i = 0; i < info.index; ++i) earlier += row_of(cases()[i].row).name == row;
  return std::string(row) + (earlier == 0 ? "" : std::to_string(earlier + 1));
}

// The whole of what standard error should hold: the prefix, the line for the platform the program
// was built for, and one line feed. The first {board} is replaced, and only here, since each
// test's board has a directory of its own.
std::string expected_line(const Case& c, const Board& board) {
  std::string line = program_is_windows() && !c.windows_line.empty() ? c.windows_line : c.line;
  if (const std::size_t at = line.find("{board}"); at != std::string::npos) {
    line.replace(at, std::string_view("{board}").size(), board.dir());
  }
  return "quilmb: " + line + "\n";
}

// The case's board, and its run's launch.
Launch launch_for(const Board& board, const Case& c) {
  // set_up() comes first because make removes or overwrites files that it has written. In the
  // other order the board would be whole again and the run would have nothing to complain of.
  set_up(board);
  c.make(board);
  bool faults = false;
  // One setting that begins with QUILMB_FAULT_ is enough to ask Launch for a run with faults. The
  // other cases, including those that set only FAKETIME or a drive, run without.
  for (const std::string& setting : c.env) faults = faults || setting.starts_with("QUILMB_FAULT_");
  Launch launch(board.dir(), faults);
  launch.env = c.env;
  return launch;
}

// Goes by the list of cases and not by what ran, so a row whose case is skipped on this platform
// still counts. A name in kProvokedElsewhere counts merely by being listed: whoever removes the
// test noted beside it has to take the name out as well, or the row is no longer provoked and
// nothing here says so.
TEST(ExplanationTable, EveryRowHasACaseBelow) {
  std::set<std::string_view> provoked;
  for (const Case& c : cases()) provoked.insert(row_of(c.row).name);
  provoked.insert(kProvokedElsewhere.begin(), kProvokedElsewhere.end());
  for (const rt::ExplanationRow& row : rt::explanation_rows()) {
    EXPECT_TRUE(provoked.contains(row.name)) << row.name << " has no case";
  }
}

// Runs the case with standard error caught apart from standard output, so the explanation can be
// compared exactly while the report is looked for where it has always been, at the end of the
// output.
TEST_P(Explanations, StandardErrorSaysTheCauseBesideTheSameReport) {
  const Case& c = GetParam();
  Board board;
  const CaughtRun caught = run_with_error_to_file(launch_for(board, c));
  EXPECT_EQ(caught.result.exit_code, c.exit_code);
  // Checks the table and not the program: the statuses a row lists must include the one its case
  // ends with.
  EXPECT_TRUE(comes_with(row_of(c.row), c.exit_code))
      << row_of(c.row).name << " does not list exit status " << c.exit_code;
  // Compares the whole of standard error, so a second line or a stray byte fails the test too.
  EXPECT_EQ(caught.error, expected_line(c, board));
  if (c.place.empty()) {
    // A warning has no place and the run ends well, so no report line may appear anywhere in the
    // output.
    EXPECT_EQ(caught.result.output.find(" in module QUILMB10 "), std::string::npos);
  } else {
    // The message comes from the exit code, so a case states only the address of its report.
    EXPECT_TRUE(caught.result.output.ends_with(report(rt::error_message(c.exit_code), c.place)))
        << caught.result.output;
  }
}

// The rows of the screen from row `first` on, joined: the line wraps at the
// edge.
std::string screen_from(const PtySession& session, int first, std::size_t length) {
  // Stops as soon as there is enough text, or at row 25. If the screen ends first, the result is
  // shorter than length and the caller's comparison fails. The cut at the end drops whatever the
  // last row holds beyond the line.
  std::string text;
  for (int row = first; row <= 25 && text.size() < length; ++row) text += session.row_text(row);
  return text.substr(0, length);
}

// The screen's text without its blanks: wine's console breaks its lines
// where it counts the screen's escape sequences as cells.
std::string screen_without_blanks(const PtySession& session) {
  // Text looked for in the result must have its blanks removed as well, as the terminal test does
  // with the expected line.
  std::string text;
  for (int row = 1; row <= 25; ++row) text += session.row_text(row);
  std::erase(text, ' ');
  return text;
}

// The same case on a terminal, where output and error share one screen. The explanation must not
// show while the run waits for its key, and once the run has ended it must stand below what the
// run drew, with the cursor on a fresh row after it.
TEST_P(Explanations, OnATerminalTheLineComesAfterTheKeyAndTheScreen) {
  const Case& c = GetParam();
  Board board;
  PtySession session({command_line(launch_for(board, c)), board.dir()});
  if (c.exit_code != 0) {
    ASSERT_TRUE(session.wait_for_key_wait());
    // "quilmb:" holds no blank, so it can be looked for in the packed text as it is. The check has
    // to come before the key is sent, because the line is expected right after it.
    EXPECT_EQ(screen_without_blanks(session).find("quilmb:"), std::string::npos)
        << "before the key";
    session.send("x");
  }
  // Waiting for the end makes sure that the screen is complete before it is read below.
  ASSERT_EQ(session.wait_for_exit(), c.exit_code);
  std::string line = expected_line(c, board);
  // The line feed moves the cursor and leaves no character on the screen, so it is taken off
  // before the comparison.
  line.pop_back();
  std::string packed = line;
  std::erase(packed, ' ');
  EXPECT_NE(screen_without_blanks(session).find(packed), std::string::npos);
  // The checks below count rows and columns, which wine's console does not break in the same
  // places. There the packed text above has to do.
  if (program_is_windows()) return;
  // Its own rows, after the last one of the screen the run drew.
  int after = 0;
  // Looks for the last row the run itself drew: the key prompt after an error or, in a run that
  // only warns, the row about the plain bulletin. The loop does not stop at the first match, so
  // the lowest one counts.
  for (int row = 1; row <= 25; ++row) {
    const std::string text = session.row_text(row);
    if (text.starts_with("Hit any key to return to system") ||
        (c.exit_code == 0 && text.find("Generating STATS.BBS") != std::string::npos)) {
      after = row;
    }
  }
  // Without a match after would stay 0 and the checks below would measure from the top of the
  // screen.
  ASSERT_GT(after, 0);
  EXPECT_EQ(screen_from(session, after + 1, line.size()), line);
  // Adding 79 before dividing by 80 rounds up to whole rows: 160 characters take 2 rows, 161 take
  // 3. With after at 10, a line of 160 fills rows 11 and 12 and the cursor belongs on row 13. A
  // line that just fills its last row must not leave an empty row behind it.
  EXPECT_EQ(session.cursor_row(), after + 1 + static_cast<int>((line.size() + 79) / 80));
  EXPECT_EQ(session.cursor_column(), 1);
}

// gtest's listing shows a case by what it provokes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// The first argument, the prefix, is empty, so the tests are called Explanations and the name from
// case_name(). ValuesIn() keeps the order of cases(), which case_name() relies on.
INSTANTIATE_TEST_SUITE_P(, Explanations, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace quilmb::testing
