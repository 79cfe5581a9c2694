#include "bulletin/writer.h"

#include <string>

#include "bulletin/layout.h"

namespace quilmb::bulletin {

void write_bulletin(std::string_view file_name, const BulletinColours& colours,
                    const stats::ConfigLines& config, const stats::AgeStats& stats,
                    rt::DirectoryFlush& directories) {
  rt::Replacement file = rt::Replacement::create(file_name);
  file.write(bulletin_bytes(config, stats, colours));
  file.commit(directories);
}

void write_ansi_bulletin(const stats::ConfigLines& config, const stats::AgeStats& stats,
                         const BulletinColours& colours, rt::DirectoryFlush& directories) {
  write_bulletin(config.bulletin_base + ".ANS", colours, config, stats, directories);
}

void write_plain_bulletin(const stats::ConfigLines& config, const stats::AgeStats& stats,
                          rt::DirectoryFlush& directories) {
  write_bulletin(config.bulletin_base + ".BBS", BulletinColours{}, config, stats, directories);
}

}  // namespace quilmb::bulletin
