// A console that acts on the screen model and shows the screen after every
// operation, since the run may sit in a long stage right after one. Each
// platform's terminal console says how the screen is shown.
#pragma once

#include "rt/console.h"
#include "rt/screen.h"

namespace quilmb::rt {

class ScreenConsole : public Console {
 public:
  void clear_screen() override;
  void set_colours(int text, int background) override;
  void move_cursor(int row, int column) override;
  void write_text(std::string_view bytes) override;
  void end_line() override;
  void write_stdout(std::string_view bytes) override;

 protected:
  const Screen& screen() const { return screen_; }

 private:
  // Shows the screen as it is now, and rings the bells rung since the last show.
  virtual void show(const Screen& screen, int bells) = 0;
  void show_now();

  Screen screen_;
};

}  // namespace quilmb::rt
