/*
 * Casts the integer that _get_osfhandle returns to a HANDLE.
 */
#include "system/descriptor_windows.h"

#include <io.h>

namespace quilmb::system {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace quilmb::system
