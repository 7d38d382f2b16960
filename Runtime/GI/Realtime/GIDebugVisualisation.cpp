/*
 * Shows one GI texture over the camera's picture and lets callers step through the scene's
 * instances or systems. Draw drives it: it advances the timed cycle, refreshes the texture when
 * its key has changed and hands it to the overlay. The selection is an index into a list that is
 * rebuilt from the scene mapping at each step, so the index is wrapped and clamped against the
 * current length. The texture is held by instance ID and looked up at each use.
 */
#include "Runtime/GI/Realtime/GIDebugVisualisation.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// Setting another pointer deletes nothing; the lifetime stays with whoever calls
// SetGIDebugVisualisation.
GIDebugVisualisation* s_Visualisation = nullptr;

double Now()
{
    // A steady clock keeps the cycle's timing free of changes to the system time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

GIDebugVisualisation* GetGIDebugVisualisation()
{
    return s_Visualisation;
}

void SetGIDebugVisualisation(GIDebugVisualisation* visualisation)
{
    s_Visualisation = visualisation;
}

void DrawGIDebugVisualisation()
{
    if (s_Visualisation)
        s_Visualisation->Draw();
}

GIDebugVisualisation::~GIDebugVisualisation()
{
    DropTexture();
}

std::vector<GIDebugVisualisation::Instance> GIDebugVisualisation::BuildInstanceList()
{
    std::vector<Instance> list;
    LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return list;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<int32_t> terrains;
    for (const EnlightenRendererInformation& renderer : mapping.m_Renderers)
    {
        const int32_t id = renderer.renderer.GetInstanceID();
        int32_t first = 0, nx = 0, ny = 0;
        if (mapping.GetTerrainChunks(id, first, nx, ny))
        {
            if (std::find(terrains.begin(), terrains.end(), id) != terrains.end())
                continue;
            terrains.push_back(id);
        }
        const EnlightenSystemInformation* system = mapping.GetSystem(renderer.systemId);
        // A renderer without a system still gets an entry, with an empty hash, so it can be
        // selected but has no system to show.
        list.push_back({id, system ? system->inputSystemHash : Hash128()});
    }
    return list;
}

Texture2D* GIDebugVisualisation::GetTexture() const
{
    // The cast gives null if the ID no longer names a Texture2D.
    return m_TextureID != 0 ? dynamic_cast<Texture2D*>(Object::FindByInstanceID(m_TextureID)) : nullptr;
}

void GIDebugVisualisation::DropTexture()
{
    // Clearing the key along with the texture makes the next refresh build a new one.
    m_TextureKey = Hash128();
    if (Texture2D* texture = GetTexture())
        DestroyObjectInstance(texture);
    m_TextureID = 0;
}

// The list must not be empty and m_Index must lie inside it; both skip methods ensure this first.
void GIDebugVisualisation::Select(const std::vector<Instance>& list)
{
    m_SelectedObject = list[size_t(m_Index)].instanceID;
    m_SystemHash = list[size_t(m_Index)].systemHash;
}

void GIDebugVisualisation::SetCycleMode(bool on)
{
    // Only a real change of mode drops the selection. Repeating the current mode just ends a pause
    // and, when on, restarts the interval.
    if (on != m_CycleMode)
    {
        m_Index = 0;
        m_SelectedObject = 0;
        DropTexture();
        m_SystemHash = Hash128();
    }
    m_CycleMode = on;
    m_CyclePaused = false;
    if (on)
    {
        m_NextCycleTime = Now() + m_CycleInterval;
        // A step of zero selects the entry at the current index.
        SkipInstances(0);
    }
}

void GIDebugVisualisation::SkipInstances(int32_t n)
{
    const std::vector<Instance> list = BuildInstanceList();
    const int32_t b = int32_t(list.size());
    if (b == 0)
        return;
    // With five entries, index 4 and n = 7 give 4 + 2 = 6, wrapped to 1. The clamp below covers a
    // list that has shrunk: index 12 and n = 1 give 13, then 8, then 4.
    m_Index += n % b;
    if (m_Index >= b)
        m_Index -= b;
    if (m_Index < 0)
        m_Index += b;
    m_Index = std::clamp(m_Index, 0, b - 1);
    Select(list);
}

void GIDebugVisualisation::SkipSystems(int32_t n)
{
    const std::vector<Instance> list = BuildInstanceList();
    const int32_t b = int32_t(list.size());
    if (b == 0 || n == 0)
        return;
    const int32_t step = n > 0 ? 1 : -1;
    const int32_t start = std::clamp(m_Index, 0, b - 1);
    int32_t index = start, last = start, steps = 0;
    // Walks until the hash has changed |n| times. For systems A, A, B from index 0, n = 1 passes
    // index 1 and selects index 2. Adding b before the remainder keeps a backward step from 0
    // non-negative.
    while (steps < std::abs(n))
    {
        index = (index + step + b) % b;
        if (list[size_t(index)].systemHash != m_SystemHash)
        {
            m_Index = last = index;
            Select(list);
            ++steps;
        }
        else if (index == last)
            break; // back where the last change left off: no other system
    }
}

void GIDebugVisualisation::ResetRuntimeInputTextures()
{
    if (EnlightenRuntimeManager* manager = GetGIManager())
    {
        manager->ResetRuntimeInputTextures();
        manager->UpdateAllGIMaterials();
    }
    DropTexture();
}

void GIDebugVisualisation::RefreshTexture()
{
    EnlightenRuntimeManager* manager = GetGIManager();
    if (!manager)
        return;
    Hash128 key = m_SystemHash;
    // The hash words are both seed and result, so kind and counter are chained onto the system's
    // hash.
    SpookyHash128(&m_TexType, 4, &key.u64[0], &key.u64[1]);
    int32_t counter = 0;
    // Inputs follow the albedo counter, and the output and light samples the output counter. Other
    // kinds get no counter, so their key changes only with system or kind.
    const bool counted = m_TexType == 1 || m_TexType == 2 || m_TexType == 3 || m_TexType == 4 || m_TexType == 7;
    if (m_TexType == 1 || m_TexType == 2)
        counter = manager->GetAlbedoUpdateCount();
    else if (counted)
        counter = manager->GetOutputUpdateCount();
    if (counted)
        SpookyHash128(&counter, 4, &key.u64[0], &key.u64[1]);
    if (key == m_TextureKey)
        return;
    DropTexture();
    Texture2D* texture = m_TexType == 3 && manager->GetOutputFormatInUse() == 22
                             ? manager->CreateIrradianceDebugTextureRGB9e5(m_SystemHash)
                             : manager->CreateDebugTexture(m_SystemHash, m_TexType);
    m_TextureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // Stored even when no texture was made, so a failed build is not repeated each frame but waits
    // for a new key.
    m_TextureKey = key;
}

void GIDebugVisualisation::Draw()
{
    if (!GetGIManager())
        return;
    if (m_CycleMode && !m_CyclePaused && Now() > m_NextCycleTime)
    {
        // Timed from now and not from the missed moment, so a long stall causes one step, not
        // several.
        m_NextCycleTime = Now() + m_CycleInterval;
        SkipInstances(1);
    }
    Object* object = m_SelectedObject != 0 ? Object::FindByInstanceID(m_SelectedObject) : nullptr;
    if (object == nullptr)
        return;
    RefreshTexture();
    Texture2D* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int filterMode = texture->GetSettings().m_FilterMode;
    // The filter mode is changed just for the overlay and put back after it.
    texture->SetFilterMode(m_FilterMode);
    DrawGIDebugOverlay(object, texture, m_TexType, 1.0f);
    texture->SetFilterMode(filterMode);
}
