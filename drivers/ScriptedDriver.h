// Input from a queue of words, for tests and session scripts.
//
// Words: Tab, Shift+Tab, Enter, Esc, Space, Up, Down, Left, Right, Home, End, Alt+<letter or
// digit>, Close (the close box), Click:<name>, Click:<list name>:<index> (that item's check
// box), DblClick:<name>. <name> is a control's name, or the form's own for its background.
// Modal forms take the words in the order they were queued, whichever form asks: a dialog
// opened from another takes the next words, and the one below goes on after it.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/FormDriver.h"

// One word as an input; an unknown word is an EInputError naming it.
TInputEvent ParseInputWord(std::string_view Word);
// The word for an input, as ParseInputWord reads it.
std::string InputWord(const TInputEvent& Input);

class TScriptedDriver : public TFormDriver {
public:
  // Words separated by blanks, tabs or line ends. Nothing is queued when one is unknown.
  void Queue(std::string_view Words);
  void Queue(const TInputEvent& Input);
  void Clear() noexcept { FQueue.clear(); }
  int Pending() const noexcept { return static_cast<int>(FQueue.size()); }
  // The words not taken yet, in order.
  std::vector<std::string> Remaining() const;

  // The forms shown modally so far, by name, in the order they were shown.
  const std::vector<std::string>& ShownForms() const noexcept { return FShown; }

  void Shown(TCustomForm& Form) override;
  // The next queued input; with none left, an EInputError naming the waiting dialog.
  TInputEvent NextInput(TCustomForm& Form) override;

private:
  std::deque<TInputEvent> FQueue;
  std::vector<std::string> FShown;
};
