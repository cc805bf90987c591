#include "drivers/terminal/Terminal.h"

#include <termios.h>
#include <unistd.h>

#include <langinfo.h>

#include <poll.h>
#include <termios.h>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "rtl/ShortCut.h"

// Last: without its macros, curses cannot clash with the names of the code above (clear, erase...).
// The wide-character library: it writes UTF-8 text as characters, one cell each.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// The terminal whose screen is taken, for the signal handlers and std::terminate.
TTerminal* ActiveTerminal = nullptr;
SCREEN* ActiveScreen = nullptr;

constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction FormerActions[std::size(HandledSignals)];
std::terminate_handler FormerTerminate = nullptr;
// SIGTERM or SIGHUP, arrived and handed to the program by Read.
volatile sig_atomic_t Pending = 0;

// Gives the terminal back, then lets the signal do what it would have done without us (its
// former handler, or ending the program with that signal).
void RestoreOnSignal(int Signal) {
  // The program is told through Read and ends when it has kept what it must; asked twice, it ends now.
  if ((Signal == SIGTERM || Signal == SIGHUP) && Pending == 0) {
    Pending = Signal;
    return;
  }
  if (ActiveScreen) endwin();  // what curses' own handler does too: the shell gets a sane terminal
  ActiveScreen = nullptr;
  for (std::size_t I = 0; I < std::size(HandledSignals); ++I)
    if (HandledSignals[I] == Signal) sigaction(Signal, &FormerActions[I], nullptr);
  raise(Signal);
}

void RestoreOnTerminate() {
  if (ActiveTerminal) ActiveTerminal->Restore();
  if (FormerTerminate) FormerTerminate();
  std::abort();
}

constexpr int DelayAfterEscape = 50;      // ms: Alt+key arrives as Esc and the key together
constexpr int MenuKeyCode = KEY_MAX + 1;  // a code of our own for a key curses has none for

// Colour pairs, one per role: 1 + the role.
struct TRoleColors {
  short Foreground;
  short Background;
};

TRoleColors RoleColors(TColorRole Role) {
  switch (Role) {
    case crScreen:
      return {-1, -1};
    case crMenuBar:
    case crMenu:
    case crStatus:
      return {COLOR_BLACK, COLOR_CYAN};
    case crMenuSelected:
    case crFocus:
    case crDialogTitle:
      return {COLOR_WHITE, COLOR_BLUE};
    case crDialog:
    case crControl:
      return {COLOR_BLACK, COLOR_WHITE};
    case crSelected:
      return {COLOR_BLACK, COLOR_CYAN};
  }
  return {-1, -1};
}

// Without colours the roles that stand out are drawn reversed.
bool ReversedWithoutColor(TColorRole Role) {
  switch (Role) {
    case crMenuBar:
    case crMenuSelected:
    case crFocus:
    case crStatus:
    case crDialogTitle:
      return true;
    case crScreen:
    case crMenu:
    case crDialog:
    case crControl:
    case crSelected:
      return false;
  }
  return false;
}

constexpr TColorRole AllRoles[] = {crScreen,      crMenuBar, crMenu,  crMenuSelected, crDialog,
                                   crDialogTitle, crControl, crFocus, crSelected,     crStatus};

short ColorPair(TCellAttr Attr, bool Colors) {
  return Colors ? static_cast<short>(1 + static_cast<int>(Attr.Role)) : 0;
}

// The attributes but the colour, which goes as the pair.
attr_t CursesAttr(TCellAttr Attr, bool Colors) {
  attr_t A = A_NORMAL;
  if (Attr.Styles.Contains(csBold)) A |= A_BOLD;
  if (Attr.Styles.Contains(csUnderline)) A |= A_UNDERLINE;
  if (Attr.Styles.Contains(csDim)) A |= A_DIM;
  bool Reverse = Attr.Styles.Contains(csReverse);
  if (!Colors && ReversedWithoutColor(Attr.Role)) {
    Reverse = !Reverse;
  }
  if (Reverse) A |= A_REVERSE;
  return A;
}

