#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"

class TypeRegistry;
struct TypeDescriptor;

// The project settings that describe the built player (global manager slot
// 10): the scenes in build order, the plug-ins to load early, the build's
// identity and engine version, feature flags, the hashes that tell whether
// separately built data matches this build, and the graphics APIs to try.
class BuildSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 141;
    static constexpr int kSerializedVersion = 2;
    // Data written by an engine older than this cannot be read.
    static constexpr const char* kOldestReadableVersion = "5.0.0a1";

    // Registers the plug-in preloading with the callbacks run once the early
    // managers are loaded (once, however many settings objects are made).
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass(TypeRegistry& registry);

    // Rebuilds levels: "level0", "level1", ... one per scene.
    void OnCreatedOrLoaded(AwakeMode mode) override;

    // The build index of a scene given by path or name (ASCII case ignored),
    // or -1.
    int GetSceneIndex(const char* name) const;
    // "Assets/" in front and ".sorvi" behind unless already there.
    static String GetScenePathFromName(const char* name);

    // Zero when the class or key has no entry.
    Hash128 GetRuntimeClassHash(const TypeDescriptor* type) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    TransferVector<String> scenes;
    // Not stored: the scene file of each scene.
    std::vector<String> levels;
    // Plug-in names, loaded in this order.
    std::vector<String> preloadedPlugins;
    TransferVector<String> enabledVRDevices;
    TransferVector<String> buildTags;
    GUID buildGUID;
    // Sorted by type (address), then hash.
    std::vector<std::pair<const TypeDescriptor*, Hash128>> runtimeClassHashes;
    // In stored order, which is ascending by key.
    std::vector<std::pair<Hash128, Hash128>> scriptHashes;
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    // Flag bytes of the stored format the player gives no meaning.
    bool reservedFlags[7] = {false, false, false, false, false, false, false};
    String m_AuthToken;
    String m_Version{"1.6.0"};
    DynamicArray<int32_t> m_GraphicsAPIs{kMemResource};

private:
    // False (after ending the process) when the data is too old to read.
    bool CheckReadVersion() const;
};

// The build settings of global manager slot 10, or null.
BuildSettings* GetBuildSettings();

// Loads the build settings' preloaded plug-ins in order, before any graphics
// device exists (see PreloadNativePluginList).
void PreloadNativePlugins();
