#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The Direct3D 11 device's constant buffers: one record per (name, size),
// each with a CPU copy that program values are written into and a dynamic
// layer buffer it is uploaded to when dirty.
struct D3D11ConstantBuffer
{
    // The slot of each stage (1 vertex ... 5 domain) that uses the buffer,
    // -1 for none; bit n of stageMask for stage n.
    int32_t bindSlot[6] = {-1, -1, -1, -1, -1, -1};
    int32_t stageMask = 0;
    bool dirty = true;
    std::vector<uint8_t> data;
    ID3D11Buffer* buffer = nullptr;
    int32_t size = 0;
    int32_t nameId = -1;
    // Per-eye replacements (left, right) or null.
    D3D11ConstantBuffer* eyeVariant[2] = {};
    // A write past the end is logged once per buffer.
    bool warnedPastEnd = false;
};

constexpr int32_t D3D11ConstantBufferKey(int32_t nameId, int32_t size)
{
    return (size << 16) | nameId;
}

class D3D11ConstantBufferSet
{
public:
    explicit D3D11ConstantBufferSet(ID3D11Device* device) : m_Device(device) {}
    ~D3D11ConstantBufferSet() { ReleaseAll(); }
    D3D11ConstantBufferSet(const D3D11ConstantBufferSet&) = delete;
    D3D11ConstantBufferSet& operator=(const D3D11ConstantBufferSet&) = delete;

    // The record of a name and size, made (from `data` or zeros) on first
    // request; a later request with data copies it in and marks it dirty.
    D3D11ConstantBuffer* Get(int32_t nameId, int32_t size, const void* data);
    // Null when there is no record of the key.
    D3D11ConstantBuffer* Find(int32_t key) const;
    void LinkEyeVariants(int32_t leftNameId, int32_t rightNameId, int32_t mainNameId, int32_t size);
    // Uploads the dirty buffers of the list (the eye's variants for eye 0 or
    // 1, the records themselves for 2) and binds them to the stages that use
    // them, skipping bindings the stage already holds.
    void UploadAndBind(ID3D11DeviceContext* context, const std::vector<D3D11ConstantBuffer*>& list, int eye,
                       bool eyeSwitchOnly);
    // No record is bound to a stage until its next program says so.
    void ClearStageSlots(int stage)
    {
        for (D3D11ConstantBuffer* record : m_Buffers)
        {
            record->bindSlot[stage] = -1;
            record->stageMask &= ~(1 << stage);
        }
    }
    // Forgets what each stage holds, so every binding is made again.
    void InvalidateBindings();
    void ReleaseAll();
    size_t GetCount() const { return m_Buffers.size(); }

private:
    ID3D11Device* m_Device;
    std::vector<int32_t> m_Keys;
    std::vector<D3D11ConstantBuffer*> m_Buffers;
    ID3D11Buffer* m_LastBound[6][16] = {};
};

// Writes one program value list of a packed stream into a record's CPU copy
// (null: the values are read and dropped) and answers the stream after the
// list's end marker. Each entry is a header (parameter index in the low 16
// bits, element count n in the high 16) and its values: n matrices, n
// floats placed 16 bytes apart, or n vectors. Only changed values are
// written and mark the record dirty; a write that would pass the record's
// size is skipped and logged once.
const uint8_t* WriteD3D11ConstantValues(const uint8_t* stream, const ValueParameterList& list,
                                        D3D11ConstantBuffer* record);
