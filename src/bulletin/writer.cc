#include "bulletin/writer.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/layout.h"
#include "rt/error.h"
#include "system/replacement.h"

namespace quilmb::bulletin {

namespace {

system::Replacement written_replacement(const system::RunWalks& walks, std::string_view file_name,
                                        const BulletinColours& colours,
                                        const stats::ConfigLines& config,
                                        const stats::AgeStats& stats) {
  system::Replacement file = system::Replacement::create(walks, file_name);
  file.write(bulletin_bytes(config, stats, colours));
  file.start_flush();
  return file;
}

}  // namespace

// The disk takes both new files' bytes, and their flushes, faster together
// than one after the other, so the plain bulletin is written and flushed
// beside the ANSI one. A failure of the plain one is held back until the ANSI
// one is in place, and a failure of the ANSI one abandons the plain one too,
// so that every outcome is that of the ANSI bulletin put in place first.
void write_bulletins(const system::RunWalks& walks, const stats::ConfigLines& config,
                     const stats::AgeStats& stats, const BulletinColours& ansi_colours,
                     const std::function<void()>& plain_stage_begins) {
  using rt::in_stage;
  using rt::Stage;
  system::DirectoryFlush replaced;  // flushed once, after both; or with the ANSI one alone
  system::Replacement ansi = in_stage(Stage::kAnsiBulletin, [&] {
    return written_replacement(walks, ansi_bulletin_name(config.bulletin_base), ansi_colours,
                               config, stats);
  });

  std::optional<system::Replacement> plain;
  std::exception_ptr plain_failure;
  const auto plain_step = [&](const auto& step) {
    if (plain_failure) return;
    try {
      in_stage(Stage::kPlainBulletin, step);
    } catch (const rt::RunError&) {
      plain_failure = std::current_exception();
      plain.reset();
    }
  };
  plain_step([&] {
    plain = written_replacement(walks, plain_bulletin_name(config.bulletin_base), {}, config,
                                stats);
  });

  in_stage(Stage::kAnsiBulletin, [&] { ansi.flush(); });
  plain_step([&] { plain->flush(); });
  in_stage(Stage::kAnsiBulletin, [&] { ansi.put_in_place(replaced); });

  plain_stage_begins();
  if (plain_failure) std::rethrow_exception(plain_failure);
  in_stage(Stage::kPlainBulletin, [&] { plain->put_in_place(replaced); });
}

}  // namespace quilmb::bulletin
