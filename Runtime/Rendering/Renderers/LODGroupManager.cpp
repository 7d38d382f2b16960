/*
 * Chooses, for one camera at a time, which detail levels of the registered groups are visible and
 * how far a transition has gone. Registration turns screen heights into metric thresholds once,
 * and CalculateLODMasks then compares a single metric per group with them. A camera state keeps
 * its masks and fades at the same indexes as m_Entries, so adding, removing and clearing must
 * change both. Animated fades continue from the previous result, which makes those arrays input as
 * well as output.
 */
#include "Runtime/Rendering/Renderers/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
float FloatOf(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

uint32_t WordOf(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

bool IsAnimatedMark(uint32_t word)
{
    return word == kLODFadeAnimated || word == kLODFadeAnimatedFromAbove;
}

// Moving in from the level above (only for the mark that allows it): the
// first rule; used alone for the fade-out past the last level.
bool FadeFromAbove(uint32_t x, float step, uint8_t& mask, float& fade)
{
    // x is the bit of the level being entered. With x = 4 and step 0.25, mask 2 becomes 6 at fade
    // 1, then 0.75, 0.5, 0.25, and at last mask 4 with fade 0.
    const uint32_t above = x >> 1;
    if (mask == above)
    {
        mask = uint8_t(x | above);
        fade = 1.0f;
        return true;
    }
    if (mask == (x | above))
    {
        fade -= step;
        if (fade <= 0.0f)
        {
            mask = uint8_t(x);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// Advances a fade by one step; false means the previous mask was neither a neighbour of x nor a
// blend with it, and the caller snaps to x. In a blend, fade 1 stands for the finer level and 0
// for the coarser, so a camera turning back midway continues from the current value.
bool AnimatedCrossFade(uint32_t word, uint32_t x, float step, uint8_t& mask, float& fade)
{
    if (step <= 0.0f)
        return false;
    if (word == kLODFadeAnimatedFromAbove && FadeFromAbove(x, step, mask, fade))
        return true;
    const uint32_t below = x << 1;
    if (mask == below)
    {
        mask = uint8_t(x | below);
        fade = 0.0f;
        return true;
    }
    if (mask == (x | below))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = uint8_t(x);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

} // namespace

LODGroupManager::LODGroupManager()
{
    // Entry 0 is a placeholder: to a group, index 0 means registered while disabled.
    m_Entries.emplace_back();
}

int32_t LODGroupManager::AddLODGroup(LODGroup* group, const LODGroupParameters& parameters, const Vector3f& worldPoint,
                                     float worldSize)
{
    const int32_t index = int32_t(m_Entries.size());
    m_Entries.emplace_back();
    UpdateLODGroupParameters(index, group, parameters, worldPoint, worldSize);
    // A new group starts with mask 0, which matches no neighbouring level, so its first selection
    // snaps instead of fading.
    for (CameraLODState& state : m_CameraStates)
    {
        state.masks.push_back(0);
        state.fades.push_back(0.0f);
    }
    m_Entries.back().forcedMask = 0;
    return index;
}

// Fills the gap with the last entry, camera history included. With entries 0 to 4, removing 2
// moves entry 4 there and returns its group, whose stored index must then be updated; removing 4
// returns null.
LODGroup* LODGroupManager::RemoveLODGroup(int32_t index)
{
    if (index <= 0 || size_t(index) >= m_Entries.size())
        return nullptr;
    const size_t last = m_Entries.size() - 1;
    LODGroup* moved = size_t(index) != last ? m_Entries[last].group : nullptr;
    m_Entries[size_t(index)] = m_Entries[last];
    m_Entries.pop_back();
    for (CameraLODState& state : m_CameraStates)
    {
        if (state.masks.size() > last)
        {
            state.masks[size_t(index)] = state.masks[last];
            state.fades[size_t(index)] = state.fades[last];
            state.masks.pop_back();
            state.fades.pop_back();
        }
    }
    return moved;
}

// Rebuilds what is derived from the levels but leaves forcedMask alone, so a forced level outlasts
// a parameter change.
void LODGroupManager::UpdateLODGroupParameters(int32_t index, LODGroup* group, const LODGroupParameters& parameters,
                                               const Vector3f& worldPoint, float worldSize)
{
    if (index <= 0 || size_t(index) >= m_Entries.size())
        return;
    LODGroupEntry& entry = m_Entries[size_t(index)];
    entry.worldReferencePoint = worldPoint;
    entry.worldSize = worldSize;
    entry.group = group;
    const int32_t n = int32_t(std::min<size_t>(parameters.levels.size(), kMaximumLODLevels));
    entry.lodCount = uint32_t(n);

    // Mode 1 fades from level 0 on; mode 2 only at the last level, or the last two when a
    // billboard ends the group: with 4 levels, from index 3 or 2.
    int32_t firstFading = 0;
    if (parameters.fadeMode == 2)
        firstFading = parameters.lastLevelIsSingleBillboard ? std::max(n, 2) - 2 : n - 1;
    bool animate = parameters.animateCrossFading;
    // An animated fade-out needs bit n in an 8-bit mask; with 8 levels that bit would be 256 and
    // be lost.
    if (animate && n == kMaximumLODLevels)
    {
        WarningStringObject(FormatString("Animated Cross-fading is disabled for LODGroups with %d LODs.", n),
                            parameters.context);
        animate = false;
    }

    entry.cullMetric = 0.0f;
    std::fill(std::begin(entry.thresholds), std::end(entry.thresholds), 0.0f);
    std::fill(std::begin(entry.fadeWords), std::end(entry.fadeWords), 0u);
    const bool sized = std::fabs(worldSize) > 0.000001f;
    for (int32_t i = 0; i < n; ++i)
    {
        const LODLevelParameters& level = parameters.levels[size_t(i)];
        const float g = level.screenRelativeHeight;
        // A height below g equals a metric above worldSize / g, so selection needs no division per
        // level. Size 2 and height 0.5 give 4.
        entry.thresholds[i] = worldSize / g;
        entry.cullMetric = std::max(entry.cullMetric, entry.thresholds[i]);
        if (!sized)
            continue;
        if (parameters.fadeMode != 0 && i >= firstFading)
        {
            if (animate)
                entry.fadeWords[i] = i == firstFading ? kLODFadeAnimated : kLODFadeAnimatedFromAbove;
            else if (level.fadeTransitionWidth > 0.00001f)
            {
                // The band ends at the level's threshold, and w is the share of the level's height
                // range it covers. Size 1, heights 0.6 and 0.3 and w = 0.5 give 3.33 - 1 / 0.45,
                // about 1.11.
                const float v = i == 0 ? 1.0f : parameters.levels[size_t(i - 1)].screenRelativeHeight;
                const float w = level.fadeTransitionWidth;
                entry.fadeWords[i] = WordOf(entry.thresholds[i] - worldSize / ((v - g) * w + g));
            }
        }
        else if (parameters.fadeMode == 2 && i < firstFading)
            entry.fadeWords[i] = kLODFadePercentage;
    }
    bool anyRenderers = false;
    for (int32_t i = 0; i < n; ++i)
        anyRenderers = anyRenderers || parameters.levels[size_t(i)].hasRenderers;
    if (!anyRenderers)
        entry.cullMetric = 0.0f;
}

void LODGroupManager::SetWorldReferencePoint(int32_t index, const Vector3f& worldPoint)
{
    if (index > 0 && size_t(index) < m_Entries.size())
        m_Entries[size_t(index)].worldReferencePoint = worldPoint;
}

void LODGroupManager::ForceLOD(int32_t index, int32_t lod, const Object* context)
{
    if (index <= 0 || size_t(index) >= m_Entries.size() || lod >= int32_t(m_Entries[size_t(index)].lodCount))
    {
        WarningStringObject("SetLODs: Attempting to force a LOD outside the number available LODs", context);
        return;
    }
    m_Entries[size_t(index)].forcedMask = lod < 0 ? 0u : (1u << lod);
}

void LODGroupManager::CalculateLODMasks(const CameraLODParameters& camera, float deltaTime, uint8_t* masks,
                                        float* fades) const
{
    const float bias = m_LODBias;
    // The metric is distance times the view height at distance 1, over the bias, so a bias of 2
    // doubles a level's reach. An orthographic view height ignores distance, so all groups share
    // one metric.
    const float factor = camera.orthographic
                             ? 2.0f * camera.orthographicSize / bias
                             : 2.0f * std::tan(camera.fieldOfView * 0.5f * 3.14159265358979f / 180.0f) / bias;
    const int32_t start = std::max(m_MaximumLODLevel, 0);
    const float step = m_CrossFadeDuration > 0.0f ? deltaTime / m_CrossFadeDuration : 0.0f;
    for (size_t g = 1; g < m_Entries.size(); ++g)
    {
        const LODGroupEntry& entry = m_Entries[g];
        uint8_t& mask = masks[g];
        float& fade = fades[g];
        if (entry.forcedMask != 0)
        {
            mask = uint8_t(entry.forcedMask);
            fade = 0.0f;
            continue;
        }
        const int32_t n = int32_t(entry.lodCount);
        float metric = factor;
        if (!camera.orthographic)
        {
            const Vector3f d = camera.position - entry.worldReferencePoint;
            metric = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * factor;
        }
        if (metric >= entry.cullMetric || start >= n)
        {
            // An animated group ends on bit n rather than 0, because that bit lets its last level
            // fade back in later.
            const uint32_t out = 1u << n;
            if (n > 0 && IsAnimatedMark(entry.fadeWords[n - 1]) && step > 0.0f && FadeFromAbove(out, step, mask, fade))
                continue;
            mask = n > 0 && IsAnimatedMark(entry.fadeWords[n - 1]) ? uint8_t(out) : 0;
            fade = 0.0f;
            continue;
        }
        int32_t b = start;
        while (b < n && metric >= entry.thresholds[b])
            ++b;
        // Reached when the largest threshold belongs to a level before start: thresholds 5 and 3,
        // start 1, metric 4.
        if (b >= n)
        {
            mask = 0;
            fade = 0.0f;
            continue;
        }
        const uint32_t word = entry.fadeWords[b];
        const float threshold = entry.thresholds[b];
        if (word == kLODFadePercentage)
        {
            // The fade runs from 0 where the level begins to 1 where it ends. Level 0 begins at
            // worldSize, the metric at full screen height: size 2, threshold 4 and metric 3 give
            // 0.5.
            const float low = b == 0 ? entry.worldSize : entry.thresholds[b - 1];
            mask = uint8_t(1u << b);
            fade = (metric - low) / (threshold - low);
        }
        else if (IsAnimatedMark(word))
        {
            if (!AnimatedCrossFade(word, 1u << b, step, mask, fade))
            {
                mask = uint8_t(1u << b);
                fade = 0.0f;
            }
        }
        else if ((word & 0x80000000u) == 0 && FloatOf(word) > 0.0f && threshold - metric < FloatOf(word))
        {
            // The marks have the top bit set, which a positive width never has. The fade falls to
            // 0 at the threshold: with width 1.11 and 0.555 left it is 0.5.
            mask = uint8_t((1u << b) | (1u << (b + 1)));
            fade = (threshold - metric) / FloatOf(word);
        }
        else
        {
            mask = uint8_t(1u << b);
            fade = 0.0f;
        }
    }
}

// The reference points into m_CameraStates, so it lasts only until a camera state is added or
// removed.
const CameraLODState& LODGroupManager::GetCameraLODState(const void* camera, const CameraLODParameters& parameters,
                                                         float deltaTime, double now)
{
    CameraLODState* state = nullptr;
    for (CameraLODState& existing : m_CameraStates)
        if (existing.camera == camera)
            state = &existing;
    if (state == nullptr)
    {
        m_CameraStates.emplace_back();
        state = &m_CameraStates.back();
        state->camera = camera;
    }
    state->masks.resize(m_Entries.size(), 0);
    state->fades.resize(m_Entries.size(), 0.0f);
    // Repeated requests within a frame reuse the result, as computing again would advance animated
    // fades twice. A new state's negative lastTime forces the first computation.
    if (state->lastTime >= 0.0 && now - state->lastTime < 0.001)
        return *state;
    state->lastTime = now;
    CalculateLODMasks(parameters, deltaTime, state->masks.data(), state->fades.data());
    return *state;
}

void LODGroupManager::GarbageCollectCameraLODState(double now)
{
    std::erase_if(m_CameraStates,
                  [&](const CameraLODState& state) { return now - state.lastTime > m_CrossFadeDuration; });
}

void LODGroupManager::RemoveCamera(const void* camera)
{
    std::erase_if(m_CameraStates, [&](const CameraLODState& state) { return state.camera == camera; });
}

// Camera states go too, since their arrays are sized to the entries; indexes handed out before
// become stale.
void LODGroupManager::Clear()
{
    m_Entries.resize(1);
    m_Entries[0] = LODGroupEntry();
    m_CameraStates.clear();
}

void LODGroupManager::SetCrossFadeAnimationDuration(float seconds)
{
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0.0f))
    {
        ErrorString("Duration must be positive.");
        return;
    }
    m_CrossFadeDuration = seconds;
}
