/*
 * Runs the IDE on a text terminal: one loop draws the screen, waits for an event and hands it to
 * the open menu, the message pane or a menu command. Commands end in Choose, which clicks the item
 * and turns what it throws into an error box and a notice line. The IDE calls back through hooks
 * set in the constructor and cleared in the destructor, so the session must end before the IDE
 * does. The menu state is two indexes, FOpenMenu and FMenuSelected, both -1 when no menu is open.
 * Item lists are rebuilt from the main menu at each use, because a command may change it.
 */
#include "app/tavrin/TerminalIde.h"

#include <algorithm>

#include "app/tavrin/MessageForm.h"
#include "host/Ide.h"
#include "rtl/Application.h"
#include "rtl/Hotkeys.h"
#include "rtl/Menus.h"

namespace {

// The user gave up typing a path: the command ends without a word.
class EPromptCancelled : public Exception {
  using Exception::Exception;
};

// A line from the IDE that takes the list past this count pushes out the oldest one. The screen
// shows the newest alone.
constexpr std::size_t MaxNotices = 200;
constexpr const char* KeysHelp = " F10 Menu  Alt+F File  Alt+P Project  Alt+H Help  Up/Down Messages";

// Rows above and below the messages: menu bar, project, state, title; notice, status.
constexpr int RowsAbove = 4;
constexpr int RowsBelow = 2;

// Names an item for error titles, as in "File > Open". The root has no parent, so an item directly
// on the bar gives just its own caption; a deeper one gets its immediate parent and no more.
std::string MenuPath(const TMenuItem& Item) {
  std::string Path = StripHotkey(Item.Caption());
  if (const TMenuItem* Parent = Item.Parent(); Parent && Parent->Parent())
    Path = StripHotkey(Parent->Caption()) + " > " + Path;
  return Path;
}

// Disabled entries count as selectable: the bar can rest on them and the status line says they are
// not available. Separators are passed over.
bool Selectable(const TMenuItem* Item) { return Item && !Item->IsLine(); }

// Removes one UTF-8 character, not one byte: continuation bytes (10xxxxxx) go until a byte of
// another kind has gone too. For C3 A9 the A9 is dropped and the loop goes on, then C3 is dropped
// and ends it. Empty text stays empty.
void DropLastCharacter(std::string& Text) {
  while (!Text.empty()) {
    const unsigned char C = static_cast<unsigned char>(Text.back());
    Text.pop_back();
    if ((C & 0xC0) != 0x80) break;
  }
}

}  // namespace

TTerminalIde::TTerminalIde(TIde& Ide, TTerminal& Terminal)
    : FIde(Ide), FTerminal(Terminal), FDriver(Terminal), FPane(Ide) {
  // The driver calls this to draw what lies behind a dialog, so the main screen stays visible
  // under message boxes.
  FDriver.OnPaintBackground = [this](TCellCanvas& Canvas) { Paint(Canvas); };
  SetFormDriver(&FDriver);
  Application->SetReporter([this](const std::string& Title, const std::string& Message) { Report(Title, Message); });
  FIde.OnMessage = [this](const std::string& Line) {
    FNotices.push_back(Line);
    if (FNotices.size() > MaxNotices) FNotices.erase(FNotices.begin());
  };
  // The prompt runs its own read loop inside the IDE's call, so the command that needs a path
  // simply waits for the return value or the exception.
  FIde.OnPromptPath = [this](const std::string& Prompt) { return PromptPath(Prompt); };
  FIde.OnExit = [this] { RequestExit(); };
}

