#include "rt/console.h"

#include "rt/output.h"
#include "rt/screen.h"
#include "rt/terminal.h"

namespace quilmb::rt {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

class StreamConsole final : public Console {
 public:
  explicit StreamConsole(Output& output) : output_(output) {}

  void clear_screen() override {}
  void set_colours(int text, int background) override { check_colours(text, background); }
  void move_cursor(int row, int column) override { check_position(row, column); }

  void write_text(std::string_view bytes) override {
    if (!text_fits(bytes.size(), column_) && column_ != 1) end_line();
    for (const char byte : bytes) {
      if (byte == '\n' || byte == '\r') {
        end_line();
      } else if (byte != '\0') {
        output_.write(std::string_view(&byte, 1));
        ++column_;
      }
    }
  }

  void end_line() override {
    output_.write(kLineEnd);
    column_ = 1;
  }

  void write_stdout(std::string_view bytes) override { output_.write(bytes); }
  void flush() override { output_.flush(); }

 private:
  Output& output_;
  int column_ = 1;  // counted from the last line end written
};

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(int out_fd) : fd_(out_fd), output_(out_fd) {
    note_drawing_terminal(out_fd);
  }
  ~TerminalConsole() override {
    output_.write(renderer_.finish(screen_, terminal_size(fd_)));
    output_.flush();
    note_drawing_terminal(-1);
  }

  void clear_screen() override {
    screen_.clear_screen();
    draw();
  }
  void set_colours(int text, int background) override {
    screen_.set_colours(text, background);
    draw();
  }
  void move_cursor(int row, int column) override {
    screen_.move_cursor(row, column);
    draw();
  }
  void write_text(std::string_view bytes) override {
    screen_.write_text(bytes);
    draw();
  }
  void end_line() override {
    screen_.end_line();
    draw();
  }
  void write_stdout(std::string_view bytes) override {
    screen_.write_stdout(bytes);
    draw();
  }
  void flush() override { output_.flush(); }

 private:
  // The run may sit in a long stage right after an operation, so each one is
  // shown at once.
  void draw() {
    const int bells = screen_.take_bells();
    output_.write(renderer_.draw(screen_, terminal_size(fd_), bells));
    output_.flush();
  }

  int fd_;
  FdOutput output_;
  Screen screen_;
  Renderer renderer_;
};

}  // namespace

std::unique_ptr<Console> make_stream_console(Output& output) {
  return std::make_unique<StreamConsole>(output);
}

std::unique_ptr<Console> make_terminal_console(int out_fd) {
  return std::make_unique<TerminalConsole>(out_fd);
}

}  // namespace quilmb::rt
