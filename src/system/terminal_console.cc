// The screen drawn on a terminal with ECMA-48 sequences, on every platform.
#include "rt/renderer.h"
#include "rt/screen_console.h"
#include "system/fd_output.h"
#include "system/terminal_console.h"

namespace quilmb::system {

namespace {

class RendererConsole final : public rt::ScreenConsole {
 public:
  RendererConsole(int out_fd, std::unique_ptr<DrawingTerminal> terminal)
      : terminal_(std::move(terminal)), fd_(out_fd), output_(out_fd) {}
  // The last bytes go out before the terminal, the first member, is given back.
  ~RendererConsole() override {
    output_.write(renderer_.finish());
    output_.flush();
  }

  void flush() override { output_.flush(); }

 private:
  void show(const rt::Screen& screen, int bells) override {
    output_.write(renderer_.draw(screen, terminal_size(fd_), bells));
    output_.flush();
  }

  std::unique_ptr<DrawingTerminal> terminal_;
  int fd_;
  FdOutput output_;
  rt::Renderer renderer_;
};

}  // namespace

std::unique_ptr<rt::Console> make_renderer_console(int out_fd,
                                                   std::unique_ptr<DrawingTerminal> terminal) {
  return std::make_unique<RendererConsole>(out_fd, std::move(terminal));
}

}  // namespace quilmb::system
