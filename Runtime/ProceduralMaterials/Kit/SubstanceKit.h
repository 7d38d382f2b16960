#pragma once

// The procedural texture kit: the linker that joins packages into a linked
// assembly, and the engine that computes a linked assembly's outputs. Every
// call answers 0 on success, else one of the error codes below.
//
// It is a small kit of our own, not the vendor's. What it approximates:
// - A package is our own format (SubstanceKitPackage.h): graphs of a few
//   node kinds (uniform colour, checker, seeded value noise, blend, levels,
//   normal from height, image input) with typed inputs and UID'd outputs.
// - Outputs are computed as 8-bit RGBA (kit format 0) whatever format was
//   asked; their descriptions say format 0, so the engine uploads RGBA32.
// - The hardware resources record is kept: the memory budget raises the
//   memory-shortage callback when one output's pixels exceed it; the core
//   bytes do not change how it computes (one thread, the caller's).
// - Hints (input flags 2048, output flags 2050) are accepted and ignored.

#include <cstddef>
#include <cstdint>

struct SubstanceKitContext;
struct SubstanceKitLinkerContext;
struct SubstanceKitLinkerHandle;
struct SubstanceKitHandle;

enum SubstanceKitError : uint32_t
{
    kSubstanceKitOk = 0,
    kSubstanceKitInvalidArgument = 1,
    kSubstanceKitInvalidPackage = 2,
    kSubstanceKitUnknownUid = 3,
    kSubstanceKitNoIndex = 4,
    kSubstanceKitOutOfMemory = 5,
    kSubstanceKitNothingSelected = 6,
    kSubstanceKitWrongVersion = 7,
};

constexpr uint32_t kSubstanceKitEngineVersion = 65540;
constexpr uint32_t kSubstanceKitLinkerVersion = 65537;
constexpr uint32_t kSubstanceKitLinkerPlatform = 19;

// Callback kinds of the engine context and of the linker context.
enum SubstanceKitCallbackKind : uint32_t
{
    kSubstanceKitCallbackOutputCompleted = 2, // (handle, output index)
    kSubstanceKitCallbackMemoryShortage = 3,  // (handle)
    kSubstanceKitCallbackUidCollision = 4,    // linker: (kind 1 input / 0 output, old UID, new UID)
    kSubstanceKitCallbackMalloc = 5,          // (size, alignment) -> memory or null
    kSubstanceKitCallbackFree = 6,            // (memory)
    kSubstanceKitCallbackInputImage = 9,      // (handle, input index, texture-input description)
    kSubstanceKitCallbackNoAction = 10,
};

// Kit pixel formats.
enum SubstanceKitPixelFormat : uint8_t
{
    kSubstanceKitRGBA8 = 0,
    kSubstanceKitDXT1 = 1,
    kSubstanceKitRGBA16 = 7,
    kSubstanceKitL8 = 11,
    kSubstanceKitDXT5 = 17,
};

// Push flags.
constexpr uint32_t kSubstanceKitPushSetValue = 0;
constexpr uint32_t kSubstanceKitPushInputHint = 2048;
constexpr uint32_t kSubstanceKitPushCompute = 2;
constexpr uint32_t kSubstanceKitPushOutputHint = 2050;
// Output selection modes and the fetch mode.
constexpr uint32_t kSubstanceKitSelectOne = 1;
constexpr uint32_t kSubstanceKitUnselectAll = 2;
constexpr uint32_t kSubstanceKitFetchByUid = 2;

// Internal types of inputs (the engine's SubstanceInputType values).
enum SubstanceKitInputType : uint32_t
{
    kSubstanceKitFloat = 0,
    kSubstanceKitFloat2 = 1,
    kSubstanceKitFloat3 = 2,
    kSubstanceKitFloat4 = 3,
    kSubstanceKitInt = 4,
    kSubstanceKitImage = 5,
    kSubstanceKitInt2 = 8,
    kSubstanceKitInt3 = 9,
    kSubstanceKitInt4 = 10,
};

// What an image input hands over: the engine sets data to width x height
// pixels of the format (0 or 16: RGBA, 8 or 24: RGB, 12 or 28: one grey
// channel; 16 and up: 16 bits a channel). The kit fills width, height and
// format before asking.
struct SubstanceKitTextureInput
{
    void* data;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t reserved;
    uint8_t extra;
};

// A computed output as fetched; the pixels come from the malloc callback and
// belong to the caller once fetched. Mip levels follow each other from the
// top level; rows run from the top.
struct SubstanceKitOutputImage
{
    void* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t extra;
    uint8_t mipmaps;
};

struct SubstanceKitInputDesc
{
    uint32_t uid;
    uint32_t type;
    float defaultValue[4];
};

struct SubstanceKitOutputDesc
{
    uint32_t uid;
    uint8_t format;
    uint8_t mipmaps;
};

