// A scene's lightmap settings read through the serialized-file reader, with
// the realtime GI data of their systems. The first four input bytes give the
// length of the serialized file that follows; the rest becomes the system
// core ("rsc") of each of the mapping's first systems. No system may be left
// outside its atlas, no core loaded larger than its system's room in the
// atlas, and the kit allocator must end with nothing live.

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/RadiosityKit/GeoAllocator.h"
#include "Runtime/GI/Realtime/RadiosityDataStore.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "fuzz/FuzzInput.h"

namespace
{
constexpr int32_t kLightmapSettingsClassID = 157;
constexpr size_t kMostSystems = 4;

const std::string& ScratchFolder()
{
    static const std::string folder = []
    {
        char pattern[] = "/tmp/sorvi-fuzz-lightmaps-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// The core bytes as the GI file of the hash; its path (empty when not written).
std::string WriteCore(const Hash128& hash, const uint8_t* data, size_t size)
{
    const std::string name = GetGIFileName(hash, "rsc.sse").CStr();
    mkdir((ScratchFolder() + "/" + name.substr(0, 2)).c_str(), 0700);
    const std::string path = ScratchFolder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

void CheckMapping(const EnlightenSceneMapping& mapping, const uint8_t* core, size_t coreSize)
{
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        if (system.atlasIndex >= 0 &&
            (size_t(system.atlasIndex) >= mapping.m_SystemAtlases.size() ||
             !EnlightenSceneMapping::FitsAtlas(mapping.m_SystemAtlases[size_t(system.atlasIndex)].atlasSize,
                                               system.atlasOffsetX, system.atlasOffsetY, 1, 1)))
            __builtin_trap();
    std::vector<std::string> written;
    Hash128SortedSet requested;
    for (size_t i = 0; i < mapping.m_Systems.size() && i < kMostSystems; ++i)
    {
        const Hash128& hash = mapping.m_Systems[i].radiositySystemHash;
        requested.Insert(hash);
        written.push_back(WriteCore(hash, core, coreSize));
    }
    {
        RadiosityDataStore store;
        store.LoadSystemData(String(ScratchFolder().c_str()), requested,
                             [&](const Hash128& hash) { return GetSystemOutputRoom(mapping, hash); });
        for (const Hash128& hash : requested.Elements())
            if (const RadiosityData* data = store.FindRadiosityData(hash); data && data->systemCore)
            {
                const std::pair<int32_t, int32_t> room = GetSystemOutputRoom(mapping, hash);
                if (data->systemCore->outputWidth > room.first || data->systemCore->outputHeight > room.second)
                    __builtin_trap();
            }
    }
    for (const std::string& path : written)
        if (!path.empty())
            std::remove(path.c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t fileSize = 0;
    std::memcpy(&fileSize, data, 4);
    if (fileSize > size - 4)
        return 0;
    static Geo::AnsiAllocator allocator;
    Geo::SetMemoryAllocator(&allocator);
    const char* path = WriteInputFile("lightmap_scene_mapping", data + 4, fileSize);
    const uint8_t* core = data + 4 + fileSize;
    const size_t coreSize = size - 4 - fileSize;
    {
        SerializedFile file(kMemSerialization);
        if (file.Open(String(path), nullptr, 7168, 0, 0, -1) == SerializedFile::kOpenSuccess)
        {
            DynamicArray<int64_t> ids(kMemSerialization);
            file.GetAllObjectIDs(ids);
            for (size_t i = 0; i < ids.Size() && i < 16; ++i)
            {
                int32_t classID = 0;
                SerializedScriptType script;
                MemoryLabel label;
                if (!file.GetObjectInfo(ids[i], classID, script, label) || classID != kLightmapSettingsClassID)
                    continue;
                auto* settings = static_cast<LightmapSettings*>(
                    ProduceObjectOfClass<LightmapSettings>(kMemBaseObject, kCreateObjectDefault));
                bool throughTree = false;
                const TypeTree* tree = nullptr;
                file.ReadObject(ids[i], false, true, *settings, throughTree, tree);
                CheckMapping(settings->GetEnlightenSceneMapping(), core, coreSize);
                DestroyObjectInstance(settings);
            }
        }
    }
    if (allocator.GetLiveAllocationCount() != 0)
        __builtin_trap();
    return 0;
}
