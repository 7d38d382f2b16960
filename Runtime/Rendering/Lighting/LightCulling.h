#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"

class Light;
struct ShadowCullData;

// One culled light of a camera, with everything the render loops read.
struct ActiveLight
{
    SharedLightData* lightData = nullptr;
    int32_t probeOcclusionLightIndex = -1;
    int32_t shadowMaskChannel = -1;
    int32_t lightmappingMask = 0;
    int32_t shadowEntry = -1;
    bool shadowsPossible = false;
    bool onScreen = false;
    int32_t bakeType = 0;
    uint32_t cullingMask = 0;
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    AABB bounds;
    Rectf screenRects[2];
    bool stereo = false;
    bool hasCookie = false;
    CookieTextureInfo cookie;
    int32_t renderMode = 0;
    int32_t type = 0;
    Vector4f boundingSphere;
    Vector4f positionAndRange;
    float importance = 0.0f;
    bool offScreen = false;
    float fade = 1.0f;
};

// A camera's culled lights: directional (the main one first), on-screen spot,
// on-screen point, off-screen spot, off-screen point. Each record holds one
// reference to its light data.
class ActiveLights
{
public:
    ActiveLights() = default;
    ~ActiveLights() { Clear(); }
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Drops every record and its reference.
    void Clear();
    ActiveLight& Append();
    size_t Size() const { return lights.size(); }
    ActiveLight& operator[](size_t i) { return lights[i]; }
    const ActiveLight& operator[](size_t i) const { return lights[i]; }
    int32_t GroupCount(int group) const;

    std::vector<ActiveLight> lights;
    bool hasMainLight = false;
    int32_t numDirLights = 0;
    int32_t numOnscreenSpotLights = 0;
    int32_t numOnscreenPointLights = 0;
    int32_t numOffscreenSpotLights = 0;
    int32_t numOffscreenPointLights = 0;
    bool hasDirectionalShadowLights = false;
    bool hasDirectionalShadowMask = false;
    bool hasOnscreenShadowMask = false;
};

enum ActiveLightGroup
{
    kActiveDirectional = 0,
    kActiveOnscreenSpot = 1,
    kActiveOnscreenPoint = 2,
    kActiveOffscreenSpot = 3,
    kActiveOffscreenPoint = 4
};

// The camera culling parameters light culling reads.
struct LightCullingPlanes
{
    const Plane* planes = nullptr;
    int count = 0;
};

// The depth plane of the records: (forward, -dot(forward, position)), with far and the shadow flag.
struct LightDepthPlane
{
    Plane plane;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    bool shadows = false;
};

// Called after the on-screen records of a type were added; may append records of that type and raise the count.
using VisibleLightCallback = void (*)(const LightDepthPlane& plane, const ShadowCullData& data, ActiveLights& lights,
                                      int32_t& typeCount, int32_t type);
void RegisterVisibleLightCallback(VisibleLightCallback callback);
// For the callbacks: appends the on-screen record of a spot or point light
// (taking a reference) when it lies on the camera's screen; true then.
bool AppendVisibleLight(const SharedLightData& light, const LightDepthPlane& depth, const ShadowCullData& data,
                        ActiveLights& lights);
void UnregisterVisibleLightCallback(VisibleLightCallback callback);

// Candidates of one camera.
struct LightCandidates
{
    std::vector<Light*> directional;
    std::vector<Light*> spotsAndPoints;
    std::vector<Vector4f> spheres;
    std::vector<uint8_t> hasShadows;
};

void GatherLightCandidates(const ShadowCullData& data, LightCandidates& out);
int FindMainDirectionalLight(Light* const* lights, int count);
void AddDirectionalActiveLights(Light* const* lights, int count, ActiveLights& out);
// Screen rectangles per eye and the visible bits (bit 0 eye 0, bit 1 eye 1).
void CalculateLightScreenRects(const ShadowCullData& data, const SharedLightData& light, Rectf rects[2], uint8_t& bits);
bool IsLightCullingCandidate(const SharedLightData& light, uint32_t cullingMask);
Light* FindMainLight(bool realtimeOnly);
int32_t GetLightBakeTypeForRendering(const SharedLightData& light);
// The smallest amount by which the point lies outside any of the planes; 0 inside all.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

// A camera's whole light culling: gathers, culls the spot and point lights in
// batches of at least 16 and builds the records.
void CullLights(const ShadowCullData& data, const LightCullingPlanes& planes, ActiveLights& out);
