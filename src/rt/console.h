// The console operations of the run. On a terminal they act on the screen
// model, which is then drawn; with standard output redirected they write
// bytes to it by the stream rules.
#pragma once

#include <memory>
#include <string_view>

namespace quilmb::rt {

class Output;

class Console {
 public:
  virtual ~Console() = default;
  virtual void clear_screen() = 0;
  virtual void set_colours(int text, int background) = 0;  // Illegal function call out of range
  virtual void move_cursor(int row, int column) = 0;       // Illegal function call out of range
  virtual void write_text(std::string_view bytes) = 0;
  virtual void end_line() = 0;
  // Standard output as a byte stream, bypassing the console operations
  // (the error report); it follows a redirection.
  virtual void write_stdout(std::string_view bytes) = 0;
  // Puts everything written so far on the terminal or the stream.
  virtual void flush() = 0;
};

// Redirected standard output: texts as bytes (10 and 13 as CR LF, 0 left out),
// line ends as CR LF, nothing for clear_screen, set_colours and move_cursor.
std::unique_ptr<Console> make_stream_console(Output& output);

// A quiet run's (-q): the texts and line ends go nowhere, standard output
// gets only what write_stdout writes; colours and positions are checked as
// the stream console checks them.
std::unique_ptr<Console> make_quiet_console(Output& output);

}  // namespace quilmb::rt
