#pragma once

#include <vector>

// Splits a command line given as one text into arguments, in place, by the
// rules of the desktop's command lines: white space separates; a token that
// starts with '"' is quoted and ends at white space that follows a '"'; inside
// the first token (the program path) a '"' is removed and ends the quoting;
// in later quoted tokens a backslash and a '"' stay as two characters. The
// vector receives one empty-string element, then the arguments, which point
// into the text.
void SplitCommandLine(char* text, std::vector<const char*>& arguments);

// Takes the process's arguments as main received them, keeps a copy for the
// life of the process and stores it for the command-line queries: one empty
// string, then the program path and the options. False when there are none;
// the queries then see no arguments.
bool ReadProcessCommandLine(int argc, const char* const* argv);
