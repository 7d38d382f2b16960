/*
 * Turns "-audio-output" into an output override on the audio manager before the run, and a failure
 * recorded there into a message and an exit code after it. The two functions share nothing but the
 * audio manager's state, so parsing comes before the player starts.
 */
#include "Player/AudioOutputOption.h"

#include <cstring>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Audio/AudioManager.h"

bool ParseAudioOutputOption(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        if (!IsCommandLineOption(argv[i], CommandLineOption::AudioOutput))
            continue;
        // A missing value reads as "", which matches neither kind and so ends in the error.
        const char* kind = i + 1 < argc ? argv[i + 1] : "";
        if (std::strcmp(kind, "none") == 0)
        {
            AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_NOSOUND_NRT);
            ++i;
        }
        else if (std::strcmp(kind, "wav") == 0 && i + 2 < argc && argv[i + 2][0] != '\0')
        {
            AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_WAVWRITER_NRT, argv[i + 2]);
            i += 2;
        }
        else
        {
            error = "-audio-output takes \"wav <path>\" or \"none\"";
            return false;
        }
    }
    return true;
}

int FinishAudioOutputOption(int playerResult, std::string& complaint)
{
    const String failure = AudioManager::GetOutputOverrideFailure();
    if (failure.Empty())
        return playerResult;
    complaint = std::string("audio output failed: ") + failure.CStr();
    // A failure code of the player's own wins: 1 stays 1, while 0 becomes 3. The complaint is set
    // in both cases.
    return playerResult != 0 ? playerResult : kAudioOutputFailed;
}
