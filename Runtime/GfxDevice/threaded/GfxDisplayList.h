#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"

// A recorded run of device commands that can be replayed many times.
class DisplayList
{
public:
    virtual ~DisplayList() = default;
    virtual void Call(const PropertyValueSheet* sheet) = 0;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys and frees the list at zero.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_RefCount{1};
};

// The display list of the threaded client: the recorded bytes (ending with
// kGfxCmd_EndDisplayList) and the shader state its recording left behind.
class GfxDisplayList : public DisplayList
{
public:
    GfxDisplayList(const void* bytes, size_t size);
    // Drops the references on the lists this one calls.
    ~GfxDisplayList() override;
    // Replays: records kGfxCmd_CallDisplayList on a recording device, else
    // has the device's worker execute the list on the calling thread. The
    // list's late-bound values are refreshed from the sheet first.
    void Call(const PropertyValueSheet* sheet) override;

    const uint8_t* GetBytes() const { return m_Bytes.Data(); }
    uint8_t* GetMutableBytes() { return m_Bytes.Data(); }
    size_t GetSize() const { return m_Bytes.Size(); }
    bool HasPatches() const
    {
        for (const auto& list : patches.lists)
            if (!list.Empty())
                return true;
        return false;
    }

    uint8_t shadersSet = 0;
    uint8_t stageActive[6] = {};
    int32_t stencilRefBits = 0;
    std::vector<GfxDisplayList*> calledLists;
    // Shared property values the list holds a reference on.
    std::vector<SharedPropertyValues*> heldValues;
    // Where the recorded per-draw values live in the bytes.
    LateBoundValues patches;

private:
    DynamicArray<uint8_t> m_Bytes{kMemDynamicArray};
};
