// The little JSON tavrin-cc writes: strings escaped, and one project's messages as an object.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/tavrin-cc/ProjectRun.h"
#include "app/tavrin-cc/Spool.h"

// The version of the object --format json prints; it changes when a field changes meaning.
constexpr int MessagesJsonVersion = 1;

// S as a JSON string, quotes included; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view S);

// A project's messages as the compiler prints them, each as its JSON object, for the document
// that is written once the project is done (its head says how it ended).
class TJsonMessages {
public:
  void Add(const TCompilerMessage& M);
  void CopyTo(const std::function<void(std::string_view)>& Sink) { FSpool.CopyTo(Sink); }

private:
  TSpool FSpool;
  bool FFirst = true;
};

// One line: {"format":"tavrin-cc-messages","version":1,"project":...,"messages":[...],"counts":{...}},
// handed to Sink in pieces: the messages are Run.Json's, else those Run.Log kept.
void WriteProjectJson(const TProjectRun& Run, const std::function<void(std::string_view)>& Sink);
