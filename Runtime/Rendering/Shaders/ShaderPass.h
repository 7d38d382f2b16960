#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/ShaderTags.h"
#include "Runtime/Rendering/Shaders/ShaderProgram.h"

enum ShaderPassKind
{
    kShaderPassNormal = 0,
    kShaderPassUse = 1,
    kShaderPassGrab = 2
};

// Pass types, from the "LightMode" tag.
enum PassType
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrepassBase = 6,
    kPassPrepassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kPassNeverExecuted = 13,
    kPassTypeCount = 14
};
extern const char* const PassTypeNames[kPassTypeCount];

enum PassFlags
{
    kPassFlagSoftVegetation = 1 << 0,
    kPassFlagOnlyDirectional = 1 << 1
};

// The queue of a queue text ("Geometry+1", "transparent-100"); false (queue
// unchanged) when the text names no queue.
bool ParseRenderQueue(const char* text, int32_t* queue);

using ShaderTagMap = std::map<ShaderTagID, ShaderTagID>;

// One pass of a runtime subshader; shared (reference counted) by fallback
// copies and use-passes.
// STAND-IN: ShaderPass: no render state, device state cache or pass apply
class ShaderPass
{
public:
    explicit ShaderPass(int kind) : m_Kind(kind) {}
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    // Takes the reference; a program without variants marks the pass failed.
    void SetProgram(int stage, ShaderProgram* program);
    ShaderProgram* GetProgram(int stage) const { return m_Programs[stage]; }
    // Computes the pass type and flags from the tags.
    void ComputePassTypeAndFlags();

    int GetKind() const { return m_Kind; }
    int GetPassType() const { return m_PassType; }
    int GetPassFlags() const { return m_PassFlags; }
    bool HasFailedProgram() const { return m_FailedProgram; }

    String name;
    ShaderTagMap tags;
    bool hasInstancingVariant = false;
    // The grab target's property id; -1 for an unnamed grab.
    int32_t grabTextureName = -1;
    PropertyNameSet usedProperties;

private:
    int m_Kind;
    std::atomic<int> m_RefCount{1};
    int m_PassType = kPassAlways;
    int m_PassFlags = 0;
    bool m_FailedProgram = false;
    ShaderProgram* m_Programs[kShaderStageSlotCount] = {};
};
