#pragma once

#include <cstdint>
#include <set>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

class GLApi;
class GLConstantBufferCache;
class GfxDeviceGLES;

// The OpenGL device's immutable state objects, made once per distinct
// description and kept until the device goes.
struct GLBlendTarget
{
    GLenum srcColor, dstColor, srcAlpha, dstAlpha;
    GLenum colorOp, alphaOp;
    uint16_t flags; // bit 0 MIN or MAX, bit 1 an advanced equation
};
struct DeviceBlendState
{
    BlendStateDesc desc;
    GLBlendTarget targets[8];
    bool blendingEnabled;
};
struct DeviceDepthState
{
    DepthStateDesc desc;
    GLenum func;
};
struct GLStencilState
{
    StencilStateDesc desc;
    GLenum frontFunc, frontPass, frontFail, frontZFail;
    GLenum backFunc, backPass, backFail, backZFail;
};
struct DeviceStencilState : GLStencilState
{
};
struct DeviceRasterState
{
    RasterStateDesc desc;
};

// The texture-unit record of the draw bindings.
struct GLTextureUnitRecord
{
    GLuint texture = GLuint(-1);
    int samplerKind = 4;
    int target = 0;
};

// The render state of the device: the interned state objects, the current
// ones, the texture-unit records and the sampler objects. Every change reaches
// GL through the GLApi cache.
class GLDeviceState
{
public:
    static constexpr int kTextureUnits = 32;
    static constexpr int kSamplerKinds = 4;
    static constexpr int kNoSampler = 4;

    GLDeviceState();
    ~GLDeviceState();
    GLDeviceState(const GLDeviceState&) = delete;
    GLDeviceState& operator=(const GLDeviceState&) = delete;

    void SetApi(GLApi* api) { m_Api = api; }
    GLApi* GetApi() const { return m_Api; }

    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc);
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc);
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc);
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc);
    // The default states the device starts with (made in its Init).
    void CreateDefaultStates();

    // Applies a blend state for a number of colour targets.
    void ApplyBlendState(const DeviceBlendState* state, int targetCount);
    void ApplyDepthState(const DeviceDepthState* state);
    void ApplyStencilState(const DeviceStencilState* state, int reference);
    void ApplyRasterState(const DeviceRasterState* state);
    const DeviceBlendState* GetBlendState() const { return m_Blend; }
    const DeviceBlendState* GetNoColorWriteBlendState() const { return m_NoColorWrite; }
    const DeviceDepthState* GetDefaultDepthState() const { return m_DefaultDepth; }

    // Binds a texture for drawing on a unit with a sampler kind (4 none).
    void SetTexture(GLuint texture, int target, int unit, int samplerKind);
    // Forgets a deleted texture in every unit record.
    void ForgetTexture(GLuint texture);
    void SetProgram(GLuint program, bool tessellation, int patchVertices, uint32_t clipMask);

    // Forgets everything and resets GL to the defaults (the GLApi reset).
    void Reset();
    // The clear that keeps the cached state true.
    void Clear(bool color, bool depth, bool stencil, const float* rgba, float depthValue, int stencilValue);
    // The sRGB write rule.
    void SetSRGBWrite(bool on);
    bool GetRequestedSRGBWrite() const { return m_RequestedSRGB; }
    void DeleteSamplers();

    // Per-draw data must be sent again (world matrix, program, element array).
    uint8_t dirty = 1;
    bool invertedWinding = false;
    bool scissorEnabled = false;
    GLConstantBufferCache* constantBuffers = nullptr;
    GfxDeviceGLES* device = nullptr;

    // Memory-barrier bookkeeping of compute writes (kept here, used by the
    // compute code).
    uint64_t writeCounter = 1;
    uint64_t barrierStamps[16] = {};
    GLbitfield pendingBarriers = 0;
    GLbitfield barrierScope = 0;
    // The starting values: counter 1, no stamps, nothing pending, draw scope.
    void ResetBarriers();

private:
    template <typename T, typename Less> const T* Intern(std::set<T, Less>& set, const T& value);
    GLuint GetSampler(int kind);

    GLApi* m_Api = nullptr;
    GLTextureUnitRecord m_Units[kTextureUnits];
    int m_UnitsInUse = 0;
    int m_ActiveUnit = -1;
    GLuint m_Samplers[kSamplerKinds] = {};
    const DeviceDepthState* m_DefaultDepth = nullptr;
    const DeviceBlendState* m_NoColorWrite = nullptr;
    const DeviceBlendState* m_NeutralBlend = nullptr;
    const DeviceStencilState* m_DefaultStencil = nullptr;
    const DeviceRasterState* m_DefaultRaster = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    int m_StencilRef = -1;
    int m_AppliedSRGB = -1;
    bool m_RequestedSRGB = false;

    struct BytesLess
    {
        template <typename T> bool operator()(const T& a, const T& b) const;
    };
    std::set<DeviceBlendState, BytesLess> m_BlendStates;
    std::set<DeviceDepthState, BytesLess> m_DepthStates;
    std::set<DeviceStencilState, BytesLess> m_StencilStates;
    std::set<DeviceRasterState, BytesLess> m_RasterStates;
};

// The device's state record from its Init on; null before.
GLDeviceState* GetGLDeviceState();
void SetGLDeviceState(GLDeviceState* state);
