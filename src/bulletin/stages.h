// The one sequence of the run's stages: the board's user, QUILMB.CFG, the
// scan of USERS.DAT, the shares, and the ANSI and plain bulletins handed to
// a sink. The run and --check both go through it; each stage is told to the
// watchers as it goes, and how the stages ended to them all at the end.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "bulletin/colours.h"
#include "cli/options.h"
#include "rt/error.h"
#include "stats/age_stats.h"
#include "stats/config_lines.h"
#include "stats/run_watcher.h"
#include "system/run_walks.h"

namespace quilmb::bulletin {

// A bulletin as the run makes it.
struct Bulletin {
  rt::Stage stage = rt::Stage::kAnsiBulletin;
  std::string name;
  BulletinColours colours;  // none for the plain bulletin
};

// The run's way: a failure ends it. --check's: it goes on to every stage it
// can still look at (past a failed scan or shares, to the bulletins without
// counts; past the ANSI bulletin to the plain one), and surveys the dates in
// the scan's one pass.
enum class Pass { kRun, kCheck };

// The bulletins' stages as a sink goes through them.
class BulletinSteps {
 public:
  virtual ~BulletinSteps() = default;
  // Tells the watchers that the bulletin's stage begins.
  virtual void begins(const Bulletin& bulletin) = 0;
  // Runs step in the bulletin's stage. A failure leaves the run's pass as a
  // RunError; in --check's it is told and false returned.
  virtual bool step(const Bulletin& bulletin, const std::function<void()>& step) = 0;
  // Tells the watchers that the bulletin is in place.
  virtual void made(const Bulletin& bulletin) = 0;
};

// Where the bulletins go: the run's sink replaces them, --check's says what
// a replacement would do.
class BulletinSink {
 public:
  virtual ~BulletinSink() = default;
  // The bulletins in the run's order, the ANSI one first, each begun through
  // steps. counts is null where --check goes on without them.
  virtual void take(std::span<const Bulletin> bulletins, const stats::ConfigLines& config,
                    const stats::AgeStats* counts, BulletinSteps& steps) = 0;
};

// The run's sink: both bulletins replaced, the ANSI one first, each told as
// made once in place (see write_bulletins), found by the run's walks.
class ReplacingSink final : public BulletinSink {
 public:
  explicit ReplacingSink(const system::RunWalks& walks) : walks_(walks) {}
  void take(std::span<const Bulletin> bulletins, const stats::ConfigLines& config,
            const stats::AgeStats* counts, BulletinSteps& steps) override;

 private:
  const system::RunWalks& walks_;
};

// Goes through the stages in order, telling each watcher; returns how they
// ended, which the watchers are told too. Memory running out leaves it as
// std::bad_alloc.
// place: where the board is, and whom root's run may trust there. walks:
// the run's, which the board's user sets and every stage's file is found by.
stats::RunOutcome run_stages(Pass pass, const cli::BoardPlace& place,
                             std::span<stats::RunWatcher* const> watchers, BulletinSink& sink,
                             system::RunWalks& walks);

}  // namespace quilmb::bulletin
