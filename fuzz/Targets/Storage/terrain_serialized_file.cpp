// Terrain data assets in a serialized file, opened by the player's reader:
// each object of the class is read through the file into a fresh asset and
// checked as after loading. No size guard: what the stored levels ask for
// must be bounded by the check. (The terrain component stays out: it pulls
// in the renderers and cameras, which this runtime does not hold.)

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ObjectStoredForms.h"

namespace
{
constexpr int32_t kTerrainDataClassID = 156;
constexpr size_t kMaxObjects = 16;

// The type system the reader resolves the file's types through: the asset's
// class and the classes below it, made once.
bool SetUpTypes()
{
    CreateTypeSystem();
    TypeRegistry& registry = *GetTypeRegistry();
    RegisterBuiltinNonObjectTypes();
    EditorExtension::RegisterClass(registry);
    NamedObject::RegisterClass(registry);
    TerrainData::RegisterClass(registry);
    registry.InitializeRuntimeTypeIndices();
    return true;
}

void ReadAndCheck(SerializedFile& file, int64_t localID)
{
    TerrainData* object = NewFuzzedObject<TerrainData>();
    bool throughTree = false;
    const TypeTree* stored = nullptr;
    file.ReadObject(localID, false, true, *object, throughTree, stored);
    object->CheckConsistency();
    DestroyObjectInstance(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Types = SetUpTypes();
    (void)s_Types;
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
            ReadAndCheck(file, ids[i]);
    }
    return 0;
}
