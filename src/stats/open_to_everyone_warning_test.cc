/*
 * Compares the whole warning text for each kind, its final LF included, so a change of wording or
 * quoting shows up here.
 */
#include "stats/open_to_everyone_warning.h"

#include <gtest/gtest.h>

#include <string>

namespace quilmb::stats {
namespace {

TEST(OpenToEveryoneWarning, EachKindSaysWhatToDo) {
  using Kind = system::OpenToEveryone::Kind;
  // A name of plain characters goes into the command without quotes.
  EXPECT_EQ(open_to_everyone_warning({Kind::kFile, "data/USERS.DAT"}),
            "quilmb: data/USERS.DAT: warning: everyone may write it, and so change what the"
            " bulletins show; take that right away: chmod o-w data/USERS.DAT\n");
  // The space would split the name in two in a shell, so the command quotes it, while the front of
  // the message shows it bare.
  EXPECT_EQ(open_to_everyone_warning({Kind::kDirectory, "my out"}),
            "quilmb: my out: warning: everyone may write this directory, and so put files of"
            " their own in place of the board's; take that right away: chmod o-w 'my out'\n");
  // No chmod is offered for this kind; the advice is to move the board's files.
  EXPECT_EQ(open_to_everyone_warning({Kind::kSharedDirectory, "/tmp"}),
            "quilmb: /tmp: warning: everyone may make files in this shared directory, and so one"
            " of their own where the board's is missing; keep the board's files in a directory"
            " of the board's own, and name it in QUILMB.CFG\n");
  // A byte that would break the line shows safely, in the name and the command,
  // which says it cannot be pasted as it shows.
  EXPECT_EQ(open_to_everyone_warning({Kind::kFile, "a\nb"}),
            "quilmb: a\\x0Ab: warning: everyone may write it, and so change what the bulletins"
            " show; take that right away: chmod o-w 'a\\x0Ab' # \\xNN stands for a byte of the"
            " name, so the command cannot be pasted as it shows\n");
}

}  // namespace
}  // namespace quilmb::stats
