// The compiler's messages on the terminal: a list of the last compile's lines, each wrapped to
// the pane's width so that none loses its end, one of them chosen; only the lines in sight are
// looked at, wrapped and drawn, so that a key costs the same with 100,000 messages as with ten; a peek at what the
// project's settings hid, in place; and the packages' commands on the chosen message, by a key or from a context menu.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "drivers/terminal/TerminalDriver.h"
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
  // Shows only the messages whose text holds Text, case ignored; empty shows them all. The
  // matching rows are found once per text and as rows arrive, not per key.
  void SetFilter(const std::string& Text);
  const std::string& Filter() const noexcept { return FFilter; }
  // The rows that show through the filter, and all rows.
  int Matching() const { return Count(); }
  int Total() const;
  // The chosen message's index in the IDE's log; -1 when none is chosen or it is the IDE's line.
  int ChosenMessage() const;
  // A key for the pane (or its open menu): true when it was the pane's. A command that fails
  // raises, for the IDE to show.
  bool HandleKey(const TTerminalEvent& Event);
  // A press of the mouse: true when it was the pane's (or closed its menu).
  bool HandleMouse(const TTerminalEvent& Event);

  // What the pane did since the last ResetWork, to show that a key's work does not grow with the
  // number of messages: rows of the model looked at, messages wrapped to the width, rows drawn.
  struct TWork {
    long Visited = 0;
    long Wrapped = 0;
    long Drawn = 0;
    long Searched = 0;  // rows a filter looked through to index them
  };
  const TWork& Work() const noexcept { return FWork; }
  void ResetWork() noexcept { FWork = {}; }

private:
  // The rows that show (through the filter), and the row of the kept message Index, -1 when it
  // does not show.
  int Count() const;
  int RowOfMessage(std::size_t Index) const;
  // Brings the filter's index of matching rows up to date with the messages.
  void IndexFilter() const;
  bool OutcomeMatches() const;
  TShownMessage Line(int Row) const;
  // The rows of one message at the pane's width.
  std::vector<std::string> RowsOf(const std::string& Text) const;
  // How many rows line Row takes, wrapped once per width and kept.
  int Height(int Row) const;
  // The rows that the lines From up to To take, counted no further than Limit.
  int RowsOfLines(int From, int To, int Limit) const;
  // How many messages show, whole or in part, from the line First on.
  int InView(int First) const;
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
  // The heights of the lines wrapped so far, by row, for the messages, width and peek they
  // were wrapped for; lines that arrive during a compile are wrapped as they come into sight.
  mutable std::unordered_map<int, int> FHeights;
  mutable int FHeightsCols = 0;
  mutable bool FHeightsPeek = false;
  mutable unsigned FHeightsVersion = 0;
  mutable std::size_t FHeightsCount = 0;
  mutable std::string FHeightsFilter;
  // The filter (lower case) and the rows of kept messages it matches, for the messages and peek
  // it was built for, FIndexed of them looked through.
  std::string FFilter;
  mutable std::vector<int> FMatches;
  mutable std::string FIndexFilter;
  mutable unsigned FIndexVersion = 0;
  mutable bool FIndexPeek = false;
  mutable std::size_t FIndexed = 0;
  mutable TWork FWork;
};
