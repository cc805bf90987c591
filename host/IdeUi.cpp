/*
 * Small helpers for front ends: a prompt's title, a compile's time as text, and a shutdown that
 * turns an exception into a line on Err and false.
 */
#include "host/IdeUi.h"

#include <cmath>

#include "host/Ide.h"
#include "rtl/Application.h"

const char* PathPromptTitle(TPathKind Kind) {
  switch (Kind) {
    case pkNewProject:
      return "File > New";
    case pkOpenProject:
      return "File > Open";
  }
  return "File";
}

std::string SecondsText(double Seconds) {
  // Rounding before splitting carries over: 1.96 gives 20 tenths, so "2.0 s".
  const long Tenths = std::lround(Seconds * 10);
  return std::to_string(Tenths / 10) + "." + std::to_string(Tenths % 10) + " s";
}

bool ShutdownReporting(TIde& Ide, std::ostream& Err) {
  try {
    Ide.Shutdown();  // unloads the packages, whose teardown runs now
    return true;
  } catch (...) {
    Err << "tavrin: " << DescribeException(std::current_exception()) << std::endl;
    return false;
  }
}
