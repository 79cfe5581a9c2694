#include "bulletin/writer.h"

#include <string>

#include "bulletin/layout.h"
#include "rt/files.h"

namespace quilmb::bulletin {

void write_bulletin(std::string_view file_name, const BulletinColours& colours,
                    const stats::ConfigLines& config, const stats::AgeStats& stats) {
  rt::Replacement file = rt::Replacement::create(file_name);
  file.write(bulletin_bytes(config, stats, colours));
  file.commit();
}

void write_ansi_bulletin(const stats::ConfigLines& config, const stats::AgeStats& stats,
                         const BulletinColours& colours) {
  write_bulletin(config.bulletin_base + ".ANS", colours, config, stats);
}

void write_plain_bulletin(const stats::ConfigLines& config, const stats::AgeStats& stats) {
  write_bulletin(config.bulletin_base + ".BBS", BulletinColours{}, config, stats);
}

}  // namespace quilmb::bulletin
