// The compiler's answer to a question that compiles nothing (`fpc -vt -vm...`: which configuration
// files it reads, which message numbers it knows), kept for the rest of the process and on disk
// for later runs (host/KeptAnswers.h), and given again while nothing that decides it has
// changed: the compiler, the switches, the folder, the environment (HOME, PPC_CONFIG_PATH, ...
// all of it, so that none is missed), and the files the answer depends on: the configuration
// files the compiler looked for and read, the compiler proper it ran, the files the switches
// name, and fpc.cfg in the folder, which the compiler looks for first without saying so. A file
// changed so recently that a change after the question could leave it looking the same keeps
// the answer from being kept.
#pragma once

#include <string>
#include <vector>

// The lines `fpc Args` prints in Dir, from the compiler or from an answer kept for the same Args
// and Dir. Raises as RunCompilerIn does. The question is asked while a person waits, before a
// compile can be started or stopped, and the IDE answers nothing meanwhile: a compiler that
// takes longer than the limit to answer (a configuration file that is a named pipe, a stalled
// network folder) is stopped and ECompilerTimeout raised, and nothing is kept.
std::vector<std::string> AskCompiler(const std::vector<std::string>& Args, const std::string& Dir);

// The limit, 5 s: the question takes milliseconds. The tests set one of their own.
int CompilerQuestionLimitMs();
void SetCompilerQuestionLimitMs(int LimitMs);
