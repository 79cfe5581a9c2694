namespace quilmb::extra {}
