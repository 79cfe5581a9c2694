// The six lines of QUILMB.CFG, as byte strings, in file order.
#pragma once

#include <string>

namespace quilmb::stats {

struct ConfigLines {
  std::string bbs_name;
  std::string config_line2;  // read and kept; nothing uses it
  std::string users_path;
  std::string bulletin_base;
  std::string top_line;
  std::string bottom_line;
};

}  // namespace quilmb::stats
