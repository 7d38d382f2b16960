// An archive file (any layout) mounted through the archive file handler:
// its nodes listed, opened and read in pieces, at offsets and after seeks.

#include <algorithm>
#include <string>

#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "fuzz/FuzzInput.h"

namespace
{
// Reading stops after this many bytes of one node; the reader decodes the
// blocks it needs whatever the reading pattern.
constexpr uint64_t kMaxBytesPerNode = 1 << 20;

void ReadNode(const char* path)
{
    File file;
    if (!file.OpenPath(path, kFileOpenRead))
        return;
    const uint64_t length = file.GetLength();
    static uint8_t buffer[0x10000];
    uint64_t done = 0;
    while (done < std::min(length, kMaxBytesPerNode))
    {
        uint64_t got = 0;
        if (!file.Read(sizeof(buffer), buffer, &got) || got == 0)
            break;
        if (got > sizeof(buffer))
            __builtin_trap();
        done += got;
    }
    // Random access: the last bytes, the middle, and a seek past the end.
    uint64_t got = 0;
    if (length > 0)
    {
        (void)file.ReadAt(length - 1, 16, buffer, &got);
        (void)file.ReadAt(length / 2, 100, buffer, &got);
    }
    (void)file.Seek(int64_t(length / 3), kFileSeekBegin);
    (void)file.Read(64, buffer, &got);
    (void)file.Seek(int64_t(length) + 5, kFileSeekBegin);
    file.Close();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteInputFile("archive", data, size);

    ArchiveFileHandler handler("fuzzarchive:/");
    GetFileSystem().Mount(&handler);
    if (handler.MountArchive(path))
    {
        DirectoryEntries entries(kMemFile);
        if (GetFileSystem().Enumerate("fuzzarchive:/", entries, true, 0))
        {
            size_t count = 0;
            for (const DirectoryEntry& entry : entries)
            {
                if (++count > 64)
                    break;
                if (!entry.isDirectory)
                    ReadNode(entry.path);
            }
        }
    }
    GetFileSystem().Unmount(&handler);
    return 0;
}
