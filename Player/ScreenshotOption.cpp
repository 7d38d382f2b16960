/*
 * Collects the "-screenshot" requests in the shell's list before the run and walks the same list
 * afterwards to report those that were not written. The run in between is expected to mark each
 * request as written or give it a failure text.
 */
#include "Player/ScreenshotOption.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Loop/ScreenshotOption.h"

namespace
{
bool ParseFrame(const char* text, long& frame)
{
    char* end = nullptr;
    frame = std::strtol(text, &end, 10);
    // The whole text has to be a number: "12" passes, while "", "12x" and "0" fail.
    return end != text && *end == '\0' && frame >= 1;
}
} // namespace

bool ParseScreenshotOption(int argc, char** argv, std::string& error)
{
    ClearScreenshotOptions();
    for (int i = 1; i < argc; ++i)
    {
        if (!IsCommandLineOption(argv[i], CommandLineOption::Screenshot))
            continue;
        long frame = 0;
        if (i + 2 >= argc || !ParseFrame(argv[i + 1], frame) || argv[i + 2][0] == '\0')
        {
            // Drops the requests that earlier, valid options already added, so a failed parse
            // leaves none behind.
            ClearScreenshotOptions();
            error = "-screenshot takes a frame number (1 or more) and a PNG path";
            return false;
        }
        // The shell's screenshot row captures it.
        AddScreenshotOption(frame, argv[i + 2]);
        i += 2;
    }
    return true;
}

int FinishScreenshotOption(int playerResult, std::string& complaint)
{
    // A run that failed keeps its own code, and its unwritten screenshots are not reported.
    if (playerResult != 0)
        return playerResult;
    int result = playerResult;
    for (const ScreenshotOptionRequest& request : GetScreenshotOptions())
    {
        if (request.written)
            continue;
        const std::string reason =
            !request.failure.empty()
                ? request.failure
                : "the run ended after " + std::to_string(GetScreenshotOptionFramesRun()) + " frames";
        if (!complaint.empty())
            complaint += "\n";
        complaint += "the screenshot of frame " + std::to_string(request.frame) + " was not written: " + reason;
        result = kScreenshotNotWritten;
    }
    return result;
}
