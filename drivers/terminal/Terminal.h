// A text terminal (ncurses): the screen, its keys and mouse. The form driver that shows dialogs on
// it is drivers/terminal/TerminalDriver.h.
//
// TTerminal owns the terminal while it exists and gives it back as it found it on every way
// out: its destructor, SIGINT and SIGQUIT (which then end the program as they would have),
// SIGTERM and SIGHUP, and std::terminate. Ctrl+C is a key (Ctrl+C), not SIGINT. SIGTERM and SIGHUP
// are handed to the program: Read returns teClosed with the signal, so that it can keep what
// would be lost before it ends; a second one ends the program at once. Colours are used unless NO_COLOR is set. Frames
// are line characters where the locale is UTF-8, '+', '-' and '|' elsewhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "drivers/CellCanvas.h"
#include "rtl/Controls.h"  // TShiftState
#include "rtl/SysUtils.h"

// The terminal cannot be used: not a terminal, an unknown terminal type.
class ETerminalError : public Exception {
  using Exception::Exception;
};

enum TTerminalEventKind {
  teKey,     // a key, or a character typed
  teMouse,   // the first mouse button went down, or the right one (Secondary)
  teResize,  // the terminal has a new size: everything is to be drawn again
  teClosed,  // the terminal is gone (its input ended)
};

struct TTerminalEvent {
  TTerminalEventKind Kind = teKey;
  int Key = 0;            // teKey: a key code of rtl/ShortCut.h, letters upper case; 0 for a key without one
  TShiftState Shift = 0;  // teKey: scShift, scCtrl, scAlt
  std::string Char;       // teKey: what the key types (one byte of UTF-8 at a time), empty for keys that type nothing
  int Row = -1;           // teMouse: the cell
  int Col = -1;
  bool Secondary = false;  // teMouse: the right button, which asks for a context menu
  int Signal = 0;          // teClosed: SIGTERM or SIGHUP when that ended the session, else 0
};

// A key code as ncurses reads it, with the code that followed an Esc (or -1 for none) read as
// that key with Alt. Function keys with modifiers follow xterm's numbering (F13 is Shift+F1,
// F25 Ctrl+F1, F49 Alt+F1).
TTerminalEvent TranslateTerminalKey(int Code, int AfterEscape = -1);

class TTerminal : public TCellCanvas {
public:
  // Takes over the terminal of standard input and output. ETerminalError when there is none,
  // or when another TTerminal has it already.
  TTerminal();
  ~TTerminal() override;

  int Rows() const noexcept override;
  int Cols() const noexcept override;

  // Blanks the whole screen.
  void Clear();
  // Shows what was drawn since the last time, with the cursor where SetCursor put it.
  void Present();
  // Waits for the next key, mouse press or change of size.
  TTerminalEvent Read();
  // The same, waiting at most Milliseconds (-1: as long as it takes) and no longer than until
  // WakeFd (when not -1) is readable: nothing then.
  std::optional<TTerminalEvent> ReadWithin(int Milliseconds, int WakeFd = -1);
  // SIGTERM or SIGHUP when one has arrived, else 0.
  static int PendingSignal() noexcept;
  void Beep();

  // Gives the terminal to Run (another program's screen, an editor) as the shell had it, and takes
  // it again afterwards: everything is drawn anew.
  void RunOutside(const std::function<void()>& Run);

  // Gives the terminal back (as the destructor does); after it nothing more is drawn or read.
  void Restore() noexcept;

protected:
  void PutCell(int Row, int Col, std::string_view Character, TGlyph Glyph, TCellAttr Attr) override;

private:
  bool FColors = false;
  bool FLineCharacters = false;  // else frames in ASCII
  bool FActive = false;
  bool FButtonDown = false;
};
