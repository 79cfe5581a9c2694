// The walk on Windows, run under wine: what a read, a replacement and the log
// never reach (a pipe, a mailslot, a device), and the links and junctions it
// follows or refuses, where the wine in use keeps reparse points.
#include "system/safe_walk_windows.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "system/files_testing.h"
#include "system/log_file.h"
#include "system/read_file.h"
#include "system/replacement.h"

namespace quilmb::system {
namespace {

namespace fs = std::filesystem;

// The three ways the run reaches a file, each given the name alone; a
// replacement's target is reached when it is created.
struct Reach {
  const char* what;
  std::function<void(const std::string&)> body;
};
const Reach kReaches[] = {
    {"read", [](const std::string& name) { ReadFile::open(RunWalks(), name).close(); }},
    {"replaced", [](const std::string& name) { Replacement::create(RunWalks(), name); }},
    {"logged", [](const std::string& name) { append_to_log(RunWalks(), name, {}, "a line\r\n"); }},
};

// A pipe and a mailslot of this process that a run's open would reach.
struct Listeners {
  Listeners() {
    const std::wstring suffix = L"quilmb-walk-" + std::to_wstring(GetCurrentProcessId());
    pipe_name = "quilmb-walk-" + std::to_string(GetCurrentProcessId());
    pipe = CreateNamedPipeW((L"\\\\.\\pipe\\" + suffix).c_str(), PIPE_ACCESS_DUPLEX,
                            PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    mailslot = CreateMailslotW((L"\\\\.\\mailslot\\" + suffix).c_str(), 0, 0, nullptr);
  }
  ~Listeners() {
    CloseHandle(pipe);
    CloseHandle(mailslot);
  }
  // Whether a client ever opened the pipe: a waiting pipe says it listens.
  bool pipe_reached() const {
    return ConnectNamedPipe(pipe, nullptr) || GetLastError() != ERROR_PIPE_LISTENING;
  }
  DWORD mailslot_messages() const {
    DWORD count = 0;
    GetMailslotInfo(mailslot, nullptr, nullptr, &count, nullptr);
    return count;
  }
  std::string pipe_name;
  HANDLE pipe;
  HANDLE mailslot;
};

// Each name that would reach the pipe, the mailslot or a device is refused,
// Bad file name, before any of the three opens it.
TEST_F(FilesTest, APipeAMailslotOrADeviceIsNeverOpened) {
  const Listeners listeners;
  ASSERT_NE(listeners.pipe, INVALID_HANDLE_VALUE);
  ASSERT_NE(listeners.mailslot, INVALID_HANDLE_VALUE);
  ASSERT_FALSE(listeners.pipe_reached());
  const std::string& n = listeners.pipe_name;
  const std::string names[] = {
      "\\\\.\\pipe\\" + n,
      "//./pipe/" + n,
      "\\\\localhost\\pipe\\" + n,
      "\\\\?\\pipe\\" + n,
      "\\??\\pipe\\" + n,
      "\\\\127.0.0.1\\PIPE\\" + n,
      "\\\\.\\mailslot\\" + n,
      "\\\\localhost\\mailslot\\" + n,
      "NUL",
      "nul.txt",
      "BULL\\CON",
      "CONOUT$",
  };
  for (const std::string& name : names) {
    for (const Reach& reach : kReaches) {
      SCOPED_TRACE(name + " " + reach.what);
      EXPECT_EQ(rt::error_number_of([&] { reach.body(name); }), rt::kBadFileName);
    }
  }
  EXPECT_FALSE(listeners.pipe_reached());
  EXPECT_EQ(listeners.mailslot_messages(), 0u);
  EXPECT_EQ(tree_of(), std::set<std::string>{});
}

// The walk's own answers for what it meets on the way, without links.
TEST_F(FilesTest, TheWalkEndsInTheFolderOfTheName) {
  fs::create_directories("BULL/DEEP");
  make_file("BULL/DEEP/STATS.ANS", "old");
  make_file("FILE", "a file");
  const WalkEnd found = walk_to_entry("bull\\deep\\stats.ans", LastStep::kFollow);
  EXPECT_TRUE(found.entry.valid());
  EXPECT_TRUE(is_plain_file(found.entry.get()));
  EXPECT_EQ(found.name, L"stats.ans");
  EXPECT_TRUE(found.dir_path.ends_with(L"\\bull\\deep\\")) << fs::path(found.dir_path);
  const WalkEnd missing = walk_to_entry("BULL/NEW.BBS", LastStep::kFollow);
  EXPECT_FALSE(missing.entry.valid());
  EXPECT_TRUE(missing.dir.valid());
  EXPECT_EQ(missing.name, L"NEW.BBS");
  for (const char* name : {"GONE\\STATS.ANS", "FILE\\STATS.ANS", "BULL\\GONE\\X"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rt::error_number_of([&] { walk_to_entry(name, LastStep::kFollow); }),
              rt::kPathNotFound);
  }
  // A folder at the end is the caller's to refuse; a read refuses it.
  EXPECT_EQ(rt::error_number_of([] { ReadFile::open(RunWalks(), "BULL"); }),
            rt::kPathFileAccessError);
}

// ---- Links and junctions, where this wine keeps reparse points.

// The reparse data of a symbolic link (with its flags) or a junction whose
// substitute name is target, as the system keeps it.
std::string link_data(const std::wstring& target, bool junction, bool relative) {
  const std::wstring names = target + L'\0' + target + L'\0';
  const WORD name_bytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
  std::string path_buffer(names.size() * sizeof(wchar_t), '\0');
  std::memcpy(path_buffer.data(), names.data(), path_buffer.size());
  std::string body;
  const auto put_word = [&](WORD word) { body.append(reinterpret_cast<const char*>(&word), 2); };
  put_word(0);  // the substitute name's offset
  put_word(name_bytes);
  put_word(static_cast<WORD>(name_bytes + sizeof(wchar_t)));  // the print name's offset
  put_word(name_bytes);
  if (!junction) {
    const DWORD flags = relative ? 1 : 0;
    body.append(reinterpret_cast<const char*>(&flags), 4);
  }
  body += path_buffer;
  std::string data;
  const DWORD tag = junction ? IO_REPARSE_TAG_MOUNT_POINT : IO_REPARSE_TAG_SYMLINK;
  data.append(reinterpret_cast<const char*>(&tag), 4);
  const WORD length = static_cast<WORD>(body.size());
  data.append(reinterpret_cast<const char*>(&length), 2);
  data.append(2, '\0');
  return data + body;
}

// Makes path (a new folder, or file) a link to target; false where the
// system or the file system refuses it, or keeps no such link.
bool make_link(const fs::path& path, const std::wstring& target, bool junction, bool folder,
               bool relative = false) {
  std::error_code ignored;
  if (folder) {
    fs::create_directory(path, ignored);
  } else {
    std::ofstream{path};
  }
  const HANDLE link =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return false;
  std::string data = link_data(target, junction, relative);
  DWORD got = 0;
  bool made = DeviceIoControl(link, FSCTL_SET_REPARSE_POINT, data.data(),
                              static_cast<DWORD>(data.size()), nullptr, 0, &got, nullptr);
  std::string back(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
  made = made && DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, back.data(),
                                 static_cast<DWORD>(back.size()), &got, nullptr);
  CloseHandle(link);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return made && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && back.substr(0, 4) == data.substr(0, 4);
}

std::wstring system_name(const fs::path& path) { return L"\\??\\" + fs::absolute(path).wstring(); }

class LinksTest : public FilesTest {
 protected:
  // The board is the folder "board" of the scratch directory, the current
  // one; "outside" stands beside it.
  void SetUp() override {
    fs::create_directories("board/real");
    fs::create_directory("outside");
    make_file("board/real/USERS.DAT", "inside");
    make_file("outside/USERS.DAT", "outside");
    outside_ = fs::absolute("outside");
    if (!make_link("probe", system_name("board"), true, true)) {
      GTEST_SKIP() << "this wine keeps no reparse points: a junction made by"
                      " FSCTL_SET_REPARSE_POINT does not read back as one";
    }
    fs::current_path("board");
  }
  fs::path outside_;
};

TEST_F(LinksTest, AJunctionIsFollowedOnlyWithinTheBoard) {
  ASSERT_TRUE(make_link("inside", system_name("real"), true, true));
  ASSERT_TRUE(make_link("out", system_name(outside_), true, true));
  ReadFile file = ReadFile::open(RunWalks(), "inside\\USERS.DAT");
  char buffer[6];
  EXPECT_EQ(file.read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "inside");
  file.close();
  for (const Reach& reach : kReaches) {
    SCOPED_TRACE(reach.what);
    const rt::RunError error = rt::error_of([&] { reach.body("out\\USERS.DAT"); });
    EXPECT_EQ(error.number(), rt::kPathFileAccessError);
    EXPECT_EQ(error.reason(), "a junction out of the board");
  }
  EXPECT_EQ(contents_of(outside_ / "USERS.DAT"), "outside");
}

// A symbolic link of the run's own to a file on a drive is followed; one to
// a pipe, a device or a host's share is refused before anything opens it,
// whether it is the name's end or a folder on its way. A bulletin's name
// that is such a link is replaced itself, link and all, never followed.
TEST_F(LinksTest, ASymbolicLinkLeadsOnlyToADrivesFiles) {
  const Listeners listeners;
  if (!make_link("file", L"real\\USERS.DAT", false, false, true)) {
    GTEST_SKIP() << "the system refuses this account a symbolic link";
  }
  EXPECT_EQ(rt::error_number_of([] { ReadFile::open(RunWalks(), "file").close(); }), 0);
  const struct {
    const char* name;
    std::wstring target;
    bool folder;
    const char* reached;
  } cases[] = {
      {"pipe", L"\\??\\pipe\\" + fs::path(listeners.pipe_name).wstring(), false, "pipe"},
      {"mailslot", L"\\??\\mailslot\\" + fs::path(listeners.pipe_name).wstring(), false,
       "mailslot"},
      {"device", L"\\??\\NUL", false, "device"},
      {"share", L"\\??\\UNC\\localhost\\C$\\USERS.DAT", false, "share"},
      {"folder", L"\\??\\GLOBALROOT\\Device\\Null", true, "folder\\USERS.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Reach& reach : kReaches) {
      SCOPED_TRACE(reach.what);
      // A link of its own for each, as a replacement puts a file in its place.
      const std::string link = std::string(c.name) + "-" + reach.what;
      ASSERT_TRUE(make_link(link, c.target, false, c.folder));
      const bool replaced_itself = std::string(reach.what) == "replaced" && !c.folder;
      EXPECT_EQ(rt::error_number_of([&] { reach.body(c.folder ? link + "\\USERS.DAT" : link); }),
                replaced_itself ? 0 : rt::kPathFileAccessError);
    }
  }
  EXPECT_FALSE(listeners.pipe_reached());
  EXPECT_EQ(listeners.mailslot_messages(), 0u);
}

// A link of another owner is refused, wherever it leads.
TEST_F(LinksTest, ALinkOfAnotherOwnerIsRefused) {
  ASSERT_TRUE(make_link("inside", system_name("real"), true, true));
  PSID users = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-5-32-545", &users));
  // The junction's own owner, not its folder's.
  const HANDLE link = CreateFileW(
      L"inside", WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const DWORD code = link == INVALID_HANDLE_VALUE
                         ? GetLastError()
                         : SetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, users,
                                           nullptr, nullptr, nullptr);
  if (link != INVALID_HANDLE_VALUE) CloseHandle(link);
  LocalFree(users);
  if (code != ERROR_SUCCESS) GTEST_SKIP() << "this account may not give a link to another owner";
  const rt::RunError error = rt::error_of([] { ReadFile::open(RunWalks(), "inside\\USERS.DAT"); });
  EXPECT_EQ(error.number(), rt::kPathFileAccessError);
  EXPECT_EQ(error.reason(), "a link of another owner");
}

}  // namespace
}  // namespace quilmb::system
