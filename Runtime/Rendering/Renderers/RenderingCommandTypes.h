/*
 * Defines the command kinds and fixed-size payload records that make up a rendering command
 * stream. The kinds come from a .def list, and each struct is the plain payload of a draw,
 * compute, target or global-state command. Commands that touch a render target embed
 * RenderTargetRef, so naming one works the same way throughout. The assertions at the end pin the
 * byte sizes, so a changed field or unexpected padding stops the build instead of shifting the
 * data that follows in a stream.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// The command records of RenderingCommandBuffer streams: every field is 32
// bits unless marked; pointers are stored as ids of CommandBufferHandleTable.

using PluginRenderCallback = void (*)(int eventId);

// The underlying type is fixed to 32 bits so that a kind fills exactly one word of a stream.
enum RenderCommandType : uint32_t
{
// Each row of the list becomes one enumerator: a row (k, Foo, R) yields kRenderCommandFoo = k. The
// record type is ignored in this expansion, and the numbers come from the list, not from the order
// of its rows.
#define RENDER_COMMAND(kind, Name, Record) kRenderCommand##Name = kind,
#include "Runtime/Rendering/Renderers/RenderingCommands.def"
    // An alias of an existing kind, not a kind of its own; it has to be moved if a kind with a
    // higher number is added.
    kRenderCommandLast = kRenderCommandReserved32
};

// Built-in targets a command may name by type.
enum BuiltinTargetType : int32_t
{
    kBuiltinTargetCurrentActive = 1,
    kBuiltinTargetCameraTarget = 2,
    kBuiltinTargetCount = 20
};

// How a command names a render target.
struct RenderTargetRef
{
    // The factories below set one of the three fields and leave the others at their unset values:
    // 0 for the instance id, 0 for the type and -1 for the property id.
    int32_t instanceId = 0;
    int32_t type = 0;
    int32_t propertyId = -1;

    static RenderTargetRef Texture(int32_t id) { return RenderTargetRef{id, 0, -1}; }
    static RenderTargetRef Builtin(int32_t type) { return RenderTargetRef{0, type, -1}; }
    static RenderTargetRef Temporary(int32_t propertyId) { return RenderTargetRef{0, 0, propertyId}; }
};

struct DrawRendererCommand
{
    int32_t renderer, material;
    // Two 16-bit values share one word, giving 4 + 4 + 2 + 2 = 12 bytes; both are therefore
    // limited to 32767.
    int16_t submesh, pass;
};
struct DrawMeshCommand
{
    Matrix4x4f matrix;
    int32_t mesh, material;
    int16_t submesh, pass;
    int32_t sheet;
};
struct DrawProceduralCommand
{
    Matrix4x4f matrix;
    int32_t material, pass, topology, vertexCount, instanceCount, sheet;
};
struct DrawProceduralIndirectCommand
{
    Matrix4x4f matrix;
    int32_t material, pass, topology;
    uint32_t argsBuffer;
    int32_t argsOffset, sheet;
};
struct DrawMeshInstancedCommand
{
    int32_t mesh, material;
    int16_t submesh, pass;
    int32_t sheet;
};
struct DrawMeshInstancedIndirectCommand
{
    int32_t mesh, material;
    int16_t submesh, pass;
    uint32_t argsBuffer;
    int32_t argsOffset, sheet;
};
struct SetComputeValueParamCommand
{
    int32_t shader, propertyId;
    // The record holds the length in bytes, not the values themselves.
    uint32_t byteCount;
};
struct SetComputeTextureParamCommand
{
    int32_t shader, kernel, propertyId;
    RenderTargetRef texture;
};
struct SetComputeBufferParamCommand
{
    int32_t shader, kernel, propertyId;
    uint32_t buffer;
};
struct DispatchComputeCommand
{
    int32_t shader, kernel, x, y, z;
    uint32_t argsBuffer;
    int32_t argsOffset;
};
struct CopyCounterValueCommand
{
    uint32_t source, destination, destinationOffset;
};
struct SetRenderTargetCommand
{
    RenderTargetRef target;
    int32_t mipLevel, cubeFace, depthSlice;
};
struct SetRenderTargetMultiCommand
{
    // Entry i of the three arrays together forms one target reference. All 8 slots are stored
    // whatever the count is, so the size is fixed: 4 + 3 * 32 + 12 + 12 = 124 bytes.
    int32_t count;
    int32_t instanceIds[8];
    int32_t types[8];
    int32_t propertyIds[8];
    RenderTargetRef depth;
    int32_t mipLevel, cubeFace, depthSlice;
};
struct SetViewportCommand
{
    int32_t x, y, width, height;
};
struct CopyTextureCommand
{
    RenderTargetRef source, destination;
};
struct BlitCommand
{
    RenderTargetRef source, destination;
    int32_t material, pass;
};
struct ClearRenderTargetCommand
{
    float color[4];
    uint32_t flags;
    float depth;
    int32_t stencil;
};
struct GetTemporaryRTCommand
{
    int32_t propertyId, width, height, colorFormat, depthFormat, filter, readWrite, antiAliasing;
    uint32_t randomWrite;
};
struct SetGlobalFloatCommand
{
    int32_t propertyId;
    float value;
};
struct SetGlobalVectorCommand
{
    int32_t propertyId;
    float value[4];
};
struct SetGlobalMatrixCommand
{
    int32_t propertyId;
    // The matrix starts 4 bytes into the record. The asserted size of 68 holds only while
    // Matrix4x4f needs no more than 4-byte alignment.
    Matrix4x4f value;
};
struct SetGlobalTextureCommand
{
    int32_t propertyId;
    RenderTargetRef texture;
};
struct SetGlobalBufferCommand
{
    int32_t propertyId;
    uint32_t buffer;
};
struct SetGlobalArrayCommand
{
    // Holds the number of elements; the elements are not part of the record.
    int32_t propertyId, count;
};
struct SetViewProjectionMatricesCommand
{
    Matrix4x4f projection, view;
    // Each matrix has its own flag, so one can be given without the other. The two padding bytes
    // are spelled out to fill the last word: 128 + 4 = 132.
    uint8_t hasProjection, hasView, padding[2];
};
struct SetShadowSamplingModeCommand
{
    RenderTargetRef shadowMap;
    int32_t mode;
};
struct SetGlobalDepthBiasCommand
{
    float bias, slopeBias;
};
struct SetShaderKeywordCommand
{
    int32_t keyword, enable;
};
struct IssuePluginEventCommand
{
    // A 32-bit id in place of a PluginRenderCallback keeps the record at 8 bytes on 64-bit
    // platforms too, where the pointer alone would take 8.
    uint32_t callback;
    int32_t eventId;
};

// The fixed payload sizes of the record layouts.
static_assert(sizeof(RenderTargetRef) == 12);
// For example, a mesh draw is a 64-byte matrix, two ids, two 16-bit values and the sheet: 64 + 8 +
// 4 + 4 = 80.
static_assert(sizeof(DrawRendererCommand) == 12 && sizeof(DrawMeshCommand) == 80);
static_assert(sizeof(DrawProceduralCommand) == 88 && sizeof(DrawProceduralIndirectCommand) == 88);
static_assert(sizeof(DrawMeshInstancedCommand) == 16 && sizeof(DrawMeshInstancedIndirectCommand) == 24);
static_assert(sizeof(SetComputeValueParamCommand) == 12 && sizeof(SetComputeTextureParamCommand) == 24);
static_assert(sizeof(SetComputeBufferParamCommand) == 16 && sizeof(DispatchComputeCommand) == 28);
static_assert(sizeof(CopyCounterValueCommand) == 12 && sizeof(SetRenderTargetCommand) == 24);
static_assert(sizeof(SetRenderTargetMultiCommand) == 124 && sizeof(SetViewportCommand) == 16);
static_assert(sizeof(CopyTextureCommand) == 24 && sizeof(BlitCommand) == 32);
static_assert(sizeof(ClearRenderTargetCommand) == 28 && sizeof(GetTemporaryRTCommand) == 36);
static_assert(sizeof(SetGlobalFloatCommand) == 8 && sizeof(SetGlobalVectorCommand) == 20);
static_assert(sizeof(SetGlobalMatrixCommand) == 68 && sizeof(SetGlobalTextureCommand) == 16);
static_assert(sizeof(SetGlobalBufferCommand) == 8 && sizeof(SetGlobalArrayCommand) == 8);
static_assert(sizeof(SetViewProjectionMatricesCommand) == 132 && sizeof(SetShadowSamplingModeCommand) == 16);
static_assert(sizeof(SetGlobalDepthBiasCommand) == 8 && sizeof(SetShaderKeywordCommand) == 8);
static_assert(sizeof(IssuePluginEventCommand) == 8);
