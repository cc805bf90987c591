// What the fuzz targets share: a failed property ends the run with the case, and file-based
// targets get a private folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A property that does not hold: libFuzzer keeps the input that showed it.
#define FUZZ_CHECK(Condition, What)                                                     \
  do {                                                                                  \
    if (!(Condition)) {                                                                 \
      std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, What); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (false)

// A file in a folder made for this run and removed at its end.
std::string FuzzFile(const std::string& Name);
// Writes Bytes as the whole of File.
void PutFile(const std::string& File, std::string_view Bytes);
std::string GetFile(const std::string& File);
