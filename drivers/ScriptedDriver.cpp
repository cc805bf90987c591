/*
 * Translates input events from words and back, and replays a queue of them to whichever form asks.
 * Queue parses words through ParseInputWord and appends the events, NextInput takes them from the
 * front, and Remaining writes the rest out again through InputWord. Both directions share the
 * KeyWords table, so a key added there can be read and written.
 */
#include "drivers/ScriptedDriver.h"

#include <cctype>

#include "rtl/Forms.h"

namespace {

struct TKeyWord {
  const char* Word;
  int Key;
  TShiftState Shift;
};

constexpr TKeyWord KeyWords[] = {
    {"Tab", vkTab, 0},      {"Shift+Tab", vkTab, scShift},
    {"Enter", vkReturn, 0}, {"Esc", vkEscape, 0},
    {"Space", vkSpace, 0},  {"Up", vkUp, 0},
    {"Down", vkDown, 0},    {"Left", vkLeft, 0},
    {"Right", vkRight, 0},  {"Home", vkHome, 0},
    {"End", vkEnd, 0},      {"Backspace", vkBack, 0},
};

[[noreturn]] void UnknownWord(std::string_view Word, const std::string& Why = {}) {
  throw EInputError("Unknown input \"" + std::string(Word) + "\"" + (Why.empty() ? "" : ": " + Why));
}

bool HasPrefix(std::string_view S, std::string_view Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

}  // namespace

TInputEvent ParseInputWord(std::string_view Word) {
  for (const TKeyWord& K : KeyWords)
    if (SameText(Word, K.Word)) return TInputEvent::KeyPress(K.Key, K.Shift);
  if (SameText(Word, "Close")) return TInputEvent::CloseBox();
  // A letter or digit alone is that key, as typed into a text box (Alt+ presses an accelerator).
  if (Word.size() == 1 && std::isalnum(static_cast<unsigned char>(Word[0])))
    return TInputEvent::KeyPress(std::toupper(static_cast<unsigned char>(Word[0])));
  if (HasPrefix(Word, "Alt+")) {
    const std::string_view Letter = Word.substr(4);
    if (Letter.size() != 1 || !std::isalnum(static_cast<unsigned char>(Letter[0])))
      UnknownWord(Word, "Alt+ takes one letter or digit");
    // Key codes of letters are those of the capitals, so Alt+s and Alt+S are the same input.
    return TInputEvent::KeyPress(std::toupper(static_cast<unsigned char>(Letter[0])), scAlt);
  }
  const bool Double = HasPrefix(Word, "DblClick:");
  if (Double || HasPrefix(Word, "Click:")) {
    // Skips the prefix, 9 or 6 characters long. "Click:List:2" leaves "List:2", split below into
    // the name List and item 2; without a second colon Item stays -1, for no item.
    std::string_view Rest = Word.substr(Double ? 9 : 6);
    int Item = -1;
    const std::size_t Colon = Rest.find(':');
    if (Colon != std::string_view::npos) {
      if (Double) UnknownWord(Word, "DblClick takes a name only");
      // The search for other characters admits digits alone, so a sign or a blank is refused
      // whatever the conversion accepts.
      if (!TryStrToInt(Rest.substr(Colon + 1), Item) || Item < 0 ||
          Rest.substr(Colon + 1).find_first_not_of("0123456789") != std::string_view::npos)
        UnknownWord(Word, "the item must be a number from 0");
      Rest = Rest.substr(0, Colon);
    }
    if (!IsValidIdent(Rest)) UnknownWord(Word, "\"" + std::string(Rest) + "\" is not a component name");
    return Double ? TInputEvent::DblClick(std::string(Rest)) : TInputEvent::Click(std::string(Rest), Item);
  }
  UnknownWord(Word);
}

std::string InputWord(const TInputEvent& Input) {
  switch (Input.Kind) {
    case ikKey:
      // Shift must match too, or Shift+Tab would come out as the plain Tab listed before it.
      for (const TKeyWord& K : KeyWords)
        if (K.Key == Input.Key && K.Shift == Input.Shift) return K.Word;
      return ShortCutToText(ShortCut(Input.Key, Input.Shift));
    case ikClick:
      return "Click:" + Input.Target + (Input.Item >= 0 ? ":" + std::to_string(Input.Item) : std::string());
    case ikDblClick:
      return "DblClick:" + Input.Target;
    case ikClose:
      return "Close";
  }
  return {};
}

void TScriptedDriver::Queue(std::string_view Words) {
  // Collected apart and appended once all words have parsed: a bad word throws from
  // ParseInputWord, and FQueue is then still as it was.
  std::vector<TInputEvent> Parsed;
  std::size_t Pos = 0;
  while (Pos < Words.size()) {
    const std::size_t Start = Words.find_first_not_of(" \t\r\n", Pos);
    if (Start == std::string_view::npos) break;
    std::size_t End = Words.find_first_of(" \t\r\n", Start);
    if (End == std::string_view::npos) End = Words.size();
    Parsed.push_back(ParseInputWord(Words.substr(Start, End - Start)));
    Pos = End;
  }
  FQueue.insert(FQueue.end(), Parsed.begin(), Parsed.end());
}

void TScriptedDriver::Queue(const TInputEvent& Input) { FQueue.push_back(Input); }

std::vector<std::string> TScriptedDriver::Remaining() const {
  std::vector<std::string> Words;
  Words.reserve(FQueue.size());
  for (const TInputEvent& E : FQueue) Words.push_back(InputWord(E));
  return Words;
}

// A form shown twice is listed twice.
void TScriptedDriver::Shown(TCustomForm& Form) { FShown.push_back(Form.Name()); }

TInputEvent TScriptedDriver::NextInput(TCustomForm& Form) {
  // Must come before front, which is undefined on an empty deque.
  if (FQueue.empty()) throw EInputError("Dialog " + Form.Describe() + " is waiting for input, but no keys are queued");
  TInputEvent Next = std::move(FQueue.front());
  FQueue.pop_front();
  return Next;
}
