// quilmb --check: reads what a run reads, writes nothing, and tells in plain
// UTF-8 text what the run would do, stage by stage, with the run's own rules.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.h"
#include "rt/output.h"

namespace quilmb::check {

// Writes the account to out, and the warnings a run would give of what
// everyone may write to warnings (standard error); returns the error number
// the run would end with, 0 when it would succeed. Memory running out in the
// check itself ends it as it ends a run: the report of Out of string space,
// when it can still be written, and its number.
int check_board(rt::Output& out, rt::Output& warnings, const cli::BoardPlace& place = {});

// Whether the bytes hold a sequence from 128 up that is well-formed UTF-8:
// text written on Linux, which callers see byte by byte in code page 437.
bool looks_like_utf8(std::string_view bytes);

// The bytes as callers see them: each one's code page 437 glyph, in UTF-8.
std::string as_callers_see(std::string_view bytes);

}  // namespace quilmb::check
