#pragma once

// The player program from its command line: "--help" prints the options;
// otherwise the screenshot and audio-output options are read, the player
// plays and the program's exit code comes back.
int RunPlayerProgram(int argc, char** argv);
