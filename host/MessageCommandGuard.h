// Each package's message command runs apart from the others: one that fails is named, with the
// package it comes from, and takes no other command down with it.
#pragma once

#include <string>

#include "host/host.h"

// Who registered Command, as a person reads it: "the package tavrinwarnexpert.so", or "the IDE"
// for a command of the program itself.
std::string MessageCommandOwner(const TMessageCommand& Command);

// Runs Command's OnExecute on Message. A failure is an EHostError that names the command, its
// package and what went wrong.
void RunMessageCommandGuarded(const TMessageCommand& Command, const TCompilerMessage& Message);
