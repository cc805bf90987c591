// Cuts a stream of bytes (a compiler's output) into lines as pieces of it arrive, in time linear
// in the bytes whatever the lengths of the lines. A line longer than MaxLineBytes is kept cut,
// with a marker that says how much was left out, so that no output can fill the memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class TLineSplitter {
public:
  static constexpr std::size_t MaxLineBytes = 1 << 20;

  // OnLine gets each line without its "\n" or "\r\n".
  explicit TLineSplitter(std::function<void(std::string)> OnLine, std::size_t MaxLine = MaxLineBytes)
      : FOnLine(std::move(OnLine)), FMaxLine(MaxLine) {}

  void Add(std::string_view Bytes);
  // The last line, when the output did not end with a line break.
  void Finish();

  // What a cut line ends with: " [line cut: N more bytes left out]".
  static std::string CutMarker(std::size_t LeftOut);

private:
  void Deliver();

  std::function<void(std::string)> FOnLine;
  std::size_t FMaxLine;
  std::string FLine;         // the line so far, at most FMaxLine bytes
  std::size_t FLeftOut = 0;  // bytes of it past FMaxLine
  bool FStarted = false;     // a line has begun (even an empty one with only "\r")
};
