#include "rt/fine.h"
namespace quilmb::rt::detail {}
namespace quilmb::stats::detail {}
