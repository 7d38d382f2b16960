#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Flare;
class Material;
struct FlareElement;
struct ShaderGlobalState;
struct SpriteVertex;

// One slot of the flare table.
struct FlareEntry
{
    ColorRGBA color;
    // World position, or the source's forward direction when directional.
    Vector3f position;
    // Instance id of the Flare asset, 0 for none.
    int32_t flare = 0;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreMask = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = false;
};

// The lens flares of lights and lens-flare components and, per camera with a
// flare layer, the current brightness of each. Slots are reused, never
// removed. Main thread only.
class FlareManager
{
public:
    // Created on the first call.
    static FlareManager& Get();
    // Frees the manager (engine shutdown).
    static void Destroy();

    int32_t AddFlare();
    void UpdateFlare(int32_t slot, const Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBA& color, float fadeSpeed, uint32_t layerMask, uint32_t ignoreMask);
    void RemoveFlare(int32_t slot);
    void AddCamera(const Camera* camera);
    void RemoveCamera(const Camera* camera);

    // Fades every flare of the current camera towards visible or hidden.
    void UpdateVisibility();
    // Updates visibility and draws the current camera's flares with the eye's
    // world-to-camera matrix.
    void RenderFlares(const Matrix4x4f& worldToCamera, ShaderGlobalState& context);

    // Null for a slot out of range.
    const FlareEntry* GetSlot(int32_t slot) const;
    size_t GetSlotCount() const { return m_Flares.size(); }
    // The camera's fade values, one per slot; null without its flare layer.
    std::vector<float>* GetFades(const Camera* camera);

private:
    std::vector<FlareEntry> m_Flares;
    std::map<const Camera*, std::vector<float>> m_Fades;
    Material* m_Material = nullptr;
};

// What the geometry of one flare is built from.
struct FlareGeometryInput
{
    Matrix4x4f view;
    Matrix4x4f inverseView;
    float brightness;
    ColorRGBA color;
    int32_t textureLayout;
    float fogDensity;
    float planeDistance;
    bool directional;
    bool useFog;
    Vector3f position;
    float halfTexelU, halfTexelV;
    bool stereo;
    std::vector<FlareElement> elements;
};

// Four vertices per element into out.
void BuildFlareVertices(const FlareGeometryInput& input, SpriteVertex* out);

// The layout rectangle (u0, w0)-(u1, w1) of an image, w measured downwards.
struct FlareLayoutRect
{
    float u0, w0, u1, w1;
};
FlareLayoutRect GetFlareLayoutRect(uint32_t imageIndex, int32_t layout, float halfTexelU, float halfTexelV);

// One fade step: towards the target at fadeSpeed x dt up, half that down.
float AdvanceFlareFade(float current, float target, float fadeSpeed, float dt);
