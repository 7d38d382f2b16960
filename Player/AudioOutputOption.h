#pragma once

#include <string>

// "-audio-output wav <path>" mixes the game's sound into a WAV file (16-bit
// PCM at the project's rate; file frame n is mixed frame n), one block (the
// DSP buffer length, 1024 samples by default) per frame the game runs,
// whatever game time the frame stands for (a capture frame rate included);
// "-audio-output none" mixes it into nothing. Either runs the mixer in step
// with the frames instead of the sound device.

// Reads the option and hands the choice to the audio manager. False (with
// the complaint in error) for another output or a missing path.
bool ParseAudioOutputOption(int argc, char** argv, std::string& error);

// The exit code of a run whose WAV file could not be opened or written.
constexpr int kAudioOutputFailed = 3;

// The player's exit code after a run: a run that ended well but whose WAV
// file failed ends with kAudioOutputFailed, and complaint names the file.
int FinishAudioOutputOption(int playerResult, std::string& complaint);