// Whether the locale's characters include the line characters: it is UTF-8.
bool LocaleHasLineCharacters() {
  const char* Codeset = nl_langinfo(CODESET);
  return Codeset && (std::strcmp(Codeset, "UTF-8") == 0 || std::strcmp(Codeset, "utf8") == 0);
}

TTerminalEvent KeyEvent(int Key, TShiftState Shift = 0, std::string Char = {}) {
  TTerminalEvent E;
  E.Kind = teKey;
  E.Key = Key;
  E.Shift = Shift;
  E.Char = std::move(Char);
  return E;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys

TTerminalEvent TranslateTerminalKey(int Code, int AfterEscape) {
  if (Code == 27 && AfterEscape >= 0 && AfterEscape != 27) {
    TTerminalEvent E = TranslateTerminalKey(AfterEscape);
    E.Shift |= scAlt;
    E.Char.clear();
    return E;
  }
  if (Code >= KEY_F(1) && Code <= KEY_F(60)) {
    const int N = Code - KEY_F(1);  // 0..59: twelve keys in each of five modifier groups
    constexpr TShiftState Groups[] = {0, scShift, scCtrl, scCtrl | scShift, scAlt};
    return KeyEvent(vkF1 + N % 12, Groups[N / 12]);
  }
  switch (Code) {
    case MenuKeyCode:
      return KeyEvent(vkApps);
    case 27:
      return KeyEvent(vkEscape);
    case '\t':
      return KeyEvent(vkTab);
    case KEY_BTAB:
      return KeyEvent(vkTab, scShift);
    case '\n':
    case '\r':
    case KEY_ENTER:
      return KeyEvent(vkReturn);
    case ' ':
      return KeyEvent(vkSpace, 0, " ");
    case KEY_BACKSPACE:
    case 127:
    case 8:
      return KeyEvent(vkBack);
    case KEY_UP:
      return KeyEvent(vkUp);
    case KEY_DOWN:
      return KeyEvent(vkDown);
    case KEY_LEFT:
      return KeyEvent(vkLeft);
    case KEY_RIGHT:
      return KeyEvent(vkRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return KeyEvent(vkHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return KeyEvent(vkEnd);
    case KEY_PPAGE:
      return KeyEvent(vkPrior);
    case KEY_NPAGE:
      return KeyEvent(vkNext);
    case KEY_IC:
      return KeyEvent(vkInsert);
    case KEY_DC:
      return KeyEvent(vkDelete);
    case KEY_SLEFT:
      return KeyEvent(vkLeft, scShift);
    case KEY_SRIGHT:
      return KeyEvent(vkRight, scShift);
    default:
      break;
  }
  if (Code >= 1 && Code <= 26) return KeyEvent('A' + Code - 1, scCtrl);  // Tab, Enter, Backspace are above
  if (Code >= 0x21 && Code < 0x7F) {
    const std::string Char(1, static_cast<char>(Code));
    if (Code >= 'a' && Code <= 'z') return KeyEvent(Code - 'a' + 'A', 0, Char);
    if (Code >= 'A' && Code <= 'Z') return KeyEvent(Code, scShift, Char);
    if (Code >= '0' && Code <= '9') return KeyEvent(Code, 0, Char);
    return KeyEvent(0, 0, Char);
  }
  if (Code >= 0x80 && Code <= 0xFF) return KeyEvent(0, 0, std::string(1, static_cast<char>(Code)));
  return KeyEvent(0);
}

// ---------------------------------------------------------------------------------------------
// TTerminal

TTerminal::TTerminal() {
  if (ActiveTerminal) throw ETerminalError("The terminal is in use already");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw ETerminalError(
        "The IDE needs a terminal: standard input and output must be one (or run a session with --script FILE)");
  // The characters only: numbers and messages stay as the program writes them.
  std::setlocale(LC_CTYPE, "");
  FLineCharacters = LocaleHasLineCharacters();
  // newterm, unlike initscr, reports an unknown terminal instead of ending the program.
  const char* Term = std::getenv("TERM");
  // What the signals did before curses put in its own handlers: that is what they do again.
  for (std::size_t I = 0; I < std::size(HandledSignals); ++I) sigaction(HandledSignals[I], nullptr, &FormerActions[I]);
  SCREEN* S = newterm(nullptr, stdout, stdin);
  if (!S)
    throw ETerminalError("Cannot use the terminal \"" + std::string(Term ? Term : "") +
                         "\": it is not known to this system (set TERM to one that is)");
  ActiveScreen = S;
  ActiveTerminal = this;
  FActive = true;
  cbreak();
  noecho();
  // Ctrl+S and Ctrl+Q are keys (Save), not flow control; curses keeps this as its program mode.
  if (termios Modes{}; tcgetattr(STDIN_FILENO, &Modes) == 0) {
    Modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &Modes) == 0) def_prog_mode();
  }
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(DelayAfterEscape);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_CLICKED, nullptr);
  mouseinterval(0);
  // Alt+F4 as xterm sends it, where the terminal type does not know it.
  if (key_defined("\033[1;3S") == 0) define_key("\033[1;3S", KEY_F(52));
  // The menu key, as the Linux console and xterm's vt220 keyboard send it.
  if (key_defined("\033[29~") == 0) define_key("\033[29~", MenuKeyCode);
  const char* NoColor = std::getenv("NO_COLOR");
  FColors = has_colors() && !(NoColor && *NoColor);
  if (FColors) {
    start_color();
    use_default_colors();
    for (const TColorRole Role : AllRoles) {
      const TRoleColors C = RoleColors(Role);
      init_pair(static_cast<short>(1 + static_cast<int>(Role)), C.Foreground, C.Background);
    }
  }
  curs_set(0);
  // Ctrl+C is the IDE's key (it asks as Exit does), not an interrupt; Ctrl+Z and Ctrl+\ stay.
  // Curses keeps this as its program mode; endwin gives the shell's mode back.
  if (termios Mode{}; tcgetattr(STDIN_FILENO, &Mode) == 0) {
    Mode.c_cc[VINTR] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSANOW, &Mode);
    def_prog_mode();
  }
  Pending = 0;
  // In place of curses' own handlers, which would end the program with status 1.
  struct sigaction Action = {};
  Action.sa_handler = RestoreOnSignal;
  sigemptyset(&Action.sa_mask);
  for (const int Signal : HandledSignals) sigaction(Signal, &Action, nullptr);
  FormerTerminate = std::set_terminate(RestoreOnTerminate);
}

