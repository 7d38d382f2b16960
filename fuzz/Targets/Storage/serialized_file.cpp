// A serialized file's header and metadata (types with their trees, objects,
// script types, externals, user information) read by opening the file, then
// every table entry looked at.

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteInputFile("serialized", data, size);
    SerializedFile stored(kMemSerialization);
    SerializedFile* file = &stored;
    if (file->Open(String(path), nullptr, 7168, 0, 0, -1) == SerializedFile::kOpenSuccess)
    {
        (void)file->GetEngineVersion();
        for (const SerializedType& type : file->GetTypes())
            if (type.tree && !type.tree->Root().IsEmpty())
                (void)type.tree->Root().FirstChild();
        DynamicArray<int64_t> ids(kMemSerialization);
        file->GetAllObjectIDs(ids);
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