// One channel of a created output: the source output's channel, mapped from
// [0, 1] to [levelLow, levelHigh] when the output's flag word is 1.
struct SubstanceKitShuffleChannel
{
    uint32_t sourceUid;
    uint32_t sourceChannel;
    float levelLow;
    float levelHigh;
};

struct SubstanceKitShuffle
{
    SubstanceKitShuffleChannel channels[4];
    uint32_t flags;
};

// Hardware resources: bytes 4 to 35 one per core (9 use, 1 do not use),
// bytes 68 to 71 the memory budget in bytes (0: no limit).
constexpr size_t kSubstanceKitResourcesSize = 88;

using SubstanceKitCallback = void (*)();
// The function shapes of the callback kinds (cast to SubstanceKitCallback to register).
using SubstanceKitOutputCompletedFunction = void (*)(SubstanceKitHandle* handle, uint32_t outputIndex);
using SubstanceKitMemoryShortageFunction = void (*)(SubstanceKitHandle* handle);
using SubstanceKitUidCollisionFunction = void (*)(uint32_t kind, uint32_t oldUid, uint32_t newUid);
using SubstanceKitMallocFunction = void* (*)(size_t size, size_t alignment);
using SubstanceKitFreeFunction = void (*)(void* memory);
using SubstanceKitInputImageFunction = void (*)(SubstanceKitHandle* handle, uint32_t inputIndex,
                                                SubstanceKitTextureInput* input);

// Engine context.
uint32_t substanceContextInit(SubstanceKitContext** context, void* userData, uint32_t version, uint32_t reserved);
uint32_t substanceContextSetCallback(SubstanceKitContext* context, uint32_t kind, SubstanceKitCallback function);
uint32_t substanceContextRelease(SubstanceKitContext* context);

// Linker.
uint32_t substanceLinkerContextInit(SubstanceKitLinkerContext** context, uint32_t version, uint32_t platform);
uint32_t substanceLinkerContextSetCallback(SubstanceKitLinkerContext* context, uint32_t kind,
                                           SubstanceKitCallback function);
uint32_t substanceLinkerContextRelease(SubstanceKitLinkerContext* context);
uint32_t substanceLinkerHandleInit(SubstanceKitLinkerHandle** handle, SubstanceKitLinkerContext* context);
uint32_t substanceLinkerHandlePushAssemblyMemory(SubstanceKitLinkerHandle* handle, const void* bytes, size_t size);
uint32_t substanceLinkerHandleCreateOutputEx(SubstanceKitLinkerHandle* handle, uint32_t* newUid, uint8_t format,
                                             uint32_t mipmaps, uint32_t kind, const SubstanceKitShuffle* shuffle);
uint32_t substanceLinkerHandleSetConstantInput(SubstanceKitLinkerHandle* handle, uint32_t inputUid,
                                               const float value[4]);
uint32_t substanceLinkerHandleSelectOutputs(SubstanceKitLinkerHandle* handle, uint32_t mode, uint32_t uid);
uint32_t substanceLinkerHandleLink(SubstanceKitLinkerHandle* handle, const void** bytes, size_t* size);
uint32_t substanceLinkerHandleRelease(SubstanceKitLinkerHandle* handle);

// Engine handle on linked bytes, which outlive it.
uint32_t substanceHandleInit(SubstanceKitHandle** handle, SubstanceKitContext* context, const void* linkedBytes,
                             size_t size, void* reserved);
uint32_t substanceHandleGetInputDesc(SubstanceKitHandle* handle, uint32_t index, SubstanceKitInputDesc* desc);
uint32_t substanceHandlePushSetInput(SubstanceKitHandle* handle, uint32_t flags, uint32_t index, uint32_t type,
                                     const void* value, void* reserved);
uint32_t substanceHandlePushOutputs(SubstanceKitHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count,
                                    void* reserved);
uint32_t substanceHandleSwitchHard(SubstanceKitHandle* handle, void* reserved, const uint8_t* resources,
                                   void* reserved2, void* reserved3);
uint32_t substanceHandleStart(SubstanceKitHandle* handle, uint32_t reserved);
uint32_t substanceHandleFlush(SubstanceKitHandle* handle);
uint32_t substanceHandleGetOutputDesc(SubstanceKitHandle* handle, uint32_t index, SubstanceKitOutputDesc* desc);
uint32_t substanceHandleGetOutputs(SubstanceKitHandle* handle, uint32_t mode, uint32_t uid, uint32_t count,
                                   SubstanceKitOutputImage* image);
uint32_t substanceHandleRelease(SubstanceKitHandle* handle);
// How many computations Start has run on the handle's context (for callers
// that must tell a cached result from a computed one).
uint64_t substanceContextGetComputeCount(SubstanceKitContext* context);