TTerminal::~TTerminal() { Restore(); }

void TTerminal::RunOutside(const std::function<void()>& Run) {
  if (!FActive) {
    Run();
    return;
  }
  def_prog_mode();
  mousemask(0, nullptr);
  curs_set(1);
  endwin();
  struct TTakeBack {
    ~TTakeBack() {
      reset_prog_mode();
      mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_CLICKED, nullptr);
      clearok(curscr, TRUE);
      refresh();
    }
  } TakeBack;
  Run();
}

void TTerminal::Restore() noexcept {
  if (!FActive) return;
  FActive = false;
  for (std::size_t I = 0; I < std::size(HandledSignals); ++I) sigaction(HandledSignals[I], &FormerActions[I], nullptr);
  std::set_terminate(FormerTerminate);
  if (ActiveScreen) {
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    delscreen(ActiveScreen);
  }
  ActiveScreen = nullptr;
  ActiveTerminal = nullptr;
}

int TTerminal::Rows() const noexcept { return FActive ? getmaxy(stdscr) : 0; }

int TTerminal::Cols() const noexcept { return FActive ? getmaxx(stdscr) : 0; }

void TTerminal::Clear() {
  if (!FActive) return;
  const TCellAttr Blank{crScreen, {}};
  wbkgdset(stdscr, ' ' | CursesAttr(Blank, FColors) | static_cast<chtype>(COLOR_PAIR(ColorPair(Blank, FColors))));
  werase(stdscr);
  SetCursor(-1, -1);
}

