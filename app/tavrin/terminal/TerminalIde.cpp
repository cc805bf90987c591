#include "app/tavrin/terminal/TerminalIde.h"

#include <algorithm>
#include <csignal>

#include "app/tavrin/terminal/Editor.h"
#include "app/tavrin/terminal/MessageForm.h"
#include "drivers/DialogKeys.h"
#include "host/DisplayPath.h"
#include "host/Ide.h"
#include "rtl/Application.h"
#include "rtl/Hotkeys.h"
#include "rtl/Menus.h"
#include "rtl/PrintableText.h"

namespace {

// How often the screen follows a compile's lines: the eye sees no more, and drawing each
// line as it comes would cost more than the compile.
constexpr std::chrono::milliseconds PaintEvery{50};
// How often the compile's time on the status line moves when no line comes.
constexpr std::chrono::milliseconds ClockEvery{100};
// How long the lines of a stream are let gather between reads, in ms. Measured with 100,000
// warnings: 1 ms takes the IDE's CPU for the build from about 1 s to 0.2 s; at 3 ms the
// compiler's terminal fills and the build takes 0.6 s longer.
constexpr int GatherFor = 1;
constexpr const char* KeysHelp = " F10 Menu  Alt+F File  Alt+P Project  Alt+H Help  Up/Down Messages";

// Rows above and below the messages: menu bar, project, state, title; notice, status.
constexpr int RowsAbove = 4;
constexpr int RowsBelow = 2;

bool TooSmall(int Cols, int Rows) { return Cols < 80 || Rows < 24; }

std::string MenuPath(const TMenuItem& Item) {
  std::string Path = StripHotkey(Item.Caption());
  if (const TMenuItem* Parent = Item.Parent(); Parent && Parent->Parent())
    Path = StripHotkey(Parent->Caption()) + " > " + Path;
  return Path;
}

void DropLastCharacter(std::string& Text) {
  while (!Text.empty()) {
    const unsigned char C = static_cast<unsigned char>(Text.back());
    Text.pop_back();
    if ((C & 0xC0) != 0x80) break;
  }
}

}  // namespace

TTerminalIde::TTerminalIde(TIde& Ide, TTerminal& Terminal)
    : FIde(Ide), FTerminal(Terminal), FDriver(Terminal), FMenuBar(*Ide.MainWindow()->MainMenu()), FPane(Ide) {
  FDriver.OnPaintBackground = [this](TCellCanvas& Canvas) { Paint(Canvas); };
  SetFormDriver(&FDriver);
  Application->SetReporter([this](const std::string& Title, const std::string& Message) { Report(Title, Message); });
  FIde.SetUi(this);
}

