/*
 * Makes the input bytes of whole-program tests and runs the program on them in a scratch
 * directory. The free functions build a configuration, a user record or code page 437 text; a
 * Board puts such bytes under its directory and starts a run there. It keeps no copy of its files:
 * each look goes to the disk, so a test sees what a run left behind. A failed read, write or
 * conversion throws.
 */
#include "board.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "launch.h"

namespace quilmb::testing {

std::string config_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string config_with(const std::string& name, const std::string& users_path,
                        const std::string& base) {
  return config_text({name, "unused", users_path, base, "Welcome, caller!", "See you soon."});
}

std::string user_record(std::string_view date) {
  // All NUL but for the name and the date. Each replace puts in as many bytes as it takes out, so
  // an 8-byte date fills offsets 109 to 116 and the length stays 256.
  std::string record(256, '\0');
  record.replace(0, 9, "Some User");
  record.replace(109, date.size(), date);
  return record;
}

std::string cp437_from_utf8(std::string_view text) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "\u241b") {
      utf8 += '\x1b';
      // The symbol is three bytes long: two are skipped here and one by the loop. Found at index
      // 1, it leads on to index 4.
      i += 2;
    } else {
      if (text[i] == '\n') utf8 += '\r';
      utf8 += text[i];
    }
  }
  iconv_t converter = iconv_open("CP437", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP437 in iconv");
  // Large enough for any result, as a code page 437 character is one byte and takes at least one
  // in UTF-8.
  std::string out(utf8.size(), '\0');
  char* in_bytes = utf8.data();
  std::size_t in_left = utf8.size();
  char* out_bytes = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(converter, &in_bytes, &in_left, &out_bytes, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1) || in_left != 0) throw std::runtime_error("not CP437");
  out.resize(out.size() - out_left);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The board's own user alone may look in it, whatever the umask.
Board::Board() : dir_(scratch_.path().string()) {
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
}

std::string Board::path(std::string_view name) const { return dir_ + "/" + std::string(name); }

void Board::write(std::string_view name, std::string_view bytes) const {
  std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path(name));
}

std::string Board::read(std::string_view name) const { return read_file(path(name)); }

bool Board::exists(std::string_view name) const {
  struct stat info;
  // lstat does not follow a link, so a dangling link counts as existing.
  return lstat(path(name).c_str(), &info) == 0;
}

std::vector<std::string> Board::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
    names.push_back(entry.path().lexically_relative(dir_).string());
  }
  // The iterator's order is unspecified; sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

Board::Result Board::run(std::string_view when) const {
  Launch launch(dir_);
  launch.when = when;
  // Qualified, because a plain run would find this member function instead.
  return testing::run(launch);
}

}  // namespace quilmb::testing
