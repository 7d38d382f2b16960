// Terrain data assets and terrain components in a serialized file, opened by
// the player's reader: each object of the two classes is read through the
// file into a fresh object of its class and checked as after loading. No
// size guard: what the stored levels ask for must be bounded by the check.

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ObjectStoredForms.h"

namespace
{
constexpr int32_t kTerrainDataClassID = 156;
constexpr int32_t kTerrainClassID = 218;
constexpr size_t kMaxObjects = 16;

template <class T> void ReadAndCheck(SerializedFile& file, int64_t localID)
{
    T* object = NewFuzzedObject<T>();
    bool throughTree = false;
    const TypeTree* stored = nullptr;
    file.ReadObject(localID, false, true, *object, throughTree, stored);
    object->CheckConsistency();
    DestroyObjectInstance(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteInputFile("terrain-serialized", data, size);
    SerializedFile file(kMemSerialization);
    if (file.Open(String(path), nullptr, 7168, 0, 0, -1) != SerializedFile::kOpenSuccess)
        return 0;
    DynamicArray<int64_t> ids(kMemSerialization);
    file.GetAllObjectIDs(ids);
    for (size_t i = 0; i < ids.Size() && i < kMaxObjects; ++i)
    {
        int32_t classID = 0;
        SerializedScriptType script;
        MemoryLabel label;
        if (!file.GetObjectInfo(ids[i], classID, script, label))
            continue;
        if (classID == kTerrainDataClassID)
            ReadAndCheck<TerrainData>(file, ids[i]);
        else if (classID == kTerrainClassID)
            ReadAndCheck<Terrain>(file, ids[i]);
    }
    return 0;
}
