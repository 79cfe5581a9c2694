#include "rt/console.h"

#include "rt/output.h"
#include "rt/safe_text.h"
#include "rt/screen.h"
#include "rt/screen_console.h"

namespace quilmb::rt {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// A line of the stream (a cron job's mail, a board's event log) keeps its
// first bytes up to where its line end and "...[N bytes]" still fit the
// bound of a line; the rest of it is counted, not written.
constexpr int kKeptColumns = static_cast<int>(kLineBound - kLineEnd.size()) - 24;

class StreamConsole final : public Console {
 public:
  // Keeps a reference, so the Output must outlive the console.
  explicit StreamConsole(Output& output) : output_(output) {}

  void clear_screen() override {}
  // Nothing is written, yet the arguments are still checked, so a bad colour fails with redirected
  // output too.
  void set_colours(int text, int background) override { check_colours(text, background); }
  void move_cursor(int row, int column) override { check_position(row, column); }

  void write_text(std::string_view bytes) override {
    if (!text_fits(bytes.size(), column_) && column_ != 1) end_line();
    for (const char byte : bytes) {
      if (byte == '\n' || byte == '\r') {
        end_line();
      } else if (byte != '\0') {
        if (column_ <= kKeptColumns) output_.write(std::string_view(&byte, 1));
        ++column_;
      }
    }
  }

  void end_line() override {
    if (column_ > kKeptColumns + 1) {
      output_.write("...[" + std::to_string(column_ - 1) + " bytes]");
    }
    output_.write(kLineEnd);
    column_ = 1;
  }

  void write_stdout(std::string_view bytes) override { output_.write(bytes); }
  void flush() override { output_.flush(); }

 private:
  Output& output_;
  int column_ = 1;  // counted from the last line end written
};

// The run's texts go nowhere; what bypasses the console still goes out.
class QuietConsole final : public Console {
 public:
  explicit QuietConsole(Output& output) : output_(output) {}

  void clear_screen() override {}
  void set_colours(int text, int background) override { check_colours(text, background); }
  void move_cursor(int row, int column) override { check_position(row, column); }
  void write_text(std::string_view) override {}
  void end_line() override {}
  void write_stdout(std::string_view bytes) override { output_.write(bytes); }
  void flush() override { output_.flush(); }

 private:
  Output& output_;
};

}  // namespace

std::unique_ptr<Console> make_stream_console(Output& output) {
  return std::make_unique<StreamConsole>(output);
}

std::unique_ptr<Console> make_quiet_console(Output& output) {
  return std::make_unique<QuietConsole>(output);
}

void ScreenConsole::clear_screen() {
  screen_.clear_screen();
  show_now();
}

void ScreenConsole::set_colours(int text, int background) {
  screen_.set_colours(text, background);
  show_now();
}

void ScreenConsole::move_cursor(int row, int column) {
  screen_.move_cursor(row, column);
  show_now();
}

void ScreenConsole::write_text(std::string_view bytes) {
  screen_.write_text(bytes);
  show_now();
}

void ScreenConsole::end_line() {
  screen_.end_line();
  show_now();
}

void ScreenConsole::write_stdout(std::string_view bytes) {
  screen_.write_stdout(bytes);
  show_now();
}

void ScreenConsole::show_now() { show(screen_, screen_.take_bells()); }

}  // namespace quilmb::rt