TTerminalIde::~TTerminalIde() {
  // The hooks capture this object, and the IDE and Application live on after it: a hook left set
  // would call into freed memory.
  FIde.OnExit = nullptr;
  FIde.OnPromptPath = nullptr;
  FIde.OnMessage = nullptr;
  Application->SetReporter(nullptr);
  // The driver is cleared only if it is still ours, so one that was installed later stays in
  // place.
  if (FormDriver() == &FDriver) SetFormDriver(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The loop

void TTerminalIde::Run(const std::optional<std::string>& Project) {
  // A project that cannot be opened is reported in a box and the loop starts all the same, with no
  // project or whatever the IDE has left open.
  if (Project) OpenProjectAtStart(*Project);
  // FQuit is looked at between events only: a command that asks to exit still runs to its end.
  while (!FQuit) {
    Redraw();
    const TTerminalEvent Event = FTerminal.Read();
    switch (Event.Kind) {
      case teKey:
        // The keyboard goes to one place at a time: our open menu first, then the pane's own menu,
        // and only then the shortcuts and the message list.
        if (FOpenMenu >= 0) {
          HandleMenuKey(Event);
        } else if (FPane.MenuOpen()) {
          ToPane(Event);
        } else {
          HandleKey(Event);
        }
        break;
      case teMouse:
        HandleMouse(Event);
        break;
      // Nothing to do here: Redraw at the top of the loop measures the terminal again.
      case teResize:
        break;
      case teClosed:
        FQuit = true;  // nobody left to ask
        break;
    }
  }
}

void TTerminalIde::Redraw() {
  // Menus and the status line show what the actions say now.
  RefreshActions();
  // Row 3, counting from 0, is the title's; the messages follow from row 4. Placing comes before
  // Sync and Paint so that both work with the current height.
  FPane.Place(RowsAbove - 1, MessageRows());
  FPane.Sync();
  FDriver.Paint();
}

void TTerminalIde::RefreshActions() {
  try {
    Application->Idle();
    // A round that succeeds forgets the last failure, so the same error is shown again if it comes
    // back later.
    FLastIdleError.clear();
  } catch (...) {
    // The same failure each round would bury the screen under boxes: it is shown once.
    const std::string Error = DescribeException(std::current_exception());
    // DescribeException's text is what is compared: a different failure in the next round still
    // gets its box.
    if (Error == FLastIdleError) return;
    FLastIdleError = Error;
    Report("Updating the menu", Error);
  }
}

void TTerminalIde::OpenProjectAtStart(const std::string& Path) {
  try {
    FIde.OpenProject(Path);
  } catch (...) {
    Application->ShowException("Opening " + Path, std::current_exception());
  }
}

// Runs a menu item for a key, a shortcut or a click. The menu closes first, so it is not painted
// behind a box the command opens, and it closes for a refused item as well.
void TTerminalIde::Choose(TMenuItem* Item) {
  CloseMenu();
  if (!Item || !Item->Enabled() || !Item->Visible()) {
    FTerminal.Beep();
    return;
  }
  // Taken before the click, because the item may no longer exist when an error needs its name.
  const std::string What = MenuPath(*Item);
  // The cancelled prompt has its own handler ahead of the general one: giving up a path is not an
  // error and shows no box.
  try {
    Item->Click();  // may free the item: it is not looked at again
  } catch (const EPromptCancelled&) {
  } catch (...) {
    Application->ShowException(What, std::current_exception());
  }
}

void TTerminalIde::Report(const std::string& Title, const std::string& Message) {
  // The notice is added before the box is tried, so the text is kept even if the box cannot be
  // shown.
  FNotices.push_back(Title + ": " + Message);
  if (FReporting) return;  // a failure while showing a failure: the notice line has it
  // Set while the box is up: an error reported from inside it adds a notice and returns, instead
  // of stacking box upon box.
  FReporting = true;
  CloseMenu();
  try {
    ShowMessageBox("Error", Title + ":\n" + Message);
  } catch (...) {
    FNotices.push_back("Cannot show the error: " + DescribeException(std::current_exception()));
  }
  // Reached after the catch too, so one box that fails does not silence the boxes of later errors.
  FReporting = false;
}

std::string TTerminalIde::PromptPath(const std::string& Prompt) {
  std::string Text;
  // Takes the prompt off the status line on each way out, the return as well as the throws.
  // FPrompt being set is what makes PaintStatus draw the prompt.
  struct TEndPrompt {
    std::optional<std::string>& Line;
    ~TEndPrompt() { Line.reset(); }
  } EndPrompt{FPrompt};
  while (true) {
    FPrompt = " " + Prompt + " - project file: " + Text;
    Redraw();
    const TTerminalEvent Event = FTerminal.Read();
    // The exception unwinds through the waiting command, so nothing is opened or created with a
    // half-typed path.
    if (Event.Kind == teClosed) throw EPromptCancelled("The terminal closed");
    // Mouse and resize events change nothing here, but the loop redraws, so a new size takes
    // effect at once.
    if (Event.Kind != teKey) continue;
    if (Event.Key == vkEscape && Event.Shift == 0) throw EPromptCancelled("No path given");
    if (Event.Key == vkReturn && Event.Shift == 0) {
      // Blanks around the path are dropped. A path of blanks alone counts as none: it beeps and
      // the prompt stays.
      if (!Trim(Text).empty()) return std::string(Trim(Text));
      FTerminal.Beep();
    } else if (Event.Key == vkBack) {
      DropLastCharacter(Text);
    } else if (Event.Key == 'U' && Event.Shift == scCtrl) {
      Text.clear();
    } else if (!Event.Char.empty() && (Event.Shift & (scCtrl | scAlt)) == 0) {
      Text += Event.Char;
    }
  }
}

void TTerminalIde::RequestExit() {
  // Only a modified project raises the question; with none open, or with one already saved, the
  // loop is told to end right away.
  if (TProject* Project = FIde.ActiveProject(); Project && Project->State().Modified) {
    const int Answer = ShowMessageBox("Exit", "Save the changes to " + Project->DisplayName() + " before leaving?",
                                      {{"&Yes", mrYes}, {"&No", mrNo}, {"Cancel", mrCancel}});
    // Cancel, or any answer other than Yes and No, leaves the IDE running.
    if (Answer != mrYes && Answer != mrNo) return;
    if (Answer == mrYes) FIde.SaveProject();  // a failure keeps the IDE open, with the error shown
  }
  FQuit = true;
}

// ---------------------------------------------------------------------------------------------
// Keys and the mouse

void TTerminalIde::HandleKey(const TTerminalEvent& Event) {
  if (Event.Key == vkF10 && Event.Shift == 0) {
    OpenMenu(0);
    return;
  }
  // Shift is ignored, so Alt+Shift+F opens the same menu as Alt+F. The bounds keep the comparison
  // to ASCII keys.
  if ((Event.Shift & ~scShift) == scAlt && Event.Key > 0 && Event.Key < 0x80) {
    for (const TMenuBarEntry& E : MenuBar()) {
      // E.Index counts all menus of the root, hidden ones included, so it and not the position in
      // the bar finds the item.
      if (GetHotkey(FIde.MainWindow()->MainMenu()->Items()->Items(E.Index)->Caption()) == Event.Key) {
        OpenMenu(E.Index);
        return;
      }
    }
  }
  // The items' own shortcuts.
  if (Event.Key != 0) {
    // Key and modifiers are packed into one number to compare with the items. The search covers
    // the bar's menus and their direct entries, and the first match wins. A disabled or hidden
    // match still uses up the key: Choose beeps.
    const int Pressed = ShortCut(Event.Key, Event.Shift);
    const TMenuItem* Root = FIde.MainWindow()->MainMenu()->Items();
    for (int I = 0; I < Root->Count(); ++I)
      for (int J = 0; J < Root->Items(I)->Count(); ++J)
        if (TMenuItem* Item = Root->Items(I)->Items(J); Item->ShortCut() != 0 && Item->ShortCut() == Pressed) {
          Choose(Item);
          return;
        }
  }
  ToPane(Event);
}

// Passes an event to the message pane. What the pane throws is shown here, so it cannot end the
// loop; such an event counts as handled.
bool TTerminalIde::ToPane(const TTerminalEvent& Event) {
  try {
    return Event.Kind == teMouse ? FPane.HandleMouse(Event) : FPane.HandleKey(Event);
  } catch (...) {
    Application->ShowException("Compiler messages", std::current_exception());
    return true;
  }
}

void TTerminalIde::HandleMenuKey(const TTerminalEvent& Event) {
  const std::vector<TMenuBarEntry> Bar = MenuBar();
  const auto At = std::find_if(Bar.begin(), Bar.end(), [this](const TMenuBarEntry& E) { return E.Index == FOpenMenu; });
  // If the open menu is not on the bar, as when it has just been hidden, Left and Right count from
  // the first menu.
  const std::ptrdiff_t Here = At == Bar.end() ? 0 : At - Bar.begin();
  const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(Bar.size());
  const std::vector<TMenuItem*> Entries = MenuEntries(FOpenMenu);
  const TShiftState Mods = Event.Shift & ~scShift;
  if (Mods == 0) {
    switch (Event.Key) {
      case vkEscape:
        CloseMenu();
        return;
      case vkLeft:
        // Adding N before the remainder keeps it from going negative: from menu 0 of 3, (0 + 3 -
        // 1) % 3 is 2, the last.
        if (N > 0) OpenMenu(Bar[static_cast<std::size_t>((Here + N - 1) % N)].Index);
        return;
      case vkRight:
        if (N > 0) OpenMenu(Bar[static_cast<std::size_t>((Here + 1) % N)].Index);
        return;
      case vkUp:
        MoveInMenu(-1);
        return;
      case vkDown:
        MoveInMenu(1);
        return;
      case vkHome:
        // One step before the first entry: MoveInMenu then steps onto entry 0, or past separators
        // to the next that can be selected.
        FMenuSelected = -1;
        MoveInMenu(1);
        return;
      case vkEnd:
        // One past the last entry, so the step back lands on the last one that can be selected.
        FMenuSelected = static_cast<int>(Entries.size());
        MoveInMenu(-1);
        return;
      case vkReturn:
      case vkSpace:
        // Nothing is selected in a menu that is empty or holds separators alone; Enter and Space
        // then do nothing.
        if (FMenuSelected >= 0 && FMenuSelected < static_cast<int>(Entries.size()))
          Choose(Entries[static_cast<std::size_t>(FMenuSelected)]);
        return;
      default:
        break;
    }
  }
  if (Event.Key == vkF10 && Event.Shift == 0) {
    CloseMenu();
    return;
  }
  // Alt with a letter switches to another menu. Other Alt keys stop here, so they cannot choose an
  // entry by its plain letter.
  if (Mods == scAlt) {
    for (const TMenuBarEntry& E : Bar)
      if (GetHotkey(FIde.MainWindow()->MainMenu()->Items()->Items(E.Index)->Caption()) == Event.Key) {
        OpenMenu(E.Index);
        return;
      }
    return;
  }
  // A letter chooses the entry it is the accelerator of.
  if (Mods == 0 && Event.Key > 0 && Event.Key < 0x80)
    for (TMenuItem* Item : Entries)
      if (Selectable(Item) && GetHotkey(Item->Caption()) == Event.Key) {
        Choose(Item);
        return;
      }
}

void TTerminalIde::HandleMouse(const TTerminalEvent& Event) {
  // The pane gets all clicks while its own menu is open, and those below the menu bar while ours
  // is closed.
  if (FPane.MenuOpen() || (FOpenMenu < 0 && Event.Row > 0)) {
    ToPane(Event);
    return;
  }
  if (Event.Secondary) {
    CloseMenu();
    return;
  }
  if (Event.Row == 0) {
    for (const TMenuBarEntry& E : MenuBar())
      if (Event.Col >= E.Col && Event.Col < E.Col + E.Width) {
        // A click on the caption of the open menu closes it again.
        if (FOpenMenu == E.Index) {
          CloseMenu();
        } else {
          OpenMenu(E.Index);
        }
        return;
      }
    CloseMenu();
    return;
  }
  if (FOpenMenu >= 0) {
    const TCellRect Box = MenuBox(FOpenMenu);
    // The box starts at row 1 with its frame, so a click on row 2 is entry 0. The frame gives -1
    // at the top and the entry count at the bottom; both fail the range check below.
    const int Entry = Event.Row - Box.Row - 1;
    const std::vector<TMenuItem*> Entries = MenuEntries(FOpenMenu);
    if (Box.Contains(Event.Row, Event.Col) && Entry >= 0 && Entry < static_cast<int>(Entries.size()) &&
        Selectable(Entries[static_cast<std::size_t>(Entry)])) {
      Choose(Entries[static_cast<std::size_t>(Entry)]);
      return;
    }
    // A click outside the box, on its frame or on a separator closes the menu and is not passed on
    // to the pane.
    CloseMenu();
  }
}

// Opens a menu by its index in the root and selects its first selectable entry. An index out of
// range leaves the present state as it is.
void TTerminalIde::OpenMenu(int TopIndex) {
  const TMenuItem* Root = FIde.MainWindow()->MainMenu()->Items();
  if (TopIndex < 0 || TopIndex >= Root->Count()) return;
  FOpenMenu = TopIndex;
  FMenuSelected = -1;
  MoveInMenu(1);
}

void TTerminalIde::CloseMenu() {
  FOpenMenu = -1;
  FMenuSelected = -1;
}

// Moves the selection by Step, wrapping at both ends and skipping separators. At most N tries are
// made, so a menu of separators alone ends the loop with the selection unchanged.
void TTerminalIde::MoveInMenu(int Step) {
  const std::vector<TMenuItem*> Entries = MenuEntries(FOpenMenu);
  const int N = static_cast<int>(Entries.size());
  if (N == 0) return;
  int I = FMenuSelected;
  for (int Tries = 0; Tries < N; ++Tries) {
    // C++ remainders keep the sign, hence the second one: from entry 0 of 4 upwards, (-1 % 4 + 4)
    // % 4 is 3.
    I = ((I + Step) % N + N) % N;
    if (Selectable(Entries[static_cast<std::size_t>(I)])) {
      FMenuSelected = I;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

std::vector<TTerminalIde::TMenuBarEntry> TTerminalIde::MenuBar() const {
  std::vector<TMenuBarEntry> Bar;
  const TMenuItem* Root = FIde.MainWindow()->MainMenu()->Items();
  // Columns are worked out afresh for painting and for clicks alike, so the two agree. "File"
  // takes 4 + 2 cells from column 1, and the next menu starts at column 7.
  int Col = 1;
  for (int I = 0; I < Root->Count(); ++I) {
    const TMenuItem* Item = Root->Items(I);
    if (!Item->Visible()) continue;
    const int Width = CellWidth(StripHotkey(Item->Caption())) + 2;
    Bar.push_back({I, Col, Width});
    Col += Width;
  }
  return Bar;
}

std::vector<TMenuItem*> TTerminalIde::MenuEntries(int TopIndex) const {
  // Positions in this list are what FMenuSelected and the rows of the box count; hidden items take
  // no position. The pointers belong to the menu and may dangle once a command has run.
  std::vector<TMenuItem*> Entries;
  const TMenuItem* Root = FIde.MainWindow()->MainMenu()->Items();
  if (TopIndex < 0 || TopIndex >= Root->Count()) return Entries;
  const TMenuItem* Menu = Root->Items(TopIndex);
  for (int I = 0; I < Menu->Count(); ++I)
    if (Menu->Items(I)->Visible()) Entries.push_back(Menu->Items(I));
  return Entries;
}

TCellRect TTerminalIde::MenuBox(int TopIndex) const {
  int Col = 0;
  // One column left of the caption's cell, so the frame stands left of the menu's title.
  for (const TMenuBarEntry& E : MenuBar())
    if (E.Index == TopIndex) Col = E.Col - 1;
  int Width = 12;
  for (const TMenuItem* Item : MenuEntries(TopIndex)) {
    const std::string Keys = ShortCutToText(Item->ShortCut());
    // The 5 cells are the frame's two sides, a blank, the check mark and a closing blank; a
    // shortcut adds its width and a gap of 3. "Open" with "Ctrl+O" needs 4 + 6 + 3 + 5 = 18.
    Width = std::max(Width, CellWidth(StripHotkey(Item->Caption())) + (Keys.empty() ? 0 : CellWidth(Keys) + 3) + 5);
  }
  return TCellRect{1, Col, static_cast<int>(MenuEntries(TopIndex).size()) + 2, Width};
}

// A 24-row terminal leaves 18 rows. A tiny one still gets 1, so the pane is not given a height of
// zero or less.
int TTerminalIde::MessageRows() const { return std::max(1, FTerminal.Rows() - RowsAbove - RowsBelow); }

// Later calls paint over earlier ones: the menus come after the pane because they hang down over
// it, and the pane's own menu is last.
void TTerminalIde::Paint(TCellCanvas& Canvas) const {
  PaintProject(Canvas);
  FPane.Paint(Canvas);
  PaintStatus(Canvas);
  PaintMenuBar(Canvas);
  PaintMenu(Canvas);
  FPane.PaintMenu(Canvas);
}

void TTerminalIde::PaintMenuBar(TCellCanvas& Canvas) const {
  Canvas.Fill(TCellRect{0, 0, 1, Canvas.Cols()}, TCellAttr{crMenuBar, {}});
  const TMenuItem* Root = FIde.MainWindow()->MainMenu()->Items();
  for (const TMenuBarEntry& E : MenuBar()) {
    const TMenuItem* Item = Root->Items(E.Index);
    const bool Open = E.Index == FOpenMenu;
    TCellAttr A{Open ? crMenuSelected : crMenuBar, {}};
    if (!Item->Enabled()) A.Styles.Include(csDim);
    const std::string Caption = StripHotkey(Item->Caption());
    Canvas.Text(0, E.Col, " " + Caption + " ", A);
    const int Hotkey = HotkeyIndex(Item->Caption());
    if (Hotkey >= 0) {
      TCellAttr Marked = A;
      Marked.Styles.Include(csUnderline);
      // Hotkey counts bytes of the stripped caption while the screen counts cells, so the text
      // before it is measured. The 1 skips the leading blank.
      Canvas.Text(0, E.Col + 1 + CellWidth(std::string_view(Caption).substr(0, static_cast<std::size_t>(Hotkey))),
                  Caption.substr(static_cast<std::size_t>(Hotkey), 1), Marked);
    }
  }
}

void TTerminalIde::PaintMenu(TCellCanvas& Canvas) const {
  if (FOpenMenu < 0) return;
  const TCellRect Box = MenuBox(FOpenMenu);
  const TCellAttr Face{crMenu, {}};
  Canvas.Fill(Box, Face);
  Canvas.Frame(Box, Face);
  const std::vector<TMenuItem*> Entries = MenuEntries(FOpenMenu);
  for (int I = 0; I < static_cast<int>(Entries.size()); ++I) {
    const TMenuItem* Item = Entries[static_cast<std::size_t>(I)];
    const int Row = Box.Row + 1 + I;
    if (Item->IsLine()) {
      for (int C = Box.Col + 1; C < Box.Col + Box.Cols - 1; ++C) Canvas.Glyph(Row, C, glHLine, Face);
      continue;
    }
    TCellAttr A{I == FMenuSelected ? crMenuSelected : crMenu, {}};
    if (!Item->Enabled()) A.Styles.Include(csDim);  // greyed: the action cannot run now
    const std::string Caption = StripHotkey(Item->Caption());
    std::string Line = " " + (Item->Checked() ? std::string("*") : std::string(" ")) + Caption;
    const std::string Keys = ShortCutToText(Item->ShortCut());
    const int Inner = Box.Cols - 2;
    // Pushes the shortcut to the right edge, less one blank. In a box 18 wide, "Open" with
    // "Ctrl+O" gets 16 - 6 - 6 - 1 = 3 blanks between. The max stops a negative count from turning
    // into a huge size.
    Line.append(static_cast<std::size_t>(std::max(0, Inner - CellWidth(Line) - CellWidth(Keys) - 1)), ' ');
    Line += Keys;
    Line.append(static_cast<std::size_t>(std::max(0, Inner - CellWidth(Line))), ' ');
    Canvas.Text(Row, Box.Col + 1, Line, A);
    const int Hotkey = HotkeyIndex(Item->Caption());
    // A disabled entry shows no underlined letter, though pressing the letter still reaches
    // Choose, which beeps.
    if (Hotkey >= 0 && Item->Enabled()) {
      TCellAttr Marked = A;
      Marked.Styles.Include(csUnderline);
      // The 3 cells before the caption are the frame, a blank and the check mark.
      Canvas.Text(Row, Box.Col + 3 + CellWidth(std::string_view(Caption).substr(0, static_cast<std::size_t>(Hotkey))),
                  Caption.substr(static_cast<std::size_t>(Hotkey), 1), Marked);
    }
  }
}

void TTerminalIde::PaintProject(TCellCanvas& Canvas) const {
  const TCellAttr Plain{crScreen, {}};
  const TCellAttr Bold{crScreen, {csBold}};
  TProject* Project = FIde.ActiveProject();
  if (!Project) {
    Canvas.Text(1, 1, "No project open", Bold);
    Canvas.Text(2, 1, "File > Open or File > New to begin", TCellAttr{crScreen, {csDim}});
  } else {
    Canvas.Text(1, 1, "Project: ", Plain);
    Canvas.Text(1, 10, Project->DisplayName(), Bold);
    // Both labels are 9 cells wide from column 1, so values start at column 10; the 11 leaves one
    // blank between the name and the file.
    Canvas.Text(1, 11 + CellWidth(Project->DisplayName()), Project->FileName(), Plain);
    const TProject::TState State = Project->State();
    Canvas.Text(2, 1, "State:   ", Plain);
    const std::string Saved = State.Modified ? "modified" : "saved";
    Canvas.Text(2, 10, Saved, State.Modified ? Bold : Plain);
    Canvas.Text(2, 10 + CellWidth(Saved), std::string(", ") + (State.UpToDate ? "up to date" : "not compiled since the last change"),
                Plain);
  }
}

void TTerminalIde::PaintStatus(TCellCanvas& Canvas) const {
  const int Rows = Canvas.Rows();
  // With a single row there is no place for the notice line: its row would be negative.
  if (Rows < 2) return;
  if (!FNotices.empty()) Canvas.Text(Rows - 2, 1, FNotices.back(), TCellAttr{crScreen, {}});
  const TCellRect Line{Rows - 1, 0, 1, Canvas.Cols()};
  Canvas.Fill(Line, TCellAttr{crStatus, {}});
  // A prompt takes the whole status line, ahead of any hint, and is the one case here that places
  // the cursor.
  if (FPrompt) {
    Canvas.Text(Line.Row, 0, *FPrompt, TCellAttr{crStatus, {}});
    Canvas.Text(Line.Row, std::max(0, Canvas.Cols() - 26), "Enter: open  Esc: cancel", TCellAttr{crStatus, {}});
    // A prompt wider than the screen keeps the cursor in the last column.
    Canvas.SetCursor(Line.Row, std::min(Canvas.Cols() - 1, CellWidth(*FPrompt)));
    return;
  }
  std::string Text = FPane.KeysHint();
  if (Text.empty()) Text = KeysHelp;
  const std::vector<TMenuItem*> Entries = MenuEntries(FOpenMenu);
  // A selected entry's hint replaces the general help. With no menu open the list is empty and
  // this is skipped.
  if (FMenuSelected >= 0 && FMenuSelected < static_cast<int>(Entries.size())) {
    const TMenuItem* Item = Entries[static_cast<std::size_t>(FMenuSelected)];
    Text = " " + Item->Hint() + (Item->Enabled() ? "" : " (not available now)") + "   Enter: choose  Esc: close";
  }
  Canvas.Text(Line.Row, 0, Text, TCellAttr{crStatus, {}});
  // Drawn last, over the right end of the line, so a long hint cannot hide it.
  if (Canvas.Cols() < 80 || Canvas.Rows() < 24) {
    const std::string Small = " needs 80x24 ";
    Canvas.Text(Line.Row, std::max(0, Canvas.Cols() - CellWidth(Small)), Small, TCellAttr{crStatus, {csBold}});
  }
}

// ---------------------------------------------------------------------------------------------

int RunTerminalIde(TIde& Ide, const std::optional<std::string>& Project, std::ostream& Err) {
  // The session is destroyed before the terminal it draws on, and both before the handler runs.
  try {
    TTerminal Terminal;
    TTerminalIde Session(Ide, Terminal);
    Session.Run(Project);
  } catch (...) {
    // The terminal is back to normal here: the message can be read.
    Err << "tavrin: " << DescribeException(std::current_exception()) << std::endl;
    try {
      // The IDE is shut down after a failed session too. A second error is printed as well and
      // does not hide the first.
      Ide.Shutdown();
    } catch (...) {
      Err << "tavrin: " << DescribeException(std::current_exception()) << std::endl;
    }
    return 1;
  }
  // By now the session has taken its hooks off the IDE, so nothing in the shutdown can call into
  // it.
  try {
    Ide.Shutdown();  // unloads the package, whose teardown runs now
  } catch (...) {
    Err << "tavrin: " << DescribeException(std::current_exception()) << std::endl;
    return 1;
  }
  return 0;
}
