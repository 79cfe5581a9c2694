/*
 * Checks, on a real file system, how DOS file names are judged and turned into host paths, how
 * files are read in sequence and at offsets, and how a bulletin is replaced whole. A fixture gives
 * the disk tests a scratch directory, and they compare the full listing of it with the names they
 * expect, so a stray temporary file fails a test as surely as wrong contents do. A replacement
 * goes through create, write, flush and put_in_place in that order, and the target keeps its old
 * state until the last step. Refusals are compared by run error number and, in many tests, by the
 * operation they are charged to. The umask, the current directory, signal handlers and the file
 * size limit belong to the whole process, so code that changes them puts them back.
 */
#include "system/files_posix.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/os_error.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

// POSIX umask() can only report the mask by setting a new one, so the mask is 0 for a moment
// before the second call restores it. A file created by another thread in between would get too
// wide a mode.
mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Each test runs in a fresh directory of its own, made the current one.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // mkdtemp needs the six X's at the very end and overwrites them in place, so the pattern is a
    // mutable string that afterwards holds the name of the directory made.
    std::string pattern = (fs::temp_directory_path() / "quilmb-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }

  // Leaves the scratch directory before deleting it. Directories first get their owner's
  // permissions back, since remove_all could not empty one that a test had set to 0555.
  void TearDown() override {
    fs::current_path(old_cwd_);
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      // The entry's own status is asked for, not that of what it links to: permissions() follows
      // links, so a link to /tmp would otherwise have the mode of /tmp itself changed.
      if (fs::is_directory(entry.symlink_status())) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    fs::remove_all(dir_);
  }

  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // when this returns. An existing file is emptied first.
  static void make_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A file that cannot be opened reads as an empty string, so comparing with a nonempty text also
  // proves that the file exists.
  static std::string contents_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every entry below dir, hidden ones included, relative to it.
  static std::set<std::string> tree_of(const fs::path& dir = ".") {
    std::set<std::string> names;
    // The iterator lists links to directories but does not go into them, so even a link out of the
    // scratch directory adds just its own name.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      names.insert(entry.path().lexically_relative(dir).string());
    }
    return names;
  }

  // stat follows links, so this is the mode of the file at the end of them. The mask drops the
  // file type and keeps the permission, set-id and sticky bits.
  static mode_t mode_of(const fs::path& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  fs::path dir_;

 private:
  fs::path old_cwd_;
};

TEST(DosName, ForbiddenBytesAndDrives) {
  struct Case {
    std::string name;
    int expected;  // 0: accepted
  };
  std::vector<Case> cases;
  // The second string is built with an explicit length because it begins with a NUL byte, at which
  // a plain conversion would stop and leave no control bytes to try.
  for (char byte : std::string("\"+,;<=>[]|*?:") + std::string("\0\1\t\n\r\x1f", 6)) {
    cases.push_back({std::string("AB") + byte + "C.TXT", rt::kBadFileName});
  }
  // Both separators are among the accepted bytes: AB\C.TXT passes though no directory AB exists,
  // as this check judges the spelling and not the disk.
  for (char byte : std::string(" .-_~!#$%&'()@^`{}\x7f\x80\xff\\/")) {
    cases.push_back({std::string("AB") + byte + "C.TXT", 0});
  }
  // Just a single letter before the colon counts as a drive. With a separator after it the path is
  // not found, without one the device is unavailable, and a forbidden byte later in the name
  // outweighs both. The name of 300 letters passes here because host_path is what refuses its
  // length.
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

TEST_F(FilesTest, HostPathMatchesComponentsWithoutRegardToCase) {
  fs::create_directories("Data");
  make_file("Data/Users.dat", "");
  // Three names differing in case alone need a file system that tells case apart; on another they
  // would fall together into one directory.
  for (const char* name : {"bbs", "BBS", "Bbs"}) fs::create_directory(name);
  make_file("STATS.BBS", "");
  make_file("stats.bbs", "");
  make_file("sTATS.BBS", "");

  // The absolute case joins a host path with slashes to DOS components with backslashes, so both
  // separators must work within one name.
  const std::string absolute = dir_.string();
  // Capitals sort before small letters in byte order, so bBs, which has no exact match, takes BBS
  // out of BBS, Bbs and bbs. A doubled separator becomes one, a trailing one stays, and "." and
  // ".." are carried over, not folded away.
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"DATA\\USERS.DAT", "Data/Users.dat"},
      {"data/users.dat", "Data/Users.dat"},
      {"Data\\Users.dat", "Data/Users.dat"},
      {"bBs\\x", "BBS/x"},  // several candidates: the first in byte order
      {"bbs\\x", "bbs/x"},  // as written when it exists
      {"Stats.Bbs", "STATS.BBS"},
      {"stats.bbs", "stats.bbs"},
      {"DATA\\New.Txt", "Data/New.Txt"},  // a new file keeps its name as written
      {"DATA\\\\USERS.DAT", "Data/Users.dat"},
      {".\\DATA\\..\\data\\USERS.DAT", "./Data/../Data/Users.dat"},
      {"DATA\\", "Data/"},
      {absolute + "\\DATA\\USERS.DAT", absolute + "/Data/Users.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(host_path(c.name), c.expected);
  }
}