TTerminalIde::~TTerminalIde() {
  if (FIde.Ui() == this) FIde.SetUi(nullptr);
  Application->SetReporter(nullptr);
  if (FormDriver() == &FDriver) SetFormDriver(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The loop

void TTerminalIde::Run(const std::optional<std::string>& Project) {
  if (Project) OpenProjectAtStart(*Project);
  using TClock = std::chrono::steady_clock;
  TClock::time_point Painted;
  unsigned PaintedVersion = 0;
  bool Answer = true;  // the first screen, or a person's input: drawn at once
  bool Took = false;   // the last round took in compiler lines
  while (!FQuit) {
    // While a compile runs the screen follows it: new lines at most each PaintEvery, its time
    // each ClockEvery; the lines are taken in as they come, between the paints.
    const bool Compiling = FIde.Compiling();
    const auto Every = FIde.MessagesVersion() != PaintedVersion ? PaintEvery : ClockEvery;
    if (Answer || !Compiling || TClock::now() - Painted >= Every) {
      Redraw();
      Painted = TClock::now();
      PaintedVersion = FIde.MessagesVersion();
      Answer = false;
    }
    int Wait = 0;
    if (Compiling) {
      const auto Next = Painted + (FIde.MessagesVersion() != PaintedVersion ? PaintEvery : ClockEvery);
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Next - TClock::now()).count();
      Wait = static_cast<int>(std::clamp<long long>(Left, 0, ClockEvery.count()));
    }
    // Right after lines came, more are let gather a moment (the keys still answered at once),
    // so that a stream of them is taken in a few reads rather than one wake-up a line.
    const bool Gather = Compiling && Took;
    const std::optional<TTerminalEvent> Input = !Compiling ? FTerminal.Read()
                                                : Gather   ? FTerminal.ReadWithin(std::min(Wait, GatherFor), -1)
                                                           : FTerminal.ReadWithin(Wait, FIde.CompileFd());
    Took = false;
    if (FIde.Compiling()) {
      const std::size_t Before = FIde.MessageLog().Messages().size();
      PollCompile();
      Took = FIde.MessageLog().Messages().size() != Before;
    }
    if (!Input) continue;
    Answer = true;
    const TTerminalEvent& Event = *Input;
    switch (Event.Kind) {
      case teKey:
        HandleKey(Event);
        break;
      case teMouse:
        HandleMouse(Event);
        break;
      case teResize:
        break;
      case teClosed:
        FQuit = true;  // nobody left to ask
        FLost = true;
        FEndSignal = Event.Signal;
        break;
    }
  }
}

void TTerminalIde::Redraw() {
  // Menus and the status line show what the actions say now.
  RefreshActions();
  FPane.Place(RowsAbove - 1, MessageRows(), FTerminal.Cols());
  FPane.Sync();
  FDriver.Paint();
}

void TTerminalIde::PollCompile() {
  try {
    FIde.PollCompile();
  } catch (...) {
    Application->ShowException("Compiling", std::current_exception());
  }
}

void TTerminalIde::RefreshActions() {
  try {
    FIde.UpdateCommands();
    FLastIdleError.clear();
  } catch (...) {
    // The same failure each round would bury the screen under boxes: it is shown once.
    const std::string Error = DescribeException(std::current_exception());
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

void TTerminalIde::Choose(TMenuItem* Item) {
  if (!Item || !Item->Enabled() || !Item->Visible()) {
    FTerminal.Beep();
    return;
  }
  const std::string What = MenuPath(*Item);
  try {
    Item->Click();  // may free the item: it is not looked at again
  } catch (const EPromptCancelled&) {
  } catch (...) {
    Application->ShowException(What, std::current_exception());
  }
}

void TTerminalIde::Report(const std::string& Title, const std::string& Message) {
  FNotice = Title + ": " + Message;
  if (FReporting) return;  // a failure while showing a failure: the notice line has it
  FReporting = true;
  FMenuBar.Close();
  try {
    ShowMessageBox("Error", PrintableLines(Title + ":\n" + Message));
  } catch (...) {
    FNotice = "Cannot show the error: " + DescribeException(std::current_exception());
  }
  FReporting = false;
}

void TTerminalIde::Notice(const std::string& Line) {
  // Each of a compile's lines comes here: kept in the same buffer, made printable when drawn.
  FNotice.assign(Line);
}

TSaveAnswer TTerminalIde::AskSaveChanges(const std::string& Title, const std::string& Question) {
  const int Answer = ShowMessageBox(PrintableText(Title), PrintableLines(Question),
                                    {{"&Yes", mrYes}, {"&No", mrNo}, {"Cancel", mrCancel}});
  return Answer == mrYes ? saSave : Answer == mrNo ? saDontSave : saCancel;
}

void TTerminalIde::Quit() { FQuit = true; }

TRestoreAnswer TTerminalIde::AskRestore(const std::string& Question) {
  const int Answer = ShowMessageBox("Restore", Question, {{"&Restore", mrYes}, {"&Discard", mrNo}});
  return Answer == mrYes ? raRestore : Answer == mrNo ? raDiscard : raNobodyToAsk;
}

bool TTerminalIde::KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) {
  if (Waited.count() == 0) Notice(Message);
  struct TEndPrompt {
    std::optional<std::string>& Line;
    ~TEndPrompt() { Line.reset(); }
  } EndPrompt{FPrompt};
  FPrompt = " " + Message;
  FPromptKeys = "Esc Cancel";
  Redraw();
  const std::optional<TTerminalEvent> Event = FTerminal.ReadWithin(50);
  if (!Event) return true;
  if (Event->Kind == teClosed) return false;
  if (Event->Kind == teKey && Event->Key == vkEscape && Event->Shift == 0) {
    Notice("Gave up waiting: " + Message);
    return false;
  }
  if (Event->Kind == teKey || Event->Kind == teMouse) FTerminal.Beep();
  return true;
}

// The loop draws the screen anew each round, status line and pane from the IDE's own state;
// Ctrl+C is a key all along (drivers/terminal/Terminal.h), which HandleKey reads by whether a compile runs.
void TTerminalIde::CompileStarted(const TCompileStatus&) {}
void TTerminalIde::CompileProgress(const TCompileStatus&) {}
void TTerminalIde::CompileEnded(const TCompileStatus&) {}

void TTerminalIde::ShowInformation(const std::string& Title, const std::string& Text) {
  FMenuBar.Close();
  ShowMessageBox(Title, Text);
}

bool TTerminalIde::Confirm(const std::string& Title, const std::string& Question) {
  FMenuBar.Close();
  return ShowMessageBox(Title, Question, {{"&Yes", mrYes}, {"&No", mrNo}}) == mrYes;
}

std::string TTerminalIde::AskPath(TPathKind Kind) {
  std::string Text;
  struct TEndPrompt {
    std::optional<std::string>& Line;
    ~TEndPrompt() { Line.reset(); }
  } EndPrompt{FPrompt};
  while (true) {
    FPrompt = " " + std::string(PathPromptTitle(Kind)) + " - project file: " + Text;
    FPromptKeys = Kind == pkNewProject ? "Enter Create  Esc Cancel" : "Enter Open  Esc Cancel";
    Redraw();
    const TTerminalEvent Event = FTerminal.Read();
    if (Event.Kind == teClosed) throw EPromptCancelled("The terminal closed");
    if (Event.Kind != teKey) continue;
    if (Event.Key == vkEscape && Event.Shift == 0) throw EPromptCancelled("No path given");
    if (Event.Key == vkReturn && Event.Shift == 0) {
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

// ---------------------------------------------------------------------------------------------
// Keys and the mouse

void TTerminalIde::HandleKey(const TTerminalEvent& Event) {
  if (FFilterTyped && !(Event.Key == 'C' && Event.Shift == scCtrl)) {
    FilterKey(Event);
    return;
  }
  // The pane's context menu, while open, takes every key.
  if (FPane.MenuOpen()) {
    ToPane(Event);
    return;
  }
  // Ctrl+C during a compile stops it, wherever the focus is. At rest it asks as File > Exit
  // does: it never ends the IDE over unsaved changes.
  if (Event.Key == 'C' && Event.Shift == scCtrl) {
    if (FIde.Compiling()) {
      StopCompile();
      return;
    }
    if (!FMenuBar.IsOpen()) {
      try {
        FIde.FileExitCmdExecute(nullptr);
      } catch (...) {
        Application->ShowException("File > Exit", std::current_exception());
      }
      return;
    }
  }
  if (const TMenuBarInput In = FMenuBar.KeyDown(Event.Key, Event.Shift); In.Taken) {
    if (In.Chosen) Choose(In.Chosen);
    return;
  }
  if (ToPane(Event)) return;
  if (Event.Char == "/" && (Event.Shift & (scCtrl | scAlt)) == 0) {
    FFilterTyped = FPane.Filter();
    return;
  }
  if (Event.Key == vkReturn && Event.Shift == 0) {
    OpenChosenInEditor();
    return;
  }
  // Esc with nothing open to close stops a running compile.
  if (FIde.Compiling() && Event.Key == vkEscape && Event.Shift == 0) StopCompile();
}

void TTerminalIde::OpenChosenInEditor() {
  const int Index = FPane.ChosenMessage();
  const std::optional<TSourcePlace> Place =
      Index >= 0 ? FIde.SourceOf(static_cast<std::size_t>(Index)) : std::optional<TSourcePlace>();
  if (!Place) {
    FTerminal.Beep();
    return;
  }
  try {
    const std::vector<std::string> Command = EditorCommand(*Place);
    int Status = 0;
    FTerminal.RunOutside([&] { Status = RunEditor(Command); });
    if (Status != 0) Notice("The editor (" + Command[3] + ") ended with status " + std::to_string(Status));
  } catch (...) {
    Application->ShowException("Opening " + Place->File, std::current_exception());
  }
}

void TTerminalIde::FilterKey(const TTerminalEvent& Event) {
  if (Event.Kind != teKey) return;
  std::string& Text = *FFilterTyped;
  if (Event.Key == vkEscape && Event.Shift == 0) {
    FFilterTyped.reset();
    FPane.SetFilter({});
    return;
  }
  if (Event.Key == vkReturn && Event.Shift == 0) {
    FFilterTyped.reset();
    return;
  }
  if (Event.Key == vkBack)
    DropLastCharacter(Text);
  else if (Event.Key == 'U' && Event.Shift == scCtrl)
    Text.clear();
  else if (!Event.Char.empty() && (Event.Shift & (scCtrl | scAlt)) == 0)
    Text += Event.Char;
  else {
    ToPane(Event);  // Up, Down and the pages move through what matches
    return;
  }
  FPane.SetFilter(Text);
}

std::string TTerminalIde::FilterStatus() const {
  return " Filter \"" + FPane.Filter() + "\": " + std::to_string(FPane.Matching()) + " of " +
         std::to_string(FPane.Total()) + " match  / Change";
}

void TTerminalIde::StopCompile() {
  try {
    FIde.StopCompile();
  } catch (...) {
    Application->ShowException("Stopping the compile", std::current_exception());
  }
}

bool TTerminalIde::ToPane(const TTerminalEvent& Event) {
  try {
    return Event.Kind == teMouse ? FPane.HandleMouse(Event) : FPane.HandleKey(Event);
  } catch (...) {
    Application->ShowException("Compiler messages", std::current_exception());
    return true;
  }
}

void TTerminalIde::HandleMouse(const TTerminalEvent& Event) {
  if (FPane.MenuOpen() || (!FMenuBar.IsOpen() && Event.Row > 0)) {
    ToPane(Event);
    return;
  }
  if (Event.Secondary) {
    FMenuBar.Close();
    return;
  }
  if (const TMenuBarInput In = FMenuBar.MouseDown(Event.Row, Event.Col); In.Chosen) Choose(In.Chosen);
}

// ---------------------------------------------------------------------------------------------
// Drawing

int TTerminalIde::MessageRows() const {
  // A terminal too small gets a row of its own that says so, above the notice row.
  const int Notice = TooSmall(FTerminal.Cols(), FTerminal.Rows()) ? 1 : 0;
  return std::max(1, FTerminal.Rows() - RowsAbove - RowsBelow - Notice);
}

void TTerminalIde::Paint(TCellCanvas& Canvas) const {
  PaintProject(Canvas);
  FPane.Paint(Canvas);
  PaintStatus(Canvas);
  FMenuBar.Paint(Canvas);
  FPane.PaintMenu(Canvas);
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
    Canvas.Text(1, 11 + CellWidth(Project->DisplayName()), DisplayPath(Project->FileName()), Plain);
    const TProject::TState State = Project->State();
    Canvas.Text(2, 1, "State:   ", Plain);
    const std::string Saved = State.Modified ? "modified" : "saved";
    Canvas.Text(2, 10, Saved, State.Modified ? Bold : Plain);
    Canvas.Text(2, 10 + CellWidth(Saved),
                std::string(", ") + (State.UpToDate ? "up to date" : "not compiled since the last change"), Plain);
  }
}

void TTerminalIde::PaintStatus(TCellCanvas& Canvas) const {
  const int Rows = Canvas.Rows();
  if (Rows < 2) return;
  // The size warning on its own row above the notices, so that neither hides the other.
  if (TooSmall(Canvas.Cols(), Rows) && Rows >= 3) {
    const std::string Small =
        " The terminal is " + std::to_string(Canvas.Cols()) + "x" + std::to_string(Rows) + "; the IDE needs 80x24 ";
    Canvas.Fill(TCellRect{Rows - 3, 0, 1, Canvas.Cols()}, TCellAttr{crScreen, {}});
    Canvas.Text(Rows - 3, std::max(0, Canvas.Cols() - CellWidth(Small)), Small,
                TCellAttr{crScreen, {csBold, csReverse}});
  }
  if (!FNotice.empty()) {
    Canvas.SetClip(TCellRect{Rows - 2, 0, 1, Canvas.Cols()});
    Canvas.Text(Rows - 2, 1, PrintableText(FNotice), TCellAttr{crScreen, {}});
    Canvas.ResetClip();
  }
  const TCellRect Line{Rows - 1, 0, 1, Canvas.Cols()};
  Canvas.Fill(Line, TCellAttr{crStatus, {}});
  if (FPrompt) {
    Canvas.Text(Line.Row, 0, *FPrompt, TCellAttr{crStatus, {}});
    Canvas.Text(Line.Row, std::max(0, Canvas.Cols() - CellWidth(FPromptKeys) - 4), FPromptKeys,
                TCellAttr{crStatus, {}});
    Canvas.SetCursor(Line.Row, std::min(Canvas.Cols() - 1, CellWidth(*FPrompt)));
    return;
  }
  if (FFilterTyped) {
    const std::string Typed = " Filter messages: " + *FFilterTyped;
    const std::string Keys = std::to_string(FPane.Matching()) + " match  Enter Keep  Esc Clear";
    Canvas.Text(Line.Row, 0, Typed, TCellAttr{crStatus, {}});
    Canvas.Text(Line.Row, std::max(0, Canvas.Cols() - CellWidth(Keys) - 1), Keys, TCellAttr{crStatus, {}});
    Canvas.SetCursor(Line.Row, std::min(Canvas.Cols() - 1, CellWidth(Typed)));
    return;
  }
  std::string Text = FPane.KeysHint();
  if (Text.empty()) Text = KeysHelp;
  if (!FPane.Filter().empty()) Text = FilterStatus() + Text;
  if (FIde.Compiling()) {
    const TCompileStatus Status = FIde.CompileStatus();
    Text = " " + Status.Doing + "  " + SecondsText(Status.Seconds) + "   Esc/Ctrl+C Stop  F10 Menu";
  }
  if (const TCustomForm* Dialog = Screen ? Screen->ActiveForm() : nullptr) {
    Text = " " + DialogKeyHints(*Dialog);
  } else if (const TMenuItem* Item = FMenuBar.Selected()) {
    Text = " " + Item->Hint() + (Item->Enabled() ? "" : " (not available now)") + "   Enter Choose  Esc Close";
  }
  Canvas.Text(Line.Row, 0, Text, TCellAttr{crStatus, {}});
}

// ---------------------------------------------------------------------------------------------

int RunTerminalIde(TIde& Ide, const std::optional<std::string>& Project, std::ostream& Err) {
  int Signal = 0;
  std::string Kept, NotKept;
  try {
    TTerminal Terminal;
    TTerminalIde Session(Ide, Terminal);
    Session.Run(Project);
    if (Session.Lost()) {
      Signal = Session.EndSignal();
      try {
        Kept = Ide.KeepForRecovery();
      } catch (...) {
        NotKept = DescribeException(std::current_exception());
      }
    }
  } catch (...) {
    // The terminal is back to normal here: the message can be read. Without a terminal nothing
    // was opened, and the project is not to blame: the message is the terminal's alone.
    Err << "tavrin: " << PrintableLines(DescribeException(std::current_exception())) << std::endl;
    ShutdownReporting(Ide, Err);
    return 1;
  }
  if (!Kept.empty())
    Err << "tavrin: the unsaved changes are kept in \"" << Kept << "\"; the next open offers them back" << std::endl;
  if (!NotKept.empty()) Err << "tavrin: the unsaved changes could not be kept. " << NotKept << std::endl;
  const bool Down = ShutdownReporting(Ide, Err);
  if (Signal != 0) {
    // Ended as the signal ends a program, now that nothing is lost.
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
  }
  return Down ? 0 : 1;
}
