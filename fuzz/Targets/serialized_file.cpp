// A serialized file's header and metadata (types with their trees, objects,
// script types, externals, user information) read by opening the file, then
// every table entry looked at.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Persistence/Serialize/TypeTree.h"

namespace
{
// The process id in the name keeps fuzzing processes that run side by side from overwriting each
// other's input. An unset or empty TMPDIR falls back to /tmp, so process 42 then gets
// /tmp/sorvi-fuzz-serialized-42.
std::string FilePath()
{
    const char* folder = getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/sorvi-fuzz-serialized-" + std::to_string(getpid());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FilePath();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        __builtin_trap();
    // Empty input skips the write and leaves an empty file, which is still opened below. A short
    // write traps, so a full disk cannot pass for a truncated input.
    if (size && fwrite(data, 1, size, out) != size)
        __builtin_trap();
    // Closing flushes the buffered bytes, so it has to come before Open reads the path.
    fclose(out);

    SerializedFile stored(kMemSerialization);
    SerializedFile* file = &stored;
    if (file->Open(String(path.c_str()), nullptr, 7168, 0, 0, -1) == SerializedFile::kOpenSuccess)
    {
        (void)file->GetEngineVersion();
        for (const SerializedType& type : file->GetTypes())
            if (type.tree && !type.tree->Root().IsEmpty())
                (void)type.tree->Root().FirstChild();
        DynamicArray<int64_t> ids(kMemSerialization);
        file->GetAllObjectIDs(ids);
        // The number of ids depends on the input, so the cap bounds the time spent on one file.
        for (size_t i = 0; i < ids.Size() && i < 256; ++i)
        {
            int32_t classID = 0;
            SerializedScriptType script;
            MemoryLabel label;
            (void)file->IsAvailable(ids[i]);
            (void)file->GetTypeDescriptor(ids[i]);
            (void)file->GetObjectInfo(ids[i], classID, script, label);
        }
        (void)file->GetHighestLocalID();
        for (size_t i = 0; i < file->GetExternalCount() && i < 256; ++i)
            (void)file->GetExternal(i);
    }
    return 0;
}
