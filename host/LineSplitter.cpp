#include "host/LineSplitter.h"

std::string TLineSplitter::CutMarker(std::size_t LeftOut) {
  return " [line cut: " + std::to_string(LeftOut) + " more bytes left out]";
}

void TLineSplitter::Add(std::string_view Bytes) {
  // Each byte is looked at once: the search starts where the last piece ended.
  while (!Bytes.empty()) {
    const std::size_t End = Bytes.find('\n');
    const std::string_view Part = Bytes.substr(0, End);
    const std::size_t Room = FMaxLine - FLine.size();
    FLine.append(Part.substr(0, Room));
    if (Part.size() > Room) FLeftOut += Part.size() - Room;
    FStarted = FStarted || !Part.empty();
    if (End == std::string_view::npos) return;
    Deliver();
    Bytes.remove_prefix(End + 1);
  }
}

void TLineSplitter::Finish() {
  if (FStarted) Deliver();
}

void TLineSplitter::Deliver() {
  std::string Line;
  Line.swap(FLine);
  // A "\r" before the break belongs to it, unless it was cut away with the rest.
  if (FLeftOut == 0 && !Line.empty() && Line.back() == '\r') Line.pop_back();
  if (FLeftOut != 0) Line += CutMarker(FLeftOut);
  FLeftOut = 0;
  FStarted = false;
  FOnLine(std::move(Line));
}
