// The little JSON tavrin-cc writes: strings escaped, and one project's messages as an object.
#pragma once

#include <string>
#include <string_view>

#include "app/tavrin-cc/ProjectRun.h"

// The version of the object --format json prints; it changes when a field changes meaning.
constexpr int MessagesJsonVersion = 1;

// S as a JSON string, quotes included; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view S);

// One line: {"format":"tavrin-cc-messages","version":1,"project":...,"messages":[...],"counts":{...}}.
std::string ProjectJson(const TProjectRun& Run);
