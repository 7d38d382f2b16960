#include "Player/ScreenshotOption.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Shell/Loop/ScreenshotOption.h"

namespace
{
bool ParseFrame(const char* text, long& frame)
{
    char* end = nullptr;
    frame = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && frame >= 1;
}
} // namespace

bool ParseScreenshotOption(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-screenshot") != 0)
            continue;
        long frame = 0;
        if (i + 2 >= argc || !ParseFrame(argv[i + 1], frame) || argv[i + 2][0] == '\0')
        {
            SetScreenshotOption(0, std::string());
            error = "-screenshot takes a frame number (1 or more) and a PNG path";
            return false;
        }
        // The shell's screenshot row captures it.
        SetScreenshotOption(frame, argv[i + 2]);
        i += 2;
    }
    return true;
}

int FinishScreenshotOption(int playerResult, std::string& complaint)
{
    const long frame = GetScreenshotOptionFrame();
    if (frame <= 0 || IsScreenshotOptionWritten() || playerResult != 0)
        return playerResult;
    const std::string& failure = GetScreenshotOptionFailure();
    const std::string reason =
        !failure.empty() ? failure
                         : "the run ended after " + std::to_string(GetScreenshotOptionFramesRun()) + " frames";
    complaint = "the screenshot of frame " + std::to_string(frame) + " was not written: " + reason;
    return kScreenshotNotWritten;
}
