/*
 * Keeps the table of flares and, for each registered camera, a list of fade values indexed by the
 * same slot numbers. Both must have the same length: AddFlare resets or extends them together, and
 * AddCamera starts a camera with one zero per slot. RemoveFlare only clears the used mark, so the
 * numbers of the other slots do not shift.
 */
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"

#include <algorithm>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"

namespace
{
FlareManager* s_FlareManager = nullptr;

// The manager is freed in the shutdown stage of the deferred statics.
[[maybe_unused]] const int s_FlareManagerRow =
    (RegisterDeferredStaticFunction(
         nullptr, [](void*) { FlareManager::Destroy(); }, kDeferredOrderNormal, nullptr),
     0);
} // namespace

FlareManager& FlareManager::Get()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = new FlareManager();
    return *s_FlareManager;
}

void FlareManager::Destroy()
{
    delete s_FlareManager;
    s_FlareManager = nullptr;
}

int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            // A reused slot may still hold the fade of its former flare; zero makes the new one
            // start hidden.
            for (auto& [camera, fades] : m_Fades)
                fades[i] = 0.0f;
            return int32_t(i);
        }
    FlareEntry entry;
    entry.used = true;
    m_Flares.push_back(entry);
    for (auto& [camera, fades] : m_Fades)
        fades.push_back(0.0f);
    return int32_t(m_Flares.size()) - 1;
}

void FlareManager::UpdateFlare(int32_t slot, const Flare* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBA& color, float fadeSpeed, uint32_t layerMask,
                               uint32_t ignoreMask)
{
    if (slot < 0 || size_t(slot) >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[size_t(slot)];
    entry.color = color;
    entry.position = position;
    // RenderFlares resolves the id afresh, so the table holds no pointer to the asset.
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.layerMask = layerMask;
    entry.ignoreMask = ignoreMask;
    entry.brightness = brightness;
    entry.fadeSpeed = fadeSpeed;
    entry.directional = directional;
    entry.used = true;
}

void FlareManager::RemoveFlare(int32_t slot)
{
    if (slot >= 0 && size_t(slot) < m_Flares.size())
        m_Flares[size_t(slot)].used = false;
}

void FlareManager::AddCamera(const Camera* camera)
{
    m_Fades[camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera* camera)
{
    m_Fades.erase(camera);
}

const FlareEntry* FlareManager::GetSlot(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_Flares.size() ? &m_Flares[size_t(slot)] : nullptr;
}

std::vector<float>* FlareManager::GetFades(const Camera* camera)
{
    auto it = m_Fades.find(camera);
    return it != m_Fades.end() ? &it->second : nullptr;
}

float AdvanceFlareFade(float current, float target, float fadeSpeed, float dt)
{
    const float up = fadeSpeed * dt;
    const float down = up * 0.5f;
    if (target > current)
        return std::min(current + up, 1.0f);
    if (target < current)
        return std::max(current - down, 0.0f);
    return current;
}
