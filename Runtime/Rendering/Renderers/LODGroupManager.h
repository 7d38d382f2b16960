#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

class LODGroup;
class Object;

constexpr int kMaximumLODLevels = 8;

// Fade words of a level besides a positive band width.
constexpr uint32_t kLODFadePercentage = 0x80000000u;
constexpr uint32_t kLODFadeAnimated = 0x80000001u;
constexpr uint32_t kLODFadeAnimatedFromAbove = 0x80000003u;

// What the manager reads of a group's levels.
struct LODLevelParameters
{
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    bool hasRenderers = true;
};

struct LODGroupParameters
{
    // 0 none, 1 cross-fade, 2 percentage.
    int32_t fadeMode = 0;
    bool animateCrossFading = false;
    std::vector<LODLevelParameters> levels;
    // The last level lists exactly one renderer, a billboard renderer.
    bool lastLevelIsSingleBillboard = false;
    // The warnings' context.
    const Object* context = nullptr;
};

// One enabled group, precomputed so that per-camera selection touches no component.
struct LODGroupEntry
{
    Vector3f worldReferencePoint{0, 0, 0};
    float worldSize = 0.0f;
    // At or beyond it the group is culled.
    float cullMetric = 0.0f;
    uint32_t lodCount = 0;
    float thresholds[kMaximumLODLevels] = {};
    uint32_t fadeWords[kMaximumLODLevels] = {};
    LODGroup* group = nullptr;
    uint32_t forcedMask = 0;
};

// How a camera measures groups.
struct CameraLODParameters
{
    Vector3f position{0, 0, 0};
    float fieldOfView = 60.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
};

// The visible levels (bit i: level i; bit n: faded out) and the fade per group of one camera.
struct CameraLODState
{
    const void* camera = nullptr;
    double lastTime = -1.0;
    std::vector<uint8_t> masks;
    std::vector<float> fades;
};

class LODGroupManager
{
public:
    LODGroupManager();

    int32_t AddLODGroup(LODGroup* group, const LODGroupParameters& parameters, const Vector3f& worldPoint,
                        float worldSize);
    // Moves the last entry into the index; returns the group whose index changed (null when none).
    LODGroup* RemoveLODGroup(int32_t index);
    void UpdateLODGroupParameters(int32_t index, LODGroup* group, const LODGroupParameters& parameters,
                                  const Vector3f& worldPoint, float worldSize);
    void SetWorldReferencePoint(int32_t index, const Vector3f& worldPoint);
    // Forces level `lod` (-1 returns to distance-based selection); a level outside the group's warns.
    void ForceLOD(int32_t index, int32_t lod, const Object* context);

    // Recomputes the camera's state unless it was computed less than a millisecond before `now`.
    const CameraLODState& GetCameraLODState(const void* camera, const CameraLODParameters& parameters, float deltaTime,
                                            double now);
    // The selection itself, from the masks and fades of the previous frame.
    void CalculateLODMasks(const CameraLODParameters& parameters, float deltaTime, uint8_t* masks, float* fades) const;
    void GarbageCollectCameraLODState(double now);
    void RemoveCamera(const void* camera);
    void Clear();

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    float GetCrossFadeAnimationDuration() const { return m_CrossFadeDuration; }
    // Values not above 0 are refused with an error.
    void SetCrossFadeAnimationDuration(float seconds);

    size_t GetEntryCount() const { return m_Entries.size(); }
    const LODGroupEntry& GetEntry(int32_t index) const { return m_Entries[size_t(index)]; }
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }

private:
    std::vector<LODGroupEntry> m_Entries;
    std::vector<CameraLODState> m_CameraStates;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_CrossFadeDuration = 0.5f;
};
