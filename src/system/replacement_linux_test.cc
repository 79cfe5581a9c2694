/*
 * Checks on a real Linux file system that a bulletin is replaced whole or not at all.
 * Replacement::create resolves the DOS name through RunWalks, write fills a new file, flush sends
 * it to disk, and put_in_place renames it over the target, with a DirectoryFlush taking the
 * directory. The old contents stay readable until that last call, and a replacement that fails or
 * is dropped earlier must leave the tree as it was. Tests therefore compare contents_of for the
 * target and tree_of for stray names. Some change process-wide state, such as the umask, a limit
 * or a signal handler, and restore it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/files_testing.h"
#include "system/replacement.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

// The mask can only be read by setting one, so it is zero for a moment and then put back. A file
// another thread made in between would get no mask.
mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

mode_t mode_of(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // Drops the file type bits and keeps the permission, set-id and sticky bits, so the result
  // compares directly with a value such as 0640.
  return info.st_mode & 07777;
}

TEST_F(FilesTest, NewBulletinAppearsOnlyWhenPutInPlaceWithTheUmaskMode) {
  Replacement replacement = Replacement::create(RunWalks(), "STATS.BBS");
  replacement.write("first ");
  replacement.write(std::string(5000, 'x'));
  EXPECT_FALSE(fs::exists("STATS.BBS"));
  DirectoryFlush directories;
  replacement.flush();
  replacement.put_in_place(directories);

  EXPECT_EQ(contents_of("STATS.BBS"), "first " + std::string(5000, 'x'));
  // With a umask of 022, for example, this is 0644: a new bulletin gets the mode of an ordinarily
  // created file, not a private temporary one.
  EXPECT_EQ(mode_of("STATS.BBS"), 0666 & ~current_umask());
  EXPECT_EQ(tree_of(), (std::set<std::string>{"STATS.BBS"}));
}

TEST_F(FilesTest, ReplacedBulletinKeepsItsNameAndMode) {
  make_file("stats.bbs", "old contents");
  // Under a umask of 022 a new file would get 0644, so finding 0640 at the end shows that the mode
  // came from the old file.
  fs::permissions("stats.bbs", static_cast<fs::perms>(0640));

  Replacement replacement = Replacement::create(RunWalks(), "STATS.BBS");
  replacement.write("new");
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
  for (const char* name : {"OLD.BBS", "NEW.BBS"}) {
    SCOPED_TRACE(name);
    {
      Replacement replacement = Replacement::create(RunWalks(), name);
      replacement.write("half a bulletin");
      // The move hands the unfinished file over. Both objects end with this block, the moved-to
      // one first, and the emptied one must then cope with having nothing left to remove.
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
  // Link text is read from the link's own directory, here real, so the target is
  // real/../real/made.bbs. The probe below expects that joined path as it stands, with the ".."
  // not folded away.
  fs::create_symlink("../real/made.bbs", "real/dangling.bbs");

  // What --check shows: the file that would be replaced, through the links.
  const ReplacementTarget chained = Replacement::probe(RunWalks(), "CHAIN.BBS");
  EXPECT_EQ(chained.path, "real/Target.bbs");
  EXPECT_TRUE(chained.exists);
  const ReplacementTarget dangling = Replacement::probe(RunWalks(), "REAL\\DANGLING.BBS");
  EXPECT_EQ(dangling.path, "real/../real/made.bbs");
  EXPECT_FALSE(dangling.exists);

  DirectoryFlush directories;
  for (const char* name : {"CHAIN.BBS", "REAL\\DANGLING.BBS"}) {
    Replacement replacement = Replacement::create(RunWalks(), name);
    // Each file receives the name it was asked for by, so the contents show which request reached
    // which target.
    replacement.write(name);
    replacement.flush();
    replacement.put_in_place(directories);
  }

  EXPECT_EQ(contents_of("real/Target.bbs"), "CHAIN.BBS");
  EXPECT_EQ(contents_of("real/made.bbs"), "REAL\\DANGLING.BBS");
  for (const char* link : {"link.bbs", "chain.bbs", "real/dangling.bbs"}) {
    // is_symlink looks at the link itself. A rename over the asked name instead of the resolved
    // one would have turned the link into a regular file.
    EXPECT_TRUE(fs::is_symlink(link)) << link;
  }
  EXPECT_EQ(tree_of(), (std::set<std::string>{"real", "real/Target.bbs", "real/made.bbs",
                                              "real/dangling.bbs", "link.bbs", "chain.bbs"}));
}

TEST_F(FilesTest, ReplacementRefusalsLeaveEverythingAsItWas) {
  make_file("READONLY.BBS", "kept");
  fs::permissions("READONLY.BBS", static_cast<fs::perms>(0444));
  fs::create_directory("DIR.BBS");
  // A link to itself never resolves; the case below expects this to be reported as a path not
  // found.
  fs::create_symlink("LOOP.BBS", "LOOP.BBS");
  ASSERT_EQ(mkfifo("PIPE.BBS", 0666), 0);
  const std::set<std::string> before = tree_of();

  // Where reason stays null only the error number and operation are checked. The long name has 300
  // + 4 = 304 bytes, more than the 255 a Linux directory entry usually takes.
  const struct {
    std::string name;
    int expected;
    const char* reason = nullptr;  // the run's own words, as on Windows
  } cases[] = {
      {"readonly.bbs", rt::kPathFileAccessError, "Read-only file"},  // even for root
      {"DIR.BBS", rt::kPathFileAccessError, "Is a directory"},
      {"DIR.BBS\\", rt::kPathFileAccessError, "Is a directory"},
      {"PIPE.BBS", rt::kPathFileAccessError, "Not a regular file"},
      {"NOPE\\STATS.BBS", rt::kPathNotFound},
      {"LOOP.BBS", rt::kPathNotFound},
      {"STATS|.BBS", rt::kBadFileName},
      {"A:STATS.BBS", rt::kDeviceUnavailable},
      {std::string(300, 'S') + ".BBS", rt::kBadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    const rt::RunError error = rt::error_of([&] { Replacement::create(RunWalks(), c.name); });
    EXPECT_EQ(error.number(), c.expected);
    // The refusal must come from the opening, before a caller has written anything.
    EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
    if (c.reason != nullptr) {
      EXPECT_EQ(error.reason(), c.reason);
    }
  }
  EXPECT_EQ(contents_of("READONLY.BBS"), "kept");
  EXPECT_EQ(tree_of(), before);
}

TEST_F(FilesTest, DirectoryWithoutWriteAccessIsRefused) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may create files in any directory, so the refusal never shows";
  }
  fs::create_directory("locked");
  // Mode 0555 still lets the directory be listed and searched, so the name resolves and only
  // making an entry in it is refused.
  fs::permissions("locked", static_cast<fs::perms>(0555));
  const rt::RunError error =
      rt::error_of([] { Replacement::create(RunWalks(), "LOCKED\\STATS.BBS"); });
  EXPECT_EQ(error.number(), rt::kPathFileAccessError);
  EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
}

TEST_F(FilesTest, MediumTakingFewerBytesIsDiskFullAndTheTargetStays) {
  make_file("FULL.BBS", "old contents");
  Replacement replacement = Replacement::create(RunWalks(), "FULL.BBS");

  // A file size limit makes the system take part of a write, then refuse.
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small_limit = old_limit;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
  // without privileges.
  small_limit.rlim_cur = 100;
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small_limit), 0);
  // Of the 300 bytes the file can take 100; writing the other 200 is then refused.
  const rt::RunError error = rt::error_of([&] { replacement.write(std::string(300, 'x')); });
  // Restored before any expectation, since the limit holds for every file the process writes, the
  // test's own output included.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(error.number(), rt::kDiskFull);
  EXPECT_EQ(error.place().operation, rt::Operation::kWrite);
  EXPECT_EQ(contents_of("FULL.BBS"), "old contents");
  // The replacement is still alive here, so the failed write itself must have removed the new
  // file, not the destructor.
  EXPECT_EQ(tree_of(), (std::set<std::string>{"FULL.BBS"}));
  // After a failed write the replacement is finished: both later steps are refused, so a truncated
  // bulletin can never reach the target.
  EXPECT_EQ(rt::error_of([&] { replacement.flush(); }).number(), rt::kIllegalFunctionCall);
  DirectoryFlush directories;
  EXPECT_EQ(rt::error_of([&] { replacement.put_in_place(directories); }).number(),
            rt::kIllegalFunctionCall);
}

TEST_F(FilesTest, ReplacementIsPutInPlaceOnlyOnceFlushed) {
  make_file("STATS.BBS", "old contents");
  Replacement replacement = Replacement::create(RunWalks(), "STATS.BBS");
  replacement.write("new");
  // Starting the flush does not wait for the disk, so it does not count as flushed for
  // put_in_place.
  replacement.start_flush();
  DirectoryFlush directories;
  EXPECT_EQ(rt::error_of([&] { replacement.put_in_place(directories); }).number(),
            rt::kIllegalFunctionCall);
  // The refused attempt above spoils nothing: the same replacement can still be flushed and put in
  // place.
  replacement.flush();
  EXPECT_EQ(contents_of("STATS.BBS"), "old contents");
  replacement.put_in_place(directories);
  EXPECT_EQ(contents_of("STATS.BBS"), "new");
  EXPECT_EQ(tree_of(), (std::set<std::string>{"STATS.BBS"}));
}

TEST_F(FilesTest, SignalHandlerLeavesOnlyTheBulletinsInPlace) {
  DirectoryFlush directories;
  Replacement done = Replacement::create(RunWalks(), "ONE.BBS");
  done.write("complete");
  done.flush();
  done.put_in_place(directories);
  Replacement flushed = Replacement::create(RunWalks(), "TWO.BBS");
  flushed.write("flushed, not yet in place");
  flushed.flush();
  Replacement written = Replacement::create(RunWalks(), "THREE.BBS");
  written.write("half");
  if (tree_of() == std::set<std::string>{"ONE.BBS"}) {
    GTEST_SKIP() << "new files have no name here until they are put in place, so the handler has "
                    "none to remove; the whole-run signal tests make them named";
  }

  const auto old_handler = std::signal(SIGUSR1, [](int) { remove_pending_replacements(); });
  // raise returns only after the handler has run in this thread, so the old handler can be
  // restored straight afterwards.
  std::raise(SIGUSR1);
  std::signal(SIGUSR1, old_handler);

  // Both unfinished replacements are still in scope, so their files were removed by the handler
  // and not by destructors.
  EXPECT_EQ(tree_of(), (std::set<std::string>{"ONE.BBS"}));
  EXPECT_EQ(contents_of("ONE.BBS"), "complete");
}

// Leftovers of earlier runs beside a bulletin: only regular files of the
// run's user, named as a new file of that bulletin and not changed for a
// minute, are removed.
TEST_F(FilesTest, ReplacementClearsOnlyOldLeftoversOfItsOwnBulletin) {
  const bool root = geteuid() == 0;
  // Ages lie on both sides of the minute. Time passing during the test only makes 61 seconds
  // older, while 50 leaves ten seconds before that entry would count as old.
  const struct {
    std::string name;
    int age;  // seconds since it was changed
    bool directory;
    bool another_user;  // needs root
    bool removed;
  } entries[] = {
      {".STATS.BBS.4242-0", 61, false, false, true},
      {".STATS.BBS.7-99", 3600 * 24 * 400, false, false, true},
      {".STATS.BBS.4242-1", 50, false, false, false},     // a run going on now
      {".STATS.BBS.4242-2", 120, false, true, false},     // another user's
      {".STATS.BBS.4242-3", 120, true, false, false},     // a directory
      {".STATS.ANS.4242-0", 120, false, false, false},    // another bulletin's
      {".STATS.BBS.4242-100", 120, false, false, false},  // names of other patterns
      {".STATS.BBS.04242-0", 120, false, false, false},
      {".STATS.BBS.a1B2c3", 120, false, false, false},  // earlier Linux versions' pattern
      {"STATS.BBS.4242-0", 120, false, false, false},
  };
  std::set<std::string> kept = {"STATS.BBS"};
  make_file("STATS.BBS", "old");
  for (const auto& e : entries) {
    if (e.another_user && !root) continue;
    if (e.directory) {
      fs::create_directory(e.name);
    } else {
      make_file(e.name, "left");
    }
    if (e.another_user) {
      ASSERT_EQ(chown(e.name.c_str(), 65534, 65534), 0);
    }
    // The pair is access time, then modification time. It is set last because making the file
    // stamps it with the present.
    const timespec changed[2] = {{time(nullptr) - e.age, 0}, {time(nullptr) - e.age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, e.name.c_str(), changed, 0), 0);
    if (!e.removed) kept.insert(e.name);
  }

  Replacement replacement = Replacement::create(RunWalks(), "STATS.BBS");
  // The leftovers go during create already, before anything is written; put_in_place later removes
  // no others.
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
  const auto give = [](const char* name, uid_t owner) {
    // lchown changes the link itself; chown would follow it and give away root's file behind it.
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
  // CHAIN.BBS to TO-ROOT.BBS stays with one owner; only the second link, on to secret, crosses to
  // root, so each link has to be judged.
  fs::create_symlink("TO-ROOT.BBS", "board/CHAIN.BBS");
  fs::create_symlink("TARGET.BBS", "board/SAME.BBS");
  fs::create_symlink("/tmp", "board/ABSOLUTE");
  // What is not listed stays root's: board/rootdir, board/secret and root-only. The link ROOTDIR
  // and the directory rootdir differ only in case, but either one leads out of nobody's board into
  // root's directory.
  for (const char* name : {"board", "board/TARGET.BBS", "board/TO-ROOT.BBS", "board/ROOTDIR",
                           "board/CHAIN.BBS", "board/SAME.BBS", "board/ABSOLUTE"}) {
    give(name, kNobody);
  }
  const std::set<std::string> before = tree_of();

  // The path through ROOTDIR/.. ends at nobody's own file, yet is refused for passing through
  // root's directory. A ".." out of board counts as a step too.
  for (const char* name :
       {"BOARD/TO-ROOT.BBS", "BOARD/SECRET", "BOARD/CHAIN.BBS", "BOARD/ROOTDIR/NEW.BBS",
        "BOARD/ROOTDIR/../TARGET.BBS", "BOARD/../ROOT-ONLY/NEW.BBS", "BOARD/ABSOLUTE/NEW.BBS"}) {
    SCOPED_TRACE(name);
    const rt::RunError error = rt::error_of([&] { Replacement::create(RunWalks(), name); });
    EXPECT_EQ(error.number(), rt::kPathFileAccessError);
    EXPECT_EQ(error.place().operation, rt::Operation::kOpen);
  }
  EXPECT_EQ(contents_of("board/secret"), "root's");
  EXPECT_EQ(tree_of(), before);

  DirectoryFlush directories;
  // SAME.BBS goes from nobody's link to nobody's file, and ROOT-ONLY/SECRET stays with root, so
  // neither takes a forbidden step.
  for (const char* name : {"BOARD/SAME.BBS", "ROOT-ONLY/SECRET"}) {
    Replacement replacement = Replacement::create(RunWalks(), name);
    replacement.write(name);
    replacement.flush();
    replacement.put_in_place(directories);
  }
  EXPECT_EQ(contents_of("board/TARGET.BBS"), "BOARD/SAME.BBS");
  EXPECT_EQ(contents_of("root-only/secret"), "ROOT-ONLY/SECRET");
  EXPECT_EQ(tree_of(), before);
}

}  // namespace
}  // namespace quilmb::system
