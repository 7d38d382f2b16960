// A stored analytics session read back from its folder: the input is split
// into the files "e", "s" and "g" (two 16-bit little-endian lengths for the
// first two, the rest is "g"), written into a session folder below a
// private temporary folder, loaded through a small read buffer and turned
// into both upload bodies.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/OnlineServices/Cloud/SessionData.h"

namespace
{
char s_Folder[] = "/tmp/sorvi-fuzz-sessions-XXXXXX";

// A private folder made on first use; it goes when the run ends.
std::string ArchiveFolder()
{
    static const bool made = []
    {
        if (mkdtemp(s_Folder) == nullptr)
            return false;
        atexit([] { std::filesystem::remove_all(s_Folder); });
        return true;
    }();
    return made ? std::string(s_Folder) : std::string("/tmp");
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    WriteWholeFile(data, size, String(path.c_str()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t eventsLength = std::min<size_t>(size - 4, size_t(data[0] | (data[1] << 8)));
    const size_t headerLength = std::min<size_t>(size - 4 - eventsLength, size_t(data[2] | (data[3] << 8)));
    const uint8_t* events = data + 4;
    const uint8_t* header = events + eventsLength;
    const uint8_t* group = header + headerLength;
    const size_t groupLength = size - 4 - eventsLength - headerLength;

    const std::string name = "170000000000001.0badf00d";
    const std::string folder = ArchiveFolder() + "/" + name;
    CreateDirectoryIfMissing(folder.c_str());
    WriteFile(folder + "/e", events, eventsLength);
    WriteFile(folder + "/s", header, headerLength);
    WriteFile(folder + "/g", group, groupLength);

    SessionData session;
    session.SetArchiveFolder(ArchiveFolder().c_str());
    char buffer[61];
    (void)session.LoadSession(name.c_str(), buffer, sizeof(buffer));
    if (session.GetKey() != 170000000000001ull || session.GetCreationTime() != 1700000000u)
        __builtin_trap();
    const String body = session.BuildObjectBody(session.GetEventCount(), "header", "events", nullptr);
    const String lines = session.BuildLinesBody(session.GetEventCount(), "common", nullptr);
    (void)body;
    (void)lines;
    (void)session.DeleteSessionFolder(name.c_str());
    return 0;
}
