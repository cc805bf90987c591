/*
 * Builds the IDE's menu bar and ties each command to a TIde method. The constructor makes the menu
 * and action list first, since AddMenu and AddCommand add to them. A command is an action that
 * runs the IDE's method, plus a menu item that points to that action. Update handlers read the
 * IDE's state to enable or disable actions, so this window keeps no copy of that state. Handlers
 * hold the address of the TIde, which must therefore outlive their use.
 */
#include "host/MainWindow.h"

#include "host/Ide.h"

namespace {
// Returns the text from Pos up to the next slash and moves Pos past that slash. After the last
// segment Pos becomes size + 1, not size, because a Pos equal to size still means an empty segment
// after a trailing slash.
std::string NextSegment(const std::string& Path, size_t& Pos) {
  const size_t Slash = Path.find('/', Pos);
  std::string S = Path.substr(Pos, Slash == std::string::npos ? std::string::npos : Slash - Pos);
  Pos = Slash == std::string::npos ? Path.size() + 1 : Slash + 1;
  return S;
}
}  // namespace

TMainWindow::TMainWindow(TComponent* AOwner, TIde& Ide, bool WithOptionsItem) : TComponent(AOwner), FIde(Ide) {
  SetName("MainWindow");
  FMainMenu = new TMainMenu(this);
  FMainMenu->SetName("MainMenu");
  FActionList = new TActionList(this);
  FActionList->SetName("ActionList");

  TMenuItem* File = AddMenu("FileMenu", "&File");
  Keys(AddCommand(File, "FileNewItem", "FileNewCmd", "&New...", "Create a project", &TIde::FileNewCmdExecute, false),
       "Ctrl+N");
  Keys(AddCommand(File, "FileOpenItem", "FileOpenCmd", "&Open...", "Open a project", &TIde::FileOpenCmdExecute, false),
       "Ctrl+O");
  Keys(AddCommand(File, "FileSaveItem", "FileSaveCmd", "&Save", "Save the project", &TIde::FileSaveCmdExecute, true),
       "Ctrl+S");
  AddCommand(File, "FileCloseItem", "FileCloseCmd", "&Close", "Close the project", &TIde::FileCloseCmdExecute, true);
  AddCommand(File, "FileExitItem", "FileExitCmd", "E&xit", "Leave the IDE", &TIde::FileExitCmdExecute, false);

  TMenuItem* Project = AddMenu("ProjectMenu", "&Project");
  if (WithOptionsItem)
    AddCommand(Project, "ProjectOptionsItem", "ProjectOptionsCmd", "&Options...", "Show the project's options",
               &TIde::ProjectOptionsCmdExecute, true);
  Keys(AddCommand(Project, "ProjectCompileItem", "ProjectCompileCmd", "&Compile", "Compile what changed",
                  &TIde::ProjectCompileCmdExecute, true),
       "Ctrl+F9");
  Keys(AddCommand(Project, "ProjectBuildItem", "ProjectBuildCmd", "&Build", "Compile everything",
                  &TIde::ProjectBuildCmdExecute, true),
       "Shift+F9");
  TMenuItem* Stop = AddCommand(Project, "ProjectStopItem", "ProjectStopCmd", "S&top", "Stop the running compile",
                               &TIde::ProjectStopCmdExecute, false);
  // Stop was added with NeedsProject false, so its OnUpdate is still free; it follows the running
  // compile instead of the open project.
  Stop->Action()->OnUpdate = Bind(this, &TMainWindow::CompilingUpdate);
  AddCommand(Project, "ProjectCommandLineItem", "ProjectCommandLineCmd", "Show Command &Line",
             "Show the compiler's command line for the next compile", &TIde::ProjectCommandLineCmdExecute, true);
  AddCommand(Project, "ProjectMessagesItem", "ProjectMessagesCmd", "&Messages...",
             "Show again or hide messages, and make warnings errors, for the project", &TIde::ProjectMessagesCmdExecute,
             true);

  TMenuItem* Help = AddMenu("HelpMenu", "&Help");
  Keys(AddCommand(Help, "HelpAboutItem", "HelpAboutCmd", "&About...", "About the IDE, the compiler and the packages",
                  &TIde::HelpAboutCmdExecute, false),
       "F1");
}

// Item must already have an action, as those from AddCommand do; items from AddMenu are given
// none.
void TMainWindow::Keys(TMenuItem* Item, const char* ShortCut) { Item->Action()->SetShortCut(TextToShortCut(ShortCut)); }

void TMainWindow::CompilingUpdate(TObject* Sender) {
  if (auto* Action = dynamic_cast<TAction*>(Sender)) Action->SetEnabled(FIde.Compiling());
}

TMenuItem* TMainWindow::AddMenu(const char* Name, const char* Caption) {
  auto* Item = new TMenuItem(this);
  Item->SetName(Name);
  Item->SetCaption(Caption);
  FMainMenu->Items()->Add(Item);
  return Item;
}

// Caption, hint and handlers go on the action; the item itself gets only a name and the action.
// The category is read from Menu's caption, so that must be set before.
TMenuItem* TMainWindow::AddCommand(TMenuItem* Menu, const char* ItemName, const char* ActionName, const char* Caption,
                                   const char* Hint, void (TIde::*Execute)(TObject*), bool NeedsProject) {
  auto* Action = new TAction(this);
  Action->SetName(ActionName);
  Action->SetCaption(Caption);
  Action->SetHint(Hint);
  Action->SetCategory(Menu->Caption());
  Action->OnExecute = Bind(&FIde, Execute);
  // Without this handler, nothing here changes the action's enabled state.
  if (NeedsProject) Action->OnUpdate = Bind(this, &TMainWindow::NeedsProjectUpdate);
  Action->SetActionList(FActionList);
  auto* Item = new TMenuItem(this);
  Item->SetName(ItemName);
  Item->SetAction(Action);
  Menu->Add(Item);
  return Item;
}

void TMainWindow::NeedsProjectUpdate(TObject* Sender) {
  if (auto* Action = dynamic_cast<TAction*>(Sender)) Action->SetEnabled(FIde.ActiveProject() != nullptr);
}

// Walks down from the root one caption at a time and stops at the first that isn't found, giving
// null. For "Project/Compile" (15 characters) Pos goes 0, 8, 16, and 16 ends the loop.
TMenuItem* TMainWindow::FindMenuItem(const std::string& Path) const {
  TMenuItem* Item = FMainMenu->Items();
  size_t Pos = 0;
  while (Item && Pos <= Path.size()) Item = Item->Find(NextSegment(Path, Pos));
  return Item == FMainMenu->Items() ? nullptr : Item;
}

TComponent* TMainWindow::FindIDEComponent(const std::string& Name) { return FindComponent(Name); }
