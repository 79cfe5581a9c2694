// The screen drawn on a POSIX terminal with ECMA-48 sequences.
#include "rt/screen_console.h"
#include "system/fd_output.h"
#include "system/terminal.h"
#include "system/terminal_console.h"

namespace quilmb::system {

namespace {

class TerminalConsole final : public rt::ScreenConsole {
 public:
  explicit TerminalConsole(int out_fd) : fd_(out_fd), output_(out_fd) {
    // The noted descriptor marks the time in which a signal handler has a terminal to reset.
    note_drawing_terminal(out_fd);
  }
  ~TerminalConsole() override {
    output_.write(renderer_.finish(screen(), terminal_size(fd_)));
    output_.flush();
    // Cleared only after the last bytes are flushed, so a signal during the finish still finds the
    // terminal noted.
    note_drawing_terminal(-1);
  }

  void flush() override { output_.flush(); }

 private:
  void show(const rt::Screen& screen, int bells) override {
    // The size is asked anew for each drawing, so a resized window counts from the next one.
    output_.write(renderer_.draw(screen, terminal_size(fd_), bells));
    output_.flush();
  }

  int fd_;
  FdOutput output_;
  rt::Renderer renderer_;
};

}  // namespace

std::unique_ptr<rt::Console> make_terminal_console(int out_fd) {
  return std::make_unique<TerminalConsole>(out_fd);
}

}  // namespace quilmb::system
