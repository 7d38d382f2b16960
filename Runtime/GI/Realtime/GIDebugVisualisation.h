#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class Object;
class Texture2D;

// The development view of one realtime GI texture of the system that a
// chosen renderer or terrain belongs to; scripts select the object and the
// kind, or let it step through the scene's GI instances.
class GIDebugVisualisation
{
public:
    GIDebugVisualisation() = default;
    ~GIDebugVisualisation();
    GIDebugVisualisation(const GIDebugVisualisation&) = delete;
    GIDebugVisualisation& operator=(const GIDebugVisualisation&) = delete;

    struct Instance
    {
        int32_t instanceID;
        Hash128 systemHash;
    };
    // One entry per mapped renderer in mapping order; a terrain mapped
    // several times only at its first index.
    static std::vector<Instance> BuildInstanceList();

    void SetCycleMode(bool on);
    void PauseCycleMode() { m_CyclePaused = true; }
    bool GetCycleMode() const { return m_CycleMode; }
    bool GetPauseCycleMode() const { return m_CyclePaused; }
    int32_t GetTexType() const { return m_TexType; }
    void SetTexType(int32_t type) { m_TexType = type; }
    void SkipInstances(int32_t n);
    void SkipSystems(int32_t n);
    // Frees the systems' runtime inputs, queues them for a new render and
    // drops the debug texture.
    void ResetRuntimeInputTextures();
    // The camera's end-of-render step: steps the cycle and refreshes the texture.
    void Draw();

    int32_t GetSelectedObject() const { return m_SelectedObject; }
    const Hash128& GetSelectedSystem() const { return m_SystemHash; }
    int32_t GetIndex() const { return m_Index; }
    // The debug texture while it exists (the player's shutdown may have
    // destroyed it with every other object before the module's clean-up).
    Texture2D* GetTexture() const;
    const Hash128& GetTextureKey() const { return m_TextureKey; }

private:
    void Select(const std::vector<Instance>& list);
    void DropTexture();
    void RefreshTexture();

    int32_t m_SelectedObject = 0;
    int32_t m_TexType = 3;
    Hash128 m_SystemHash;
    Hash128 m_TextureKey;
    int32_t m_TextureID = 0;
    int32_t m_FilterMode = 0;
    bool m_CycleMode = false;
    bool m_CyclePaused = false;
    int32_t m_Index = 0;
    float m_CycleInterval = 2.0f;
    double m_NextCycleTime = 0.0;
};

// The process-wide visualisation (null outside the GI module's life).
GIDebugVisualisation* GetGIDebugVisualisation();
void SetGIDebugVisualisation(GIDebugVisualisation* visualisation);
// The camera's hook: draws the visualisation when it exists.
void DrawGIDebugVisualisation();

// The overlay's rectangles in pixels (origin bottom-left): the texture's
// inside a one-pixel frame, 4 pixels from the corner. A positive scale fits
// the texture's aspect into that share of the screen less 10 pixels; else
// the texture keeps its size.
struct GIDebugRects
{
    RectInt inner;
    RectInt frame;
};
GIDebugRects ComputeGIDebugRects(int screenWidth, int screenHeight, int textureWidth, int textureHeight, float scale);
// The texture pass's values for a texture kind: "_StaticUV1", the RGBM range
// of "_Decode_HDR" (-1 for none) and "_ConvertToLinearSpace".
struct GIDebugTextureSettings
{
    float staticUV1 = 0.0f;
    float decode = -1.0f;
    float convertToLinear = 0.0f;
};
GIDebugTextureSettings GetGIDebugTextureSettings(int kind, bool rgb9e5Supported, bool gammaSpace);
// Draws the object's bounds, the framed texture and, for a positive scale,
// the renderer's realtime UV layout; restores the viewport and matrices.
void DrawGIDebugOverlay(Object* object, Texture2D* texture, int kind, float scale);
