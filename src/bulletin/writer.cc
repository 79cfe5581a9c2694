#include "bulletin/writer.h"

#include <exception>
#include <optional>

#include "bulletin/layout.h"
#include "rt/error.h"
#include "system/replacement.h"

namespace quilmb::bulletin {

namespace {

system::Replacement written_replacement(const system::RunWalks& walks, const Bulletin& bulletin,
                                        const stats::ConfigLines& config,
                                        const stats::AgeStats& stats) {
  system::Replacement file = system::Replacement::create(walks, bulletin.name);
  file.write(bulletin_bytes(config, stats, bulletin.colours));
  file.start_flush();
  return file;
}

}  // namespace

Bulletins bulletins_of(const std::string& bulletin_base) {
  return {Bulletin{rt::Stage::kAnsiBulletin, bulletin_base + ".ANS", ansi_colours()},
          Bulletin{rt::Stage::kPlainBulletin, bulletin_base + ".BBS", {}}};
}

// The disk takes both new files' bytes, and their flushes, faster together
// than one after the other, so the plain bulletin is written and flushed
// beside the ANSI one. A failure of the plain one is held back until the ANSI
// one is in place, and a failure of the ANSI one abandons the plain one too,
// so that every outcome is that of the ANSI bulletin put in place first.
system::Placed write_bulletins(const system::RunWalks& walks, const stats::ConfigLines& config,
                               const stats::AgeStats& stats, const Bulletins& bulletins,
                               const std::function<void(system::Placed)>& plain_stage_begins) {
  using rt::in_stage;
  const Bulletin& ansi_bulletin = bulletins[0];
  const Bulletin& plain_bulletin = bulletins[1];
  system::DirectoryFlush replaced;  // flushed once, after both; or with the ANSI one alone
  system::Replacement ansi = in_stage(ansi_bulletin.stage, [&] {
    return written_replacement(walks, ansi_bulletin, config, stats);
  });

  std::optional<system::Replacement> plain;
  std::exception_ptr plain_failure;
  const auto plain_step = [&](const auto& step) {
    if (plain_failure) return;
    try {
      in_stage(plain_bulletin.stage, step);
    } catch (const rt::RunError&) {
      plain_failure = std::current_exception();
      plain.reset();
    }
  };
  plain_step([&] { plain = written_replacement(walks, plain_bulletin, config, stats); });

  in_stage(ansi_bulletin.stage, [&] { ansi.flush(); });
  plain_step([&] { plain->flush(); });
  const system::Placed ansi_placed =
      in_stage(ansi_bulletin.stage, [&] { return ansi.put_in_place(replaced); });

  plain_stage_begins(ansi_placed);
  if (plain_failure) std::rethrow_exception(plain_failure);
  return in_stage(plain_bulletin.stage, [&] { return plain->put_in_place(replaced); });
}

}  // namespace quilmb::bulletin
