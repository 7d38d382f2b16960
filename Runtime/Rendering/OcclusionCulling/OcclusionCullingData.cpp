/*
 * Stores baked occlusion data and the per-scene settings that refer to it, and turns both into
 * input for culling. Reading the data object passes its bytes to the backend and keeps the
 * returned handle. The settings supply the scene GUID, which selects that scene's range within the
 * shared data, and the gather functions place renderer and portal instance ids at that range.
 * Creating, loading or destroying settings invalidates the renderer set's occlusion data, so it
 * does not go on using ids from the earlier settings.
 */
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Scene/OcclusionCullingBackend.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionPortal.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Shell/Settings/SettingsTransfer.h"

template <class TransferFunction> void OcclusionScene::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(indexRenderers, "indexRenderers");
    transfer.Transfer(sizeRenderers, "sizeRenderers");
    transfer.Transfer(indexPortals, "indexPortals");
    transfer.Transfer(sizePortals, "sizePortals");
    transfer.Transfer(scene, "scene");
}

OcclusionCullingData::~OcclusionCullingData()
{
    ReleaseHandle();
}

void OcclusionCullingData::ReleaseHandle()
{
    if (m_DataHandle != nullptr)
        if (OcclusionCullingBackend* backend = GetOcclusionCullingInterface())
            backend->UnloadData(m_DataHandle);
    // Cleared so that a second call, such as the destructor after a read, does not unload the same
    // data twice.
    m_DataHandle = nullptr;
}

template <class TransferFunction> void OcclusionCullingData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    OcclusionCullingBackend* backend = GetOcclusionCullingInterface();
    TransferVector<uint8_t> bytes;
    if (TransferFunction::IsWriting() && m_DataHandle != nullptr && backend != nullptr)
    {
        // The handle points at the data itself, so it can be copied out byte for byte with the
        // size the backend reports. Without a handle or a backend, the baker's bytes are written
        // instead.
        const uint8_t* data = static_cast<const uint8_t*>(m_DataHandle);
        bytes.assign(data, data + backend->GetDataSize(m_DataHandle));
    }
    else if (TransferFunction::IsWriting())
        bytes = m_BakedBytes;
    transfer.Transfer(bytes, "m_PVSData");
    transfer.Align();
    if (TransferFunction::IsReading())
    {
        // The old handle goes before the new one is assigned. With empty bytes or no backend the
        // handle then stays null, which the gather function treats as no occlusion.
        ReleaseHandle();
        if (!bytes.empty() && backend != nullptr)
            m_DataHandle = backend->LoadData(bytes.data(), bytes.size());
    }
    transfer.Transfer(m_Scenes, "m_Scenes");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(OcclusionCullingData)

const OcclusionScene* OcclusionCullingData::FindScene(const GUID& scene) const
{
    for (const OcclusionScene& entry : m_Scenes)
        if (memcmp(entry.scene.data, scene.data, sizeof(scene.data)) == 0)
            return &entry;
    return nullptr;
}

int32_t OcclusionCullingData::GetStaticRendererCount() const
{
    // Summed in 64 bits and capped at INT32_MAX, so large counts cannot wrap. Negative sizes add
    // nothing: 3, -1 and 4 give 7.
    int64_t total = 0;
    for (const OcclusionScene& entry : m_Scenes)
        total += entry.sizeRenderers > 0 ? entry.sizeRenderers : 0;
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

void OcclusionCullingData::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<OcclusionCullingData>(registry, {363, "OcclusionCullingData"});
}

// ---- settings ----

OcclusionCullingSettings::~OcclusionCullingSettings()
{
    if (RendererSet* set = GetRendererSet())
        set->InvalidateOcclusionData();
}

void OcclusionCullingSettings::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (RendererSet* set = GetRendererSet())
        set->InvalidateOcclusionData();
}

