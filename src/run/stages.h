// The one sequence of the run's stages: the board's user, QUILMB.CFG, the
// scan of USERS.DAT, the shares, and the ANSI and plain bulletins handed to
// a sink. The run and --check both go through it; each stage is told to the
// watchers as it goes, and how the stages ended to them all at the end.
#pragma once

#include <functional>
#include <span>

#include "bulletin/writer.h"
#include "cli/options.h"
#include "run/outcome.h"
#include "run/watcher.h"
#include "stats/age_stats.h"
#include "stats/config_lines.h"
#include "system/replacement.h"
#include "system/run_walks.h"

namespace quilmb::run {

// The bulletins' stages as a sink goes through them.
class BulletinSteps {
 public:
  virtual ~BulletinSteps() = default;
  // Tells the watchers that the bulletin's stage begins.
  virtual void begins(const bulletin::Bulletin& bulletin) = 0;
  // Runs step in the bulletin's stage. A failure leaves the run's pass as a
  // RunError; in --check's it is told and false returned.
  virtual bool step(const bulletin::Bulletin& bulletin, const std::function<void()>& step) = 0;
  // Tells the watchers that the bulletin is in place, new or over the old one.
  virtual void made(const bulletin::Bulletin& bulletin, system::Placed placed) = 0;
};

// The run's sink: both bulletins replaced, the ANSI one first, each told as
// made once in place (see write_bulletins). Handed to run_stages, it makes
// the run's pass, which ends at the first failure.
class ReplacingSink final {
 public:
  // walks: the run's, which find the bulletins.
  explicit ReplacingSink(const system::RunWalks& walks) : walks_(walks) {}
  void take(const bulletin::Bulletins& bulletins, const stats::ConfigLines& config,
            const stats::AgeStats& counts, BulletinSteps& steps);

 private:
  const system::RunWalks& walks_;
};

// --check's sink: it looks at where each bulletin would go and writes
// nothing. Handed to run_stages, it makes --check's pass, which goes on to
// every stage it can still look at (past a failed scan or shares, to the
// bulletins without counts; past the ANSI bulletin to the plain one), and
// surveys the dates in the scan's one pass.
class ProbingSink {
 public:
  virtual ~ProbingSink() = default;
  // The bulletins in the run's order, each begun through steps; counts is
  // null where the users could not be counted and shared out.
  virtual void probe(const bulletin::Bulletins& bulletins, const stats::ConfigLines& config,
                     const stats::AgeStats* counts, BulletinSteps& steps) = 0;
};

// Goes through the stages in order, telling each watcher, and fills outcome,
// which the watchers are told at the end. Memory running out leaves it as
// std::bad_alloc, with outcome holding what was done.
// place: where the board is, and whom root's run may trust there. walks:
// the run's, which the board's user sets and every stage's file is found
// by; the caller owns them, as it owns the outcome.
void run_stages(const cli::BoardPlace& place, std::span<Watcher* const> watchers,
                ReplacingSink& sink, RunOutcome& outcome, system::RunWalks& walks);
void run_stages(const cli::BoardPlace& place, std::span<Watcher* const> watchers, ProbingSink& sink,
                RunOutcome& outcome, system::RunWalks& walks);

}  // namespace quilmb::run
