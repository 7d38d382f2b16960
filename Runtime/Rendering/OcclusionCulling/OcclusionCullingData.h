#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class OcclusionPortal;
class Renderer;
class TypeRegistry;
struct OcclusionBindingInput;

// One scene a baked occlusion data object covers: its ranges of static
// renderer and portal slots. Stored as "OcclusionScene".
struct OcclusionScene
{
    int32_t indexRenderers = 0;
    int32_t sizeRenderers = 0;
    int32_t indexPortals = 0;
    int32_t sizePortals = 0;
    GUID scene;

    static const char* GetTypeString() { return "OcclusionScene"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The baked visibility of the scenes baked together; the bytes go to the
// occlusion runtime, which gives back the data handle culling uses.
// Registered as "OcclusionCullingData", 363.
class OcclusionCullingData : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(OcclusionCullingData, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    OcclusionCullingData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~OcclusionCullingData() override;

    // The first scene whose GUID matches in all four words, or null.
    const OcclusionScene* FindScene(const GUID& scene) const;
    // The sum of the scenes' static renderer counts.
    int32_t GetStaticRendererCount() const;
    const void* GetDataHandle() const { return m_DataHandle; }
    TransferVector<OcclusionScene>& GetScenes() { return m_Scenes; }
    // Bytes a baker gives, written in place of a loaded handle's (and not loaded).
    void SetBakedBytes(const uint8_t* bytes, size_t size) { m_BakedBytes.assign(bytes, bytes + size); }

    static void RegisterClass(TypeRegistry& registry);

private:
    void ReleaseHandle();

    TransferVector<OcclusionScene> m_Scenes;
    const void* m_DataHandle = nullptr;
    TransferVector<uint8_t> m_BakedBytes;
};

// The occlusion settings of one scene (manager slot 25): the shared data
// object and the scene's static renderers and portals in baked order.
// Registered as "OcclusionCullingSettings", 29, by the occlusion module.
class OcclusionCullingSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(OcclusionCullingSettings, LevelGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 2;

    OcclusionCullingSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~OcclusionCullingSettings() override;

    // The renderer set drops its binding and rebuilds it before the next camera.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    bool IsDataAvailable() const override { return m_OcclusionCullingData.Resolve() != nullptr; }

    GUID m_SceneGUID;
    PPtr<OcclusionCullingData> m_OcclusionCullingData;
    TransferVector<PPtr<Renderer>> m_StaticRenderers;
    TransferVector<PPtr<OcclusionPortal>> m_Portals;

    static void RegisterClass(TypeRegistry& registry);

private:
    template <class TransferFunction> void ConvertOldPVSData(TransferFunction& transfer);
};

// The settings of manager slot 25 (the current scene's), or null.
OcclusionCullingSettings* GetOcclusionCullingSettings();
// The default binding source of the renderer set: the active scene's data,
// with its static renderers placed at its scene's range of the table.
bool GatherActiveSceneOcclusion(OcclusionBindingInput& input);
// The portal instance ids of the loaded scenes, each scene's placed from its
// portal base index on, and the running total of their static renderers.
void GatherLoadedScenePortals(DynamicArray<int32_t>& ids, int32_t& staticOffset);
