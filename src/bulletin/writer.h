// BulletinWriter and the two bulletin stages.
#pragma once

#include <string_view>

#include "bulletin/colours.h"
#include "rt/files.h"
#include "stats/age_stats.h"
#include "stats/config_lines.h"

namespace quilmb::bulletin {

// Writes one bulletin file whole; the old file of that name is replaced only
// once the new one is complete and on the disk. Its directory's new entry is
// flushed by directories.
void write_bulletin(std::string_view file_name, const BulletinColours& colours,
                    const stats::ConfigLines& config, const stats::AgeStats& stats,
                    rt::DirectoryFlush& directories);

// bulletin_base + ".ANS", with the colour strings.
void write_ansi_bulletin(const stats::ConfigLines& config, const stats::AgeStats& stats,
                         const BulletinColours& colours, rt::DirectoryFlush& directories);

// bulletin_base + ".BBS", with no colour strings.
void write_plain_bulletin(const stats::ConfigLines& config, const stats::AgeStats& stats,
                          rt::DirectoryFlush& directories);

}  // namespace quilmb::bulletin
