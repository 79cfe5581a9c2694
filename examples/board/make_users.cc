// Writes an example USERS.DAT whose last-call dates spread over all 13 age
// classes, counted back from today, so the example board always shows a chart.
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int kRecordSize = 256;
constexpr int kLastCallOffset = 109;

// Users per age class, newest first; record 1 comes on top of these.
constexpr int kUsersPerClass[13] = {41, 27, 19, 15, 12, 10, 8, 7, 6, 5, 4, 4, 33};

std::string record(int number, int days_ago) {
  std::string bytes(kRecordSize, '\0');
  const std::string name = "Caller " + std::to_string(number);
  bytes.replace(0, name.size(), name);
  std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days_ago) * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%y", &local);
  bytes.replace(kLastCallOffset, 8, date);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "USERS.DAT";
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    return 1;
  }
  int number = 1;
  std::string bytes = record(number, 0);
  for (int k = 0; k < 13; ++k) {
    for (int i = 0; i < kUsersPerClass[k]; ++i) {
      // Well inside the class: 30-day months put a calendar date a few days off.
      const int days_ago = k * 30 + 8 + (i * 13) % 15 + (k == 12 ? i * 11 : 0);
      bytes += record(++number, days_ago);
    }
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path);
    return 1;
  }
  return 0;
}
