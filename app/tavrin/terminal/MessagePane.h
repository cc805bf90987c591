// The compiler's messages on the terminal: a list of the last compile's lines, each wrapped to
// the pane's width so that none loses its end, one of them chosen; a peek at what the project's settings hid, in place;
// and the packages' commands on the chosen message, by a key or from a context menu.
#pragma once

#include <string>
#include <vector>

#include "drivers/TerminalDriver.h"
#include "host/CompilerMessages.h"

class TIde;

class TMessagePane {
public:
  explicit TMessagePane(TIde& Ide) : FIde(Ide) {}

  // Where the pane is: its title row and the rows of messages below it, Cols wide.
  void Place(int Top, int Rows, int Cols) noexcept;
  // Follows a new compile (nothing chosen, the top in view), keeps the choice in view.
  void Sync();
  void Paint(TCellCanvas& Canvas) const;
  // The context menu, over everything else.
  void PaintMenu(TCellCanvas& Canvas) const;
  // The pane's keys for the status line; empty when it has nothing to add.
  std::string KeysHint() const;

  bool MenuOpen() const noexcept { return FMenuOpen; }
  // The chosen message's index in the IDE's log; -1 when none is chosen or it is the IDE's line.
  int ChosenMessage() const;
  // A key for the pane (or its open menu): true when it was the pane's. A command that fails
  // raises, for the IDE to show.
  bool HandleKey(const TTerminalEvent& Event);
  // A press of the mouse: true when it was the pane's (or closed its menu).
  bool HandleMouse(const TTerminalEvent& Event);

private:
  std::vector<TShownMessage> Lines() const;
  // The rows of one message at the pane's width.
  std::vector<std::string> RowsOf(const std::string& Text) const;
  std::vector<int> Heights(const std::vector<TShownMessage>& Shown) const;
  // How many messages show, whole or in part, from the line First on.
  int InView(const std::vector<int>& Heights, int First) const;
  void Choose(int Line);
  std::vector<TMessageCommand> Commands() const;
  void OpenMenu();
  void RunCommand(std::size_t Index);
  TCellRect MenuBox() const;

  TIde& FIde;
  int FTop = 3;
  int FRows = 1;
  int FCols = 80;
  int FChosen = -1;  // the line chosen, -1 for none
  int FScroll = 0;   // the first line in view, always shown from its first row
  bool FPeek = false;
  unsigned FVersion = 0;
  bool FMenuOpen = false;
  int FMenuSelected = 0;
  std::vector<TMessageCommand> FMenu;  // what the open menu offers
};
