// Options files of the shapes that real ones take, at a given size, and the plug-in's two uses of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TShape {
  const char* Name;
  // Bytes of about Size (never less), with the line end Eol.
  std::string (*Make)(size_t Size, const std::string& Eol);
};

// Every shape, each once with CR LF and once with LF line ends (Eol tells which).
struct TShapeCase {
  const TShape* Shape;
  std::string Eol;
  std::string Name() const;  // "last-crlf"
};
const std::vector<TShapeCase>& ShapeCases();

// The open hook: the six warnings read from [Warnings]. The save hook: the six written (as Value)
// and the file updated.
void OpenHook(const std::string& FileName);
void SaveHook(const std::string& FileName, bool Value);

// The floors: reading the file's bytes into a buffer kept across calls; and that, then writing them by
// atomic replacement (temporary, fsync, rename, folder fsync).
void ReadFloor(const std::string& FileName);
void ReplaceFloor(const std::string& FileName);