void TTerminal::PutCell(int Row, int Col, std::string_view Character, TGlyph Glyph, TCellAttr Attr) {
  if (!FActive) return;
  const attr_t A = CursesAttr(Attr, FColors);
  const short Pair = ColorPair(Attr, FColors);
  // Line characters as text, not the terminal's alternate character set, which tmux and screen
  // show as letters ("lqqk") under a UTF-8 locale.
  if (Glyph != glNone) Character = GlyphCharacter(Glyph, FLineCharacters);
  wattr_set(stdscr, A, Pair, nullptr);
  mvwaddnstr(stdscr, Row, Col, Character.data(), static_cast<int>(Character.size()));
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

void TTerminal::Present() {
  if (!FActive) return;
  if (CursorRow() >= 0 && CursorCol() >= 0 && CursorRow() < Rows() && CursorCol() < Cols()) {
    wmove(stdscr, CursorRow(), CursorCol());
    curs_set(1);
  } else {
    curs_set(0);
  }
  wrefresh(stdscr);
}

void TTerminal::Beep() {
  if (FActive) beep();
}

int TTerminal::PendingSignal() noexcept { return Pending; }

TTerminalEvent TTerminal::Read() {
  std::optional<TTerminalEvent> Event;
  while (!Event) Event = ReadWithin(-1);
  return *Event;
}

std::optional<TTerminalEvent> TTerminal::ReadWithin(int Milliseconds, int WakeFd) {
  TTerminalEvent Closed;
  Closed.Kind = teClosed;
  while (FActive) {
    if (Pending != 0) {
      Closed.Signal = Pending;
      return Closed;
    }
    errno = 0;
    int Code = ERR;
    if (Milliseconds >= 0) {
      // What curses holds already (a key put back after Esc) comes first; else wait on the
      // terminal and on WakeFd together.
      wtimeout(stdscr, 0);
      Code = wgetch(stdscr);
      wtimeout(stdscr, -1);
      if (Code == ERR) {
        pollfd Wait[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeFd, POLLIN, 0}};
        const int Ready = poll(Wait, WakeFd >= 0 ? 2 : 1, Milliseconds);
        if (Ready < 0 && errno == EINTR) {
          if (Pending != 0) continue;  // SIGTERM or SIGHUP: told above
          return std::nullopt;
        }
        if (Ready == 0 || (Ready > 0 && Wait[0].revents == 0)) return std::nullopt;
        errno = 0;
        Code = wgetch(stdscr);
      }
    } else {
      Code = wgetch(stdscr);
    }
    if (Code == ERR) {
      if (errno == EINTR) continue;
      Closed.Signal = Pending;
      return Closed;
    }
    if (Code == KEY_RESIZE) {
      TTerminalEvent E;
      E.Kind = teResize;
      return E;
    }
    if (Code == KEY_MOUSE) {
      MEVENT Mouse;
      if (getmouse(&Mouse) != OK) continue;
      // The right button acts on its press; its release means nothing.
      const bool Secondary = (Mouse.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) != 0;
      // A press acts at once; a release acts only when its press went unreported, as when a
      // terminal sends both in one piece and curses keeps the last.
      const bool Pressed = (Mouse.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0;
      const bool Released = (Mouse.bstate & BUTTON1_RELEASED) != 0;
      const bool WasDown = FButtonDown;
      if (!Secondary) FButtonDown = Pressed && !Released;
      if (!Secondary && !Pressed && !(Released && !WasDown)) continue;
      TTerminalEvent E;
      E.Kind = teMouse;
      E.Row = Mouse.y;
      E.Col = Mouse.x;
      E.Secondary = Secondary;
      return E;
    }
    if (Code == 27) {
      wtimeout(stdscr, DelayAfterEscape);
      const int Next = wgetch(stdscr);
      wtimeout(stdscr, -1);
      // Esc before something that is no key (a mouse report, a resize) is Esc alone.
      if (Next == KEY_MOUSE || Next == KEY_RESIZE || Next == 27) {
        ungetch(Next);
        return TranslateTerminalKey(27);
      }
      return TranslateTerminalKey(27, Next == ERR ? -1 : Next);
    }
    return TranslateTerminalKey(Code);
  }
  return Closed;
}
