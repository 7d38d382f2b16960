#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Types/GLCapsRecord.h"
#include "Runtime/GfxDevice/Types/VKCapsRecord.h"

// Texture format numbers 0 to 61 and the render-texture formats the devices
// report on.
constexpr int kGraphicsCapsTextureFormatCount = 62;
constexpr int kGraphicsCapsRenderTextureFormatCount = 28;

// The parts of the Direct3D 9 capability record the requirements check reads.
struct D3D9CapsRecord
{
    static constexpr uint32_t kBlendSrcColor = 0x4;
    static constexpr uint32_t kBlendDestColor = 0x100;
    static constexpr uint32_t kStencilTwoSided = 0x100;

    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    uint32_t stencilCaps = 0;

    // What the Direct3D 9 device alone reports: the depth and render-target
    // codes the adapter accepts, and the corrections its driver needs.
    bool hasDF16 = false;
    bool hasINTZ = false;
    bool hasNullRenderTarget = false;
    bool hasRESZ = false;
    bool hasATOC = false;
    bool isATI = false;
    bool intzUnsupported = false;
    bool shadowMapFormatCapsA = false;
    bool slowINTZ = false;
    bool hasBuggyFullscreenAA = false;
    int32_t maxVSyncCount = 0;
    bool hasVertexTextures = false;

    bool operator==(const D3D9CapsRecord&) const = default;
};

// The per-format tables of the record.
using GraphicsCapsTextureFormatFlags = bool[kGraphicsCapsTextureFormatCount];
using GraphicsCapsRenderTextureFormatFlags = bool[kGraphicsCapsRenderTextureFormatCount];
using GraphicsCapsRenderTextureSampleMasks = uint32_t[kGraphicsCapsRenderTextureFormatCount];
using GraphicsCapsDepthSampleMasks = uint32_t[3];

// The capabilities of the active graphics device, filled by the device when it
// starts and read everywhere. The fields are the list in GraphicsCaps.def.
struct GraphicsCaps
{
#define GRAPHICS_CAP(Type, name, value) Type name = value;
#define GRAPHICS_CAP_DERIVED(Type, name, value) Type name = value;
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"

    // The system's physical memory in MiB (0 unknown); replaceable by tests.
    int (*physicalMemoryQuery)() = nullptr;

    // Run after a device has filled the record: derives the dependent flags,
    // then runs the capability-ready callbacks.
    void Finalize()
    {
        UpdateDerivedCaps();
    }
    // The render-path flags from the shader level, depth textures, render
    // targets and physical memory; then the capability-ready callbacks.
    void UpdateDerivedCaps();
    // Empty when this machine can run the game with a device of this API
    // kind (GraphicsApiKind), else the message to show.
    String CheckRequirements(int32_t apiKind) const;
    // Empties the five description texts.
    void ClearDescriptionStrings();
};

// The one process-wide record.
GraphicsCaps& GetGraphicsCaps();

// A packed colour in the byte order of the active device: r, g, b, a become
// b, g, r, a when the device wants red and blue exchanged.
inline uint32_t ConvertColor32ForDevice(const ColorRGBA32& in)
{
    if (!GetGraphicsCaps().needsToSwizzleVertexColors)
        return in.GetPacked();
    return ColorRGBA32(in.b, in.g, in.r, in.a).GetPacked();
}
