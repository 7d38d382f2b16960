#pragma once

// Every path that ends the process (fatal errors, failed start-up, exit codes
// of loaders) goes through TerminateProcess, so that tests can replace the
// handler and observe the exit code instead of losing the test process.
//
// Callers must not assume TerminateProcess returns never: a replaced handler
// may return, and the caller then refuses the work it could not do.

using TerminateHandler = void (*)(int exitCode);

// Ends the process with the exit code through the current handler.
void TerminateProcess(int exitCode);

// Installs a handler (null restores the default, which flushes the standard
// streams and ends the process at once) and returns the previous one.
TerminateHandler SetTerminateHandler(TerminateHandler handler);
