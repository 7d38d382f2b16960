#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Rendering/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

class PropertyValueSheet;
class RenderNodeQueue;

// What passes are applied with: the enabled keywords and the global property
// sheet, which commands change for good, and whether a buffer is executing.
struct ShaderPassContext
{
    KeywordBitSet keywords;
    PropertyValueSheet* properties = nullptr;
    bool commandBufferExecuting = false;
};

// Runs a buffer as scripts' Graphics.ExecuteCommandBuffer does: global
// context, flags 0, the buffer's own temporaries, released afterwards.
void ExecuteCommandBufferNow(RenderingCommandBuffer& buffer, ShaderPassContext& context);

// The command buffers attached to each rendering event of a camera (23
// events) or a light (6), in attachment order, each with its mask.
class RenderEventCommandBuffers
{
public:
    static constexpr int kCameraEventCount = 23;
    static constexpr int kLightEventCount = 6;

    explicit RenderEventCommandBuffers(int eventCount);
    ~RenderEventCommandBuffers();
    RenderEventCommandBuffers(const RenderEventCommandBuffers&) = delete;
    RenderEventCommandBuffers& operator=(const RenderEventCommandBuffers&) = delete;

    // Out-of-range events are refused with an error.
    bool Add(int event, RenderingCommandBuffer* buffer, uint32_t mask);
    void Remove(int event, RenderingCommandBuffer* buffer);
    void RemoveEvent(int event);
    void RemoveAll();
    const DynamicArray<RenderingCommandBuffer*>* Get(int event) const;
    int Count() const;
    void Execute(int event, uint32_t mask, ShaderPassContext& context, RenderNodeQueue* queue);
    void ReleaseTemporaries();
    // Takes the source's buffers and masks; the source keeps deep copies.
    void CopyFrom(RenderEventCommandBuffers& source);
    int GetEventCount() const { return m_EventCount; }

private:
    bool IsValidEvent(int event) const;

    struct EventList
    {
        DynamicArray<RenderingCommandBuffer*> buffers{kMemRenderer};
        DynamicArray<uint32_t> masks{kMemRenderer};
    };
    int m_EventCount;
    EventList* m_Events;
};