TEST_F(FilesTest, HostPathRefusesMissingDirectoriesAndOverlongNames) {
  make_file("USERS.DAT", "");
  // A dangling link: GONE matches its name, but there is no directory behind it to go into.
  fs::create_symlink("nowhere", "gone");
  // A component of 300 bytes is too long only once its directory has been found: below the missing
  // NOPE, the missing directory is what gets reported.
  const struct {
    std::string name;
    int expected;
  } cases[] = {
      {"NOPE\\USERS.DAT", rt::kPathNotFound},
      {"NOPE\\DEEPER\\USERS.DAT", rt::kPathNotFound},
      {"users.dat\\X", rt::kPathNotFound},  // a file where a directory is needed
      {"GONE\\X", rt::kPathNotFound},
      {std::string(300, 'a'), rt::kBadFileName},
      {"NOPE\\" + std::string(300, 'a'), rt::kPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(rt::error_number_of([&] { host_path(c.name); }), c.expected);
  }
}

TEST_F(FilesTest, OpenForReadingRefusals) {
  fs::create_directory("QUILMB.CFG");
  const struct {
    std::string name;
    int expected;
  } cases[] = {
      {"USERS.DAT", rt::kFileNotFound},
      {"quilmb.cfg", rt::kPathFileAccessError},  // a directory
      {"NOPE\\USERS.DAT", rt::kPathNotFound},
      {"USERS?.DAT", rt::kBadFileName},
      {"C:USERS.DAT", rt::kDeviceUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    const rt::RunError error = rt::error_of([&] { ReadFile::open(c.name); });
    EXPECT_EQ(error.number(), c.expected);
    // Even a name refused for its spelling is charged to the opening, so a caller sees one
    // operation whatever the cause.
    EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
  }
  // A failed opening for reading must not have created the file.
  EXPECT_FALSE(fs::exists("USERS.DAT"));
}

TEST_F(FilesTest, ReadsInSequenceAndAtOffsetsShortOnlyAtTheEnd) {
  std::string bytes;
  // The pattern repeats every 251 bytes, which does not fit the 300-byte reads: byte 300 is 49,
  // not 0, so a block read from the wrong place shows.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
  fs::create_directory("Bbs");
  make_file("Bbs/users.dat", bytes);

  ReadFile file = ReadFile::open("BBS\\USERS.DAT");
  EXPECT_EQ(file.length(), 1000u);

  std::string read_back;
  std::vector<std::size_t> counts;
  char buffer[300];
  std::size_t got;
  // The count is recorded before the loop tests it, so the final 0 is in the list too: 1000 bytes
  // come as three times 300, then 100, then 0.
  do {
    got = file.read(buffer, sizeof buffer);
    counts.push_back(got);
    read_back.append(buffer, got);
  } while (got > 0);
  EXPECT_EQ(counts, (std::vector<std::size_t>{300, 300, 300, 100, 0}));
  EXPECT_EQ(read_back, bytes);

  // These run after the sequential reads have reached the end, so the offset alone must decide
  // what is read. From 900, 100 of the 300 bytes asked for are left; at or past the end the answer
  // is 0 and no error, even for the largest offset.
  const struct {
    std::uint64_t offset;
    std::size_t size;
    std::size_t expected;
  } reads[] = {
      {0, 300, 300}, {250, 10, 10}, {900, 300, 100}, {999, 300, 1}, {1000, 300, 0},
      {UINT64_MAX, 300, 0},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE("offset " + std::to_string(r.offset));
    ASSERT_EQ(file.read_at(r.offset, buffer, r.size), r.expected);
    // substr throws for a start past the end of the string, so the offset is held to 1000, where
    // it yields the empty string expected.
    EXPECT_EQ(std::string(buffer, r.expected),
              bytes.substr(std::min<std::uint64_t>(r.offset, bytes.size()), r.expected));
  }
  file.close();
}

TEST_F(FilesTest, LengthAndOffsetsBeyondFourGigabytes) {
  // Cut to 32 bits, 5 GiB would become 1 GiB, so a narrowed offset would land among the zeros of
  // the hole and fill all ten bytes instead of reading END.
  constexpr std::uint64_t kLength = (std::uint64_t{5} << 30) + 3;
  make_file("big.dat", "");
  // Extending by truncate leaves a hole that takes no disk space on file systems with sparse
  // files; where the size is refused the test is skipped.
  if (truncate("big.dat", kLength - 3) != 0) GTEST_SKIP() << "no sparse file of 5 GiB here";
  // Append mode is needed: a plain output stream would cut the file back to nothing before
  // writing.
  std::ofstream("big.dat", std::ios::binary | std::ios::app) << "END";

  ReadFile file = ReadFile::open("BIG.DAT");
  EXPECT_EQ(file.length(), kLength);
  char buffer[10];
  ASSERT_EQ(file.read_at(kLength - 3, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "END");
}

TEST_F(FilesTest, NewBulletinAppearsOnlyWhenPutInPlaceWithTheUmaskMode) {
  Replacement replacement = Replacement::create("STATS.BBS");
  replacement.write("first ");
  replacement.write(std::string(5000, 'x'));
  EXPECT_FALSE(fs::exists("STATS.BBS"));
  DirectoryFlush directories;
  replacement.flush();
  replacement.put_in_place(directories);

  EXPECT_EQ(contents_of("STATS.BBS"), "first " + std::string(5000, 'x'));
  // With a umask of 022 this is 0644. A new file left at the 0600 that mkstemp gives would fail
  // here.
  EXPECT_EQ(mode_of("STATS.BBS"), 0666 & ~current_umask());
  EXPECT_EQ(tree_of(), (std::set<std::string>{"STATS.BBS"}));
}

TEST_F(FilesTest, ReplacedBulletinKeepsItsNameAndMode) {
  make_file("stats.bbs", "old contents");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so the check below
  // shows that the mode came from the old file.
  fs::permissions("stats.bbs", static_cast<fs::perms>(0640));

  Replacement replacement = Replacement::create("STATS.BBS");
  replacement.write("new");
  // Until the new file is put in place, readers of the target still see the whole old text.
  EXPECT_EQ(contents_of("stats.bbs"), "old contents");
  DirectoryFlush directories;
  replacement.flush();
  replacement.put_in_place(directories);

  EXPECT_EQ(contents_of("stats.bbs"), "new");
  EXPECT_EQ(mode_of("stats.bbs"), 0640u);
  EXPECT_EQ(tree_of(), (std::set<std::string>{"stats.bbs"}));
}

TEST_F(FilesTest, ReplacementNotPutInPlaceLeavesNoTrace) {
  make_file("OLD.BBS", "old contents");
  // Once with a target to preserve and once with none, where an abandoned bulletin must not appear
  // at all.
  for (const char* name : {"OLD.BBS", "NEW.BBS"}) {
    SCOPED_TRACE(name);
    {
      Replacement replacement = Replacement::create(name);
      replacement.write("half a bulletin");
      // The unfinished file passes to the new object, which can go on writing. Both objects are
      // destroyed at the end of the block, and neither may leave the file behind.
      Replacement moved = std::move(replacement);
      moved.write(" and more");
    }
    EXPECT_EQ(contents_of("OLD.BBS"), "old contents");
    EXPECT_EQ(tree_of(), (std::set<std::string>{"OLD.BBS"}));
  }
}

TEST_F(FilesTest, ReplacementFollowsSymbolicLinksAndKeepsThem) {
  fs::create_directory("real");
  make_file("real/Target.bbs", "old");
  fs::create_symlink("real/Target.bbs", "link.bbs");
  fs::create_symlink("link.bbs", "chain.bbs");
  // A link's text is relative to the directory the link is in, so this one leads from real back up
  // and into real again.
  fs::create_symlink("../real/made.bbs", "real/dangling.bbs");

  // What --check shows: the file that would be replaced, through the links.
  const ReplacementTarget chained = Replacement::probe("CHAIN.BBS");
  EXPECT_EQ(chained.path, "real/Target.bbs");
  EXPECT_TRUE(chained.exists);
  const ReplacementTarget dangling = Replacement::probe("REAL\\DANGLING.BBS");
  // The link's text is appended to its directory without folding the "..", and a target that does
  // not exist yet is still reported by path.
  EXPECT_EQ(dangling.path, "real/../real/made.bbs");
  EXPECT_FALSE(dangling.exists);

  // One DirectoryFlush serves both replacements and outlives them.
  DirectoryFlush directories;
  for (const char* name : {"CHAIN.BBS", "REAL\\DANGLING.BBS"}) {
    Replacement replacement = Replacement::create(name);
    // Each bulletin holds the name it was asked for by, so the contents tell which replacement
    // reached which file.
    replacement.write(name);
    replacement.flush();
    replacement.put_in_place(directories);
  }

  EXPECT_EQ(contents_of("real/Target.bbs"), "CHAIN.BBS");
  EXPECT_EQ(contents_of("real/made.bbs"), "REAL\\DANGLING.BBS");
  // Moving the new file over the name as given, not over the link's final target, would have
  // turned these links into regular files.
  for (const char* link : {"link.bbs", "chain.bbs", "real/dangling.bbs"}) {
    EXPECT_TRUE(fs::is_symlink(link)) << link;
  }
  EXPECT_EQ(tree_of(), (std::set<std::string>{"real", "real/Target.bbs", "real/made.bbs",
                                              "real/dangling.bbs", "link.bbs", "chain.bbs"}));
}

TEST_F(FilesTest, ReplacementRefusalsLeaveEverythingAsItWas) {
  make_file("READONLY.BBS", "kept");
  // Root passes the system's own access checks, so the refusal expected for every user has to come
  // from the mode bits themselves.
  fs::permissions("READONLY.BBS", static_cast<fs::perms>(0444));
  fs::create_directory("DIR.BBS");
  // A link to itself never resolves, which the system reports as ELOOP.
  fs::create_symlink("LOOP.BBS", "LOOP.BBS");
  ASSERT_EQ(mkfifo("PIPE.BBS", 0666), 0);
  // Taken after the setup and compared after all the refusals, so a temporary file left by any one
  // of them shows.
  const std::set<std::string> before = tree_of();

  const struct {
    std::string name;
    int expected;
  } cases[] = {
      {"readonly.bbs", rt::kPathFileAccessError},  // even for root
      {"DIR.BBS", rt::kPathFileAccessError},
      {"DIR.BBS\\", rt::kPathFileAccessError},
      {"PIPE.BBS", rt::kPathFileAccessError},
      {"NOPE\\STATS.BBS", rt::kPathNotFound},
      {"LOOP.BBS", rt::kPathNotFound},
      {"STATS|.BBS", rt::kBadFileName},
      {"A:STATS.BBS", rt::kDeviceUnavailable},
      {std::string(300, 'S') + ".BBS", rt::kBadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    const rt::RunError error = rt::error_of([&] { Replacement::create(c.name); });
    EXPECT_EQ(error.number(), c.expected);
    EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
  }
  EXPECT_EQ(contents_of("READONLY.BBS"), "kept");
  EXPECT_EQ(tree_of(), before);
}

TEST_F(FilesTest, DirectoryWithoutWriteAccessIsRefused) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may create files in any directory, so the refusal never shows";
  }
  fs::create_directory("locked");
  // Reading and searching stay allowed, so the name resolves and it is the making of a new file
  // that is refused.
  fs::permissions("locked", static_cast<fs::perms>(0555));
  const rt::RunError error = rt::error_of([] { Replacement::create("LOCKED\\STATS.BBS"); });
  EXPECT_EQ(error.number(), rt::kPathFileAccessError);
  EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
}

TEST_F(FilesTest, MediumTakingFewerBytesIsDiskFullAndTheTargetStays) {
  make_file("FULL.BBS", "old contents");
  Replacement replacement = Replacement::create("FULL.BBS");

  // A file size limit makes the system take part of a write, then refuse.
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small_limit = old_limit;
  // Lowering just the soft limit lets it be raised again without privileges. Of the 300 bytes, 100
  // fit below the limit and the rest is refused.
  small_limit.rlim_cur = 100;
  // SIGXFSZ ends the process by default. While it is ignored, the write fails with EFBIG instead,
  // which counts as a full disk.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small_limit), 0);
  const rt::RunError error = rt::error_of([&] { replacement.write(std::string(300, 'x')); });
  // The limit holds for every file the process writes, so it is lifted before the checks, whose
  // reports may go to a file.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(error.number(), rt::kDiskFull);
  EXPECT_EQ(error.place().operation, rt::Operation::kWrite);
  EXPECT_EQ(contents_of("FULL.BBS"), "old contents");
  // The failed write has already cleared away the new file, though the replacement object still
  // exists.
  EXPECT_EQ(tree_of(), (std::set<std::string>{"FULL.BBS"}));
  // After a failed write the object is spent: both remaining steps are refused, so a truncated
  // bulletin can never reach the target.
  EXPECT_EQ(rt::error_of([&] { replacement.flush(); }).number(), rt::kIllegalFunctionCall);
  DirectoryFlush directories;
  EXPECT_EQ(rt::error_of([&] { replacement.put_in_place(directories); }).number(),
            rt::kIllegalFunctionCall);
}

TEST_F(FilesTest, ReplacementIsPutInPlaceOnlyOnceFlushed) {
  make_file("STATS.BBS", "old contents");
  Replacement replacement = Replacement::create("STATS.BBS");
  replacement.write("new");
  // Starting the flush does not count as finishing it, so putting in place is still refused.
  replacement.start_flush();
  DirectoryFlush directories;
  EXPECT_EQ(rt::error_of([&] { replacement.put_in_place(directories); }).number(),
            rt::kIllegalFunctionCall);
  // Unlike a failed write, the refusal for being too early leaves the replacement usable: once
  // flushed, it goes into place.
  replacement.flush();
  EXPECT_EQ(contents_of("STATS.BBS"), "old contents");
  replacement.put_in_place(directories);
  EXPECT_EQ(contents_of("STATS.BBS"), "new");
  EXPECT_EQ(tree_of(), (std::set<std::string>{"STATS.BBS"}));
}

TEST_F(FilesTest, SignalHandlerLeavesOnlyTheBulletinsInPlace) {
  DirectoryFlush directories;
  Replacement done = Replacement::create("ONE.BBS");
  done.write("complete");
  done.flush();
  done.put_in_place(directories);
  Replacement flushed = Replacement::create("TWO.BBS");
  flushed.write("flushed, not yet in place");
  flushed.flush();
  Replacement written = Replacement::create("THREE.BBS");
  written.write("half");

  // The handler takes no captures, as a signal handler must be a plain function, so the removal
  // works from state kept outside the Replacement objects.
  const auto old_handler = std::signal(SIGUSR1, [](int) { remove_pending_replacements(); });
  // raise returns after the handler has run. TWO.BBS and THREE.BBS are both pending, one flushed
  // and one still being written, while ONE.BBS stopped being pending once in place. The objects
  // are destroyed later, when their files are already gone.
  std::raise(SIGUSR1);
  std::signal(SIGUSR1, old_handler);

  EXPECT_EQ(tree_of(), (std::set<std::string>{"ONE.BBS"}));
  EXPECT_EQ(contents_of("ONE.BBS"), "complete");
}

// Leftovers of earlier runs beside a bulletin: only regular files of the
// run's user, named as a new file of that bulletin and not changed for a
// minute, are removed.
TEST_F(FilesTest, ReplacementClearsOnlyOldLeftoversOfItsOwnBulletin) {
  const bool root = geteuid() == 0;
  // The pattern is a dot, the bulletin's name, a dot and six letters or digits; five, seven, a
  // hyphen among them or a missing first dot spare the file. An age of 61 seconds is just past the
  // minute, while 50 leaves ten seconds for a slow run before that entry would count as old.
  const struct {
    std::string name;
    int age;  // seconds since it was changed
    bool directory;
    bool another_user;  // needs root
    bool removed;
  } entries[] = {
      {".STATS.BBS.a1B2c3", 61, false, false, true},
      {".STATS.BBS.ZZZZZZ", 3600 * 24 * 400, false, false, true},
      {".STATS.BBS.x9y8z7", 50, false, false, false},   // a run going on now
      {".STATS.BBS.q1w2e3", 120, false, true, false},   // another user's
      {".STATS.BBS.d1r2e3", 120, true, false, false},   // a directory
      {".STATS.ANS.a1B2c3", 120, false, false, false},  // another bulletin's
      {".STATS.BBS.a1B2c", 120, false, false, false},   // names of other patterns
      {".STATS.BBS.a1B2c3x", 120, false, false, false},
      {".STATS.BBS.a1-2c3", 120, false, false, false},
      {"STATS.BBS.a1B2c3", 120, false, false, false},
  };
  std::set<std::string> kept = {"STATS.BBS"};
  make_file("STATS.BBS", "old");
  for (const auto& e : entries) {
    // Skipped before it is made and before it is counted as kept, so the expected listing is right
    // with or without root.
    if (e.another_user && !root) continue;
    if (e.directory) {
      fs::create_directory(e.name);
    } else {
      make_file(e.name, "left");
    }
    if (e.another_user) {
      ASSERT_EQ(chown(e.name.c_str(), 65534, 65534), 0);
    }
    // Access and modification time, in that order. They are set last because writing the file
    // would bring its modification time back to now.
    const timespec changed[2] = {{time(nullptr) - e.age, 0}, {time(nullptr) - e.age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, e.name.c_str(), changed, 0), 0);
    if (!e.removed) kept.insert(e.name);
  }

  Replacement replacement = Replacement::create("STATS.BBS");
  // The clearing is done by create itself, before anything is written, and the new file is
  // expected to show no entry of its own at this point.
  EXPECT_EQ(tree_of(), kept);
  replacement.write("new");
  replacement.flush();
  DirectoryFlush directories;
  replacement.put_in_place(directories);
  EXPECT_EQ(contents_of("STATS.BBS"), "new");
  EXPECT_EQ(tree_of(), kept);
}

// As the run's user, every step to a bulletin out of a directory or link of
// one user (not root) into another user's entry is refused, and nothing is
// written; steps that keep to one owner, or go out of root's, are followed.
TEST_F(FilesTest, ReplacementRefusesAStepFromOneUsersEntryToAnothers) {
  if (geteuid() != 0) GTEST_SKIP() << "giving entries to other users needs root";
  constexpr uid_t kNobody = 65534;
  // lchown changes a link itself; chown would give away the file it leads to and spoil the
  // ownership under test.
  const auto give = [](const char* name, uid_t owner) {
    ASSERT_EQ(lchown(name, owner, owner), 0) << name;
  };
  // Root's entries inside a board of nobody's, and one beside it.
  fs::create_directories("board/rootdir");
  fs::create_directory("root-only");
  make_file("board/secret", "root's");
  make_file("root-only/secret", "root's");
  make_file("board/TARGET.BBS", "nobody's");
  fs::create_symlink("secret", "board/TO-ROOT.BBS");
  fs::create_symlink("rootdir", "board/ROOTDIR");
  // Leads in two steps, through TO-ROOT.BBS, to root's secret, so the owner has to be compared at
  // each link and not just at the first.
  fs::create_symlink("TO-ROOT.BBS", "board/CHAIN.BBS");
  fs::create_symlink("TARGET.BBS", "board/SAME.BBS");
  fs::create_symlink("/tmp", "board/ABSOLUTE");
  // What is not listed here stays root's: board/rootdir, board/secret and root-only.
  for (const char* name : {"board", "board/TARGET.BBS", "board/TO-ROOT.BBS", "board/ROOTDIR",
                           "board/CHAIN.BBS", "board/SAME.BBS", "board/ABSOLUTE"}) {
    give(name, kNobody);
  }
  const std::set<std::string> before = tree_of();

  // Each name has a step out of an entry of nobody's into one of root's: through a link, straight
  // from the directory, or by "..". BOARD/ROOTDIR/../TARGET.BBS is refused although it ends at
  // nobody's own file, since it passes through root's directory on the way.
  for (const char* name : {"BOARD/TO-ROOT.BBS", "BOARD/SECRET", "BOARD/CHAIN.BBS",
                           "BOARD/ROOTDIR/NEW.BBS", "BOARD/ROOTDIR/../TARGET.BBS",
                           "BOARD/../ROOT-ONLY/NEW.BBS", "BOARD/ABSOLUTE/NEW.BBS"}) {
    SCOPED_TRACE(name);
    const rt::RunError error = rt::error_of([&] { Replacement::create(name); });
    EXPECT_EQ(error.number(), rt::kPathFileAccessError);
    EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
  }
  EXPECT_EQ(contents_of("board/secret"), "root's");
  EXPECT_EQ(tree_of(), before);

  DirectoryFlush directories;
  // The first goes from root's scratch directory into nobody's board and stays with nobody from
  // there; the second never leaves root's entries.
  for (const char* name : {"BOARD/SAME.BBS", "ROOT-ONLY/SECRET"}) {
    Replacement replacement = Replacement::create(name);
    replacement.write(name);
    replacement.flush();
    replacement.put_in_place(directories);
  }
  EXPECT_EQ(contents_of("board/TARGET.BBS"), "BOARD/SAME.BBS");
  EXPECT_EQ(contents_of("root-only/secret"), "ROOT-ONLY/SECRET");
  EXPECT_EQ(tree_of(), before);
}

TEST(ErrorTable, OperatingSystemErrorsToRunErrors) {
  // ENOENT means the file here, as host_path reports missing directories itself. A used-up quota
  // and a file size limit both count as a full disk; the test that writes against a size limit
  // depends on the EFBIG row.
  const struct {
    int err;
    int expected;
  } cases[] = {
      {ENOENT, rt::kFileNotFound},
      {ENOTDIR, rt::kPathNotFound},
      {ELOOP, rt::kPathNotFound},
      {EACCES, rt::kPathFileAccessError},
      {EPERM, rt::kPathFileAccessError},
      {EISDIR, rt::kPathFileAccessError},
      {EROFS, rt::kPermissionDenied},
      {EAGAIN, rt::kPermissionDenied},
      {EWOULDBLOCK, rt::kPermissionDenied},
      {ETXTBSY, rt::kPermissionDenied},
      {EBUSY, rt::kPermissionDenied},
      {EMFILE, rt::kTooManyFiles},
      {ENFILE, rt::kTooManyFiles},
      {ENOSPC, rt::kDiskFull},
      {EDQUOT, rt::kDiskFull},
      {EFBIG, rt::kDiskFull},
      {EIO, rt::kDeviceIoError},
      {ENXIO, rt::kDeviceUnavailable},
      {ENODEV, rt::kDeviceUnavailable},
      {ENOMEDIUM, rt::kDiskNotReady},
      {EMEDIUMTYPE, rt::kDiskMediaError},
      {ENAMETOOLONG, rt::kBadFileName},
      {EILSEQ, rt::kBadFileName},
      {ENOMEM, rt::kOutOfStringSpace},
      {EXDEV, rt::kPathFileAccessError},
      {EINVAL, rt::kPathFileAccessError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_for_errno(c.err), c.expected) << "errno " << c.err;
  }
}

}  // namespace
}  // namespace quilmb::system
