/*
 * Reports every stream as not the journal, whatever number is passed.
 */
#include "system/journal.h"

namespace quilmb::system {

bool is_journal_stream(int) { return false; }

}  // namespace quilmb::system