// Reads the byte array that version 1 kept in the settings. The bytes are not converted or stored;
// a non-empty array just logs the request to rebake.
template <class TransferFunction> void OcclusionCullingSettings::ConvertOldPVSData(TransferFunction& transfer)
{
    TransferVector<uint8_t> old;
    transfer.Transfer(old, "m_PVSData");
    if (!old.empty())
        ErrorString("Occlusion culling data is out of date. Please rebake");
}

template <class TransferFunction> void OcclusionCullingSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    if (IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(1))
        ConvertOldPVSData(transfer);
    transfer.Transfer(m_SceneGUID, "m_SceneGUID");
    transfer.Transfer(m_OcclusionCullingData, "m_OcclusionCullingData");
    transfer.Transfer(m_StaticRenderers, "m_StaticRenderers");
    transfer.Transfer(m_Portals, "m_Portals");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(OcclusionCullingSettings)

void OcclusionCullingSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{29, "OcclusionCullingSettings"};
    // Ties the class to the manager slot that GetOcclusionCullingSettings looks up, so it must be
    // set before registration.
    info.facts.globalManagerSlot = kOcclusionCullingSettingsSlot;
    RegisterObjectClass<OcclusionCullingSettings>(registry, info);
}

OcclusionCullingSettings* GetOcclusionCullingSettings()
{
    return ObjectCast<OcclusionCullingSettings>(GlobalManagerSlots::GetManager(kOcclusionCullingSettingsSlot));
}

bool GatherActiveSceneOcclusion(OcclusionBindingInput& input)
{
    OcclusionCullingSettings* settings = GetOcclusionCullingSettings();
    OcclusionCullingData* data = settings != nullptr ? settings->m_OcclusionCullingData.Resolve() : nullptr;
    // Returns before the input is touched, so a false result leaves it as the caller passed it.
    if (data == nullptr || data->GetDataHandle() == nullptr)
        return false;
    input.data = data->GetDataHandle();
    // The table spans the renderers of all scenes baked together, not just this one, because the
    // baked indices count across them.
    input.rendererTable.Resize(static_cast<size_t>(data->GetStaticRendererCount()), 0);
    if (const OcclusionScene* scene = data->FindScene(settings->m_SceneGUID))
    {
        for (size_t i = 0; i < settings->m_StaticRenderers.size(); ++i)
        {
            // Added in 64 bits so a large base cannot overflow. With base 10, renderer 2 goes to
            // slot 12; slots outside the table are skipped.
            const int64_t slot = int64_t(scene->indexRenderers) + int64_t(i);
            if (slot >= 0 && static_cast<size_t>(slot) < input.rendererTable.Size())
                input.rendererTable[static_cast<size_t>(slot)] = settings->m_StaticRenderers[i].GetInstanceID();
        }
    }
    return true;
}

void GatherLoadedScenePortals(DynamicArray<int32_t>& ids, int32_t& staticOffset)
{
    staticOffset = 0;
    OcclusionCullingSettings* settings = GetOcclusionCullingSettings();
    OcclusionCullingData* data = settings != nullptr ? settings->m_OcclusionCullingData.Resolve() : nullptr;
    const OcclusionScene* scene = data != nullptr ? data->FindScene(settings->m_SceneGUID) : nullptr;
    if (scene == nullptr)
        return;
    // The list covers the scene's base index plus its portals, so a base
    // index from the data never places an id past its end.
    const size_t count = settings->m_Portals.size();
    const size_t base = static_cast<size_t>(std::max(0, scene->indexPortals));
    // With an empty list, base 4 and three portals, the size becomes 7 and the ids fill slots 4 to
    // 6.
    ids.Resize(std::max(ids.Size() + count, base + count), 0);
    for (size_t i = 0; i < count; ++i)
        ids[base + i] = settings->m_Portals[i].GetInstanceID();
    // CreatePortalStateBuffer subtracts this total from each baked portal id to get an index into
    // the list.
    staticOffset += static_cast<int32_t>(settings->m_StaticRenderers.size());
}
