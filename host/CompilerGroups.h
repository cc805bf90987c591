// The compilers this process runs, by process group. Each compiler leads a session of its own, so
// that the IDE's Ctrl+C does not reach it; the same keeps a signal that ends this process from
// reaching it, and a compiler writing into a pipe, or waiting on one, would outlive the program
// that started it and go on writing its output files. A program that ends by such a signal ends
// every compiler first.
#pragma once

#include <signal.h>
#include <sys/types.h>

// The signals that end a program and that the compilers must not outlive: SIGTERM, SIGHUP,
// SIGINT, SIGQUIT and SIGPIPE.
sigset_t EndingSignals();

// Noted as a compiler is started (with EndingSignals blocked, so that none arrives between its
// start and the note), forgotten once it is reaped.
void NoteCompilerGroup(pid_t Group);
void ForgetCompilerGroup(pid_t Group);

// From now on, each of EndingSignals whose action is still the default one kills every noted
// compiler's group before it ends the process as it would have. For the programs that keep
// nothing in memory to save (tavrin-cc, a script); the IDE's front ends handle these signals
// themselves and stop the compile on their way out.
void EndCompilersWithTheProcess();
