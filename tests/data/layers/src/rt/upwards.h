// A rule that reaches up into a later layer, in another layer's namespace.
#include "rt/fine.h"
#include "stats/later.h"
#include "../outside.h"
namespace quilmb::stats {}
