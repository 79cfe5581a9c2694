namespace quilmb::rt {}
