// For the system's file tests, on every platform: each test in a scratch
// directory of its own, made the current one, and what the tests make and
// look at there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "rt/scratch_directory_testing.h"
#include "system/replacement.h"

namespace quilmb::system {

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { scratch_.enter(); }

  const std::filesystem::path& dir() const { return scratch_.path(); }
  std::string sparse_file_refused(std::string_view name, std::uintmax_t length) const {
    return scratch_.sparse_file_refused(name, length);
  }

  static void make_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static std::string contents_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every entry below dir, hidden ones included, relative to it.
  static std::set<std::string> tree_of(const std::filesystem::path& dir = ".") {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      names.insert(entry.path().lexically_relative(dir).generic_string());
    }
    return names;
  }

  // A bulletin replaced whole, as the run replaces one.
  static void replace(std::string_view name, std::string_view bytes) {
    Replacement file = Replacement::create(RunWalks(), name);
    file.write(bytes);
    file.flush();
    DirectoryFlush directories;
    file.put_in_place(directories);
  }

 private:
  rt::ScratchDirectory scratch_{"files"};
};

}  // namespace quilmb::system
