// Compute programs, their constant buffers, compute buffers and dispatches
// of the Direct3D 11 device.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Compute.h"

namespace
{
// These three have the same values as the D3D11 raw, append and counter flags for unordered access
// views, so CreateComputeBuffer passes them on without translating. Changing a number here would
// change the view.
constexpr uint32_t kRawBuffer = 0x1;
constexpr uint32_t kAppendBuffer = 0x2;
constexpr uint32_t kCounterBuffer = 0x4;
constexpr uint32_t kIndirectArguments = 0x100;
// Values of the device's own feature level scale. Buffers need at least the first; compute
// programs, unordered access and the buffer views need the second.
constexpr int32_t kLevel10 = 3;
constexpr int32_t kLevel11 = 5;
constexpr uint32_t kMaxUnorderedViews = 8;
constexpr int32_t kComputeTextureSlots = 32;

// Holds the D3D11 objects behind each compute buffer handle, shared by all functions here. A map
// keeps its entries in place, so a pointer from Find stays valid until that entry is erased, even
// when others are added.
std::map<uintptr_t, ComputeBufferD3D11>& Registry()
{
    static std::map<uintptr_t, ComputeBufferD3D11> buffers;
    return buffers;
}

uintptr_t Key(ComputeBufferHandle handle)
{
    return reinterpret_cast<uintptr_t>(handle.object);
}

// Returns null for a handle that has no record, and for an empty handle, whose key is 0. Callers
// test for null instead of checking the handle themselves.
ComputeBufferD3D11* Find(uintptr_t key)
{
    auto found = Registry().find(key);
    return key != 0 && found != Registry().end() ? &found->second : nullptr;
}

// Names a layer object for debuggers.
void Name(ID3D11DeviceChild* object, const char* format, ...)
{
    if (object == nullptr)
        return;
    char text[96];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(length), text);
}

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Releases the buffer and its views and leaves the record empty, so it also works on a new record
// or on one whose views were never made.
void ReleaseRecord(ComputeBufferD3D11& record)
{
    SafeRelease(record.buffer);
    SafeRelease(record.view);
    SafeRelease(record.unorderedView);
}
} // namespace

// Gives other parts of the device read access to a record. No reference is added, so the pointer
// ends with the buffer's destruction.
const ComputeBufferD3D11* FindD3D11ComputeBuffer(ComputeBufferHandle handle)
{
    return Find(Key(handle));
}

// Creates a shader from bytecode and hands its single reference to the handle, which
// DestroyComputeProgram gives back. Without a device, below the level 11 value or on a creation
// error, the handle is returned as constructed.
ComputeProgramHandle GfxDeviceD3D11::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    ComputeProgramHandle handle;
    ID3D11Device* device = GetD3D11Device();
    ID3D11ComputeShader* shader = nullptr;
    if (device == nullptr || GetGraphicsCaps().d3d11FeatureLevel < kLevel11 ||
        FAILED(device->CreateComputeShader(code, codeSize, nullptr, &shader)))
        return handle;
    Name(shader, "ComputeShader-%d", static_cast<int>(codeSize));
    handle.object = shader;
    return handle;
}

void GfxDeviceD3D11::DestroyComputeProgram(ComputeProgramHandle* program)
{
    if (program == nullptr || program->object == nullptr)
        return;
    static_cast<ID3D11ComputeShader*>(program->object)->Release();
    // Clearing the caller's handle makes a second destroy do nothing.
    program->object = nullptr;
}

// Creates one buffer per entry of sizes. A failure affects only its own entry, which stays null
// and is passed over by UpdateComputeConstantData, while the loop goes on with the others.
void GfxDeviceD3D11::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes,
                                                  ComputeConstantBufferHandle* outBuffers)
{
    ID3D11Device* device = GetD3D11Device();
    for (int32_t i = 0; i < count && sizes != nullptr && outBuffers != nullptr; ++i)
    {
        outBuffers[i].object = nullptr;
        // Dynamic usage with CPU write access is what the discarding Map in
        // UpdateComputeConstantData requires. D3D11 wants the size of a constant buffer in
        // multiples of 16 bytes.
        const D3D11_BUFFER_DESC desc = {
            sizes[i], D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        ID3D11Buffer* buffer = nullptr;
        if (device == nullptr || FAILED(device->CreateBuffer(&desc, nullptr, &buffer)))
            continue;
        Name(buffer, "CSConstantBuffer-%d-%d", static_cast<int>(i), static_cast<int>(sizes[i]));
        outBuffers[i].object = buffer;
    }
}

void GfxDeviceD3D11::DestroyComputeConstantBuffers(int32_t count, ComputeConstantBufferHandle* buffers)
{
    for (int32_t i = 0; i < count && buffers != nullptr; ++i)
        if (buffers[i].object != nullptr)
        {
            static_cast<ID3D11Buffer*>(buffers[i].object)->Release();
            buffers[i].object = nullptr;
        }
}

// Copies the changed buffers' values out of one shared data block and binds each buffer to its
// slot. Bit i of dirtyMask marks buffer i as changed; with a mask of 0x5, buffers 0 and 2 are
// filled and the others are only bound.
void GfxDeviceD3D11::UpdateComputeConstantData(int32_t count, const ComputeConstantBufferHandle* buffers,
                                               uint32_t dirtyMask, int32_t dataSize, const uint8_t* data,
                                               const uint32_t* sizes, const uint32_t* offsets,
                                               const int32_t* bindPoints)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr || buffers == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* buffer = static_cast<ID3D11Buffer*>(buffers[i].object);
        // A negative bind point means that the program doesn't use this buffer.
        if (bindPoints[i] < 0 || buffer == nullptr)
            continue;
        // Values that would come from past the data are not copied.
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr &&
            uint64_t(offsets[i]) + sizes[i] <= uint64_t(dataSize > 0 ? dataSize : 0))
        {
            D3D11_BUFFER_DESC desc = {};
            buffer->GetDesc(&desc);
            D3D11_MAPPED_SUBRESOURCE mapped = {};
            // Discard gives fresh memory, so dispatches already queued keep reading the old values
            // and the CPU doesn't wait for them. The old contents are lost, which is why the whole
            // range is written in one go.
            if (sizes[i] <= desc.ByteWidth && SUCCEEDED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
            {
                memcpy(mapped.pData, data + offsets[i], sizes[i]);
                context->Unmap(buffer, 0);
            }
        }
        // Runs for unchanged buffers as well, since another program may have taken the slot since.
        context->CSSetConstantBuffers(static_cast<UINT>(bindPoints[i]), 1, &buffer);
    }
}

// Creates the buffer and, at level 11, its two views, then files them under the handle. The flags
// choose one of three kinds: indirect arguments, raw bytes or structured elements. A refused
// request leaves an existing record of the handle as it was.
void GfxDeviceD3D11::CreateComputeBuffer(ComputeBufferHandle handle, int32_t count, int32_t stride, uint32_t flags)
{
    const int32_t level = GetGraphicsCaps().d3d11FeatureLevel;
    ID3D11Device* device = GetD3D11Device();
    if (level < kLevel10 || device == nullptr || handle.object == nullptr || count <= 0 || stride <= 0)
        return;
    const bool level11 = level >= kLevel11;
    // Unordered access is asked for only at level 11; below that just the buffer itself is
    // created, without views.
    D3D11_BUFFER_DESC desc = {uint32_t(count) * uint32_t(stride),
                              D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE | (level11 ? uint32_t(D3D11_BIND_UNORDERED_ACCESS) : 0u),
                              0,
                              0,
                              uint32_t(stride)};
    if ((flags & kIndirectArguments) != 0)
    {
        if ((flags & kRawBuffer) != 0)
        {
            LogMessage("Compute Buffer: Invalid combination of ComputeBufferType flags, IndirectArguments & Raw. "
                       "Ignoring Raw",
                       0, __FILE__, __LINE__, kLogModeScriptingWarning);
            // Removed from the local flags, so the view formats below and the flags stored in the
            // record agree that the buffer isn't raw.
            flags &= ~kRawBuffer;
        }
        if (level11)
        {
            desc.MiscFlags = D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS;
            // An indirect dispatch reads three 32-bit group counts, 12 bytes. One element of 4
            // bytes is therefore enlarged to 12, and its views then cover three values.
            desc.ByteWidth = desc.ByteWidth < 12 ? 12 : desc.ByteWidth;
        }
    }
    else if ((flags & kRawBuffer) != 0)
        desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
    else
    {
        // These are D3D11's limits for structured buffers: a stride of 12 passes, while 10 or 4096
        // is refused before anything is created.
        if (stride > 2048 || stride % 4 != 0)
        {
            char text[160];
            snprintf(text, sizeof(text),
                     "Invalid stride %i for Compute Buffer - must be greater than 0, less or equal to 2048 and a "
                     "multiple of 4.",
                     static_cast<int>(stride));
            LogMessage(text, 0, __FILE__, __LINE__, kLogModeError);
            return;
        }
        desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    }
    ComputeBufferD3D11 record;
    record.flags = flags;
    // A failure here isn't the end: the record is still stored, with a null buffer that the other
    // functions test for.
    if (SUCCEEDED(device->CreateBuffer(&desc, nullptr, &record.buffer)))
        Name(record.buffer, "ComputeBuffer-%dx%d", static_cast<int>(count), static_cast<int>(stride));
    const bool raw = (flags & kRawBuffer) != 0;
    // Raw views count 4-byte words: the whole buffer, whatever the stride.
    const UINT elements = raw ? desc.ByteWidth / 4 : UINT(count);
    if (record.buffer != nullptr && level11)
    {
        D3D11_UNORDERED_ACCESS_VIEW_DESC uav = {};
        // Raw views must be typeless 32-bit and structured ones of unknown format, as D3D11
        // demands; indirect arguments are read as plain unsigned integers.
        uav.Format = raw ? DXGI_FORMAT_R32_TYPELESS
                         : ((flags & kIndirectArguments) != 0 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_UNKNOWN);
        uav.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        // Argument buffers count 4-byte values from the possibly enlarged size, not from count.
        uav.Buffer = {0, (flags & kIndirectArguments) != 0 ? desc.ByteWidth / 4 : elements,
                      flags & (kRawBuffer | kAppendBuffer | kCounterBuffer)};
        if (SUCCEEDED(device->CreateUnorderedAccessView(record.buffer, &uav, &record.unorderedView)))
            Name(record.unorderedView, "ComputeBuffer-UAV-%dx%d", static_cast<int>(count), static_cast<int>(stride));
        D3D11_SHADER_RESOURCE_VIEW_DESC srv = {};
        if (raw)
        {
            srv.Format = DXGI_FORMAT_R32_TYPELESS;
            // Only the extended buffer view can carry the raw flag.
            srv.ViewDimension = D3D11_SRV_DIMENSION_BUFFEREX;
            srv.BufferEx = {0, elements, D3D11_BUFFEREX_SRV_FLAG_RAW};
        }
        else
        {
            srv.Format = (flags & kIndirectArguments) != 0 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_UNKNOWN;
            srv.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
            srv.Buffer = {0, (flags & kIndirectArguments) != 0 ? desc.ByteWidth / 4 : elements};
        }
        if (SUCCEEDED(device->CreateShaderResourceView(record.buffer, &srv, &record.view)))
            Name(record.view, "ComputeBuffer-SRV-%dx%d", static_cast<int>(count), static_cast<int>(stride));
    }
    // Indexing adds an empty record for a new handle, or finds the one that an earlier call
    // stored.
    ComputeBufferD3D11& slot = Registry()[Key(handle)];
    // Creating again for the same handle replaces the old buffer, whose references would be lost
    // without this.
    ReleaseRecord(slot);
    // The plain copy moves ownership of the three references to the registry; the local record has
    // to be left unreleased.
    slot = record;
}

// Releases the buffer with its views and forgets the handle, so later calls with it find nothing.
// An unknown or empty handle is ignored.
void GfxDeviceD3D11::DestroyComputeBuffer(ComputeBufferHandle handle)
{
    auto found = Registry().find(Key(handle));
    if (handle.object == nullptr || found == Registry().end())
        return;
    // Nothing keeps reading it: the compute stage's bindings let go.
    if (ID3D11DeviceContext* context = GetD3D11Context())
    {
        ID3D11UnorderedAccessView* none[kMaxUnorderedViews] = {};
        context->CSSetUnorderedAccessViews(0, kMaxUnorderedViews, none, nullptr);
    }
    ReleaseRecord(found->second);
    // The release comes first, as erasing the entry drops only the raw pointers and not the
    // references behind them.
    Registry().erase(found);
}

// Empties the whole registry at once. Handles still held elsewhere then find no record, and calls
// with them do nothing.
void GfxDeviceD3D11::ReleaseComputeBuffers()
{
    for (auto& entry : Registry())
        ReleaseRecord(entry.second);
    Registry().clear();
}

// Overwrites the buffer from its first byte; bytes past size keep their values. D3D11 takes the
// data over during the call, so the caller may free it right after.
void GfxDeviceD3D11::SetComputeBufferData(ComputeBufferHandle handle, const void* data, size_t size)
{
    ComputeBufferD3D11* record = Find(Key(handle));
    ID3D11DeviceContext* context = GetD3D11Context();
    if (record == nullptr || record->buffer == nullptr || data == nullptr || size == 0 || context == nullptr)
        return;
    // For buffers the box counts bytes along x, and the other two axes must span exactly 0 to 1.
    const D3D11_BOX box = {0, 0, 0, static_cast<UINT>(size), 1, 1};
    context->UpdateSubresource(record->buffer, 0, &box, data, 0, 0);
}

// Reads the contents back through a temporary staging buffer, because the CPU can't map the
// default-usage original. The Map waits until the GPU has finished the copy, so this can stall the
// caller.
void GfxDeviceD3D11::GetComputeBufferData(ComputeBufferHandle handle, void* destination, size_t size)
{
    ComputeBufferD3D11* record = Find(Key(handle));
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (record == nullptr || record->buffer == nullptr || destination == nullptr || size == 0 || device == nullptr ||
        context == nullptr)
        return;
    // Starting from the original's description keeps the byte width equal, which CopyResource
    // requires.
    D3D11_BUFFER_DESC desc = {};
    record->buffer->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    // A staging buffer can't be bound to the pipeline, so the bind flags must go.
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Buffer* staging = nullptr;
    if (FAILED(device->CreateBuffer(&desc, nullptr, &staging)))
        return;
    Name(staging, "CSGetData-Staging-%d", static_cast<int>(desc.ByteWidth));
    context->CopyResource(staging, record->buffer);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        // Never more than the buffer holds.
        memcpy(destination, mapped.pData, size < desc.ByteWidth ? size : desc.ByteWidth);
        context->Unmap(staging, 0);
    }
    staging->Release();
}

// Sets the hidden counter of an append or counter buffer.
void GfxDeviceD3D11::SetComputeBufferCounterValue(ComputeBufferHandle handle, uint32_t value)
{
    ComputeBufferD3D11* record = Find(Key(handle));
    ID3D11DeviceContext* context = GetD3D11Context();
    if (record == nullptr || record->unorderedView == nullptr || context == nullptr)
        return;
    // D3D11 has no separate call for this: the counter takes its value as the view is bound. The
    // view stays in compute slot 0 until a later binding or the cleanup after a dispatch replaces
    // it.
    context->CSSetUnorderedAccessViews(0, 1, &record->unorderedView, &value);
}

// Writes the source's hidden counter as one 32-bit value into the destination at offset, which is
// in bytes and must be a multiple of 4. The GPU does the copy, so the count can feed an indirect
// dispatch without a readback.
void GfxDeviceD3D11::CopyComputeBufferCount(ComputeBufferHandle source, ComputeBufferHandle destination,
                                            uint32_t offset)
{
    ComputeBufferD3D11* from = Find(Key(source));
    ComputeBufferD3D11* to = Find(Key(destination));
    ID3D11DeviceContext* context = GetD3D11Context();
    if (from == nullptr || from->unorderedView == nullptr || to == nullptr || to->buffer == nullptr ||
        context == nullptr)
        return;
    // Uses the flags stored at creation, so a buffer asked for as both raw and indirect counts as
    // indirect here.
    if ((to->flags & (kRawBuffer | kIndirectArguments)) == 0)
    {
        LogMessageOnce("Compute Shader: The destination buffer in CopyComputeBufferCount is not of type Raw or "
                       "IndirectArguments. DX11 only supports CopyComputeBufferCount to these types.",
                       kLogModeScriptingError, nullptr);
        return;
    }
    context->CopyStructureCount(to->buffer, offset, from->unorderedView);
}

// The pointer is lent without an added reference and ends with the buffer.
void* GfxDeviceD3D11::GetNativeBufferPointer(ComputeBufferHandle handle)
{
    ComputeBufferD3D11* record = Find(Key(handle));
    return record != nullptr ? record->buffer : nullptr;
}

// Binds the back buffer when the texture is the current first colour or depth target. D3D11
// doesn't let a resource be an output and a compute input at once; without this the compute
// binding would come out as null.
void GfxDeviceD3D11::MoveOffTargets(const D3D11TextureEntry& entry)
{
    if (!m_HasBinding)
        return;
    const auto* color = m_Bound.colorCount > 0 ? static_cast<const RenderSurfaceD3D11*>(m_Bound.color[0]) : nullptr;
    const auto* depth = static_cast<const DepthSurfaceD3D11*>(m_Bound.depth);
    // A surface of the back buffer is passed over, since switching to the back buffer wouldn't
    // free it.
    if ((color != nullptr && color->backBuffer == 0 && color->texture == entry.resource) ||
        (depth != nullptr && depth->backBuffer == 0 && depth->texture == entry.resource))
        BindBackBuffer();
}

// Binds textures, samplers and unordered views for the next dispatch and decides whether that
// dispatch may run. It has to come before DispatchComputeProgram. Entries with an unknown resource
// or a slot out of range are skipped singly, and the rest are still bound.
void GfxDeviceD3D11::SetComputeResources(int32_t textureCount, const DeviceTextureId* textures,
                                         const int32_t* textureBindPoints, const int32_t*, int32_t bufferCount,
                                         const int32_t* bufferBindPoints, int32_t samplerCount,
                                         const int32_t* samplerIDs, const int32_t* samplerBindPoints, const uint64_t*,
                                         int32_t uavCount, const int32_t* uavIDs, const int32_t* uavBindPoints,
                                         const int32_t*, const int32_t* uavFlags, const uint64_t*)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    // Checked before anything is bound, so a refused set leaves the bindings as they were.
    if (uavCount > int32_t(kMaxUnorderedViews))
    {
        char text[192];
        snprintf(text, sizeof(text),
                 "Compute Shader: dispatching a compute shader with %u UAVs, this is more than the %u UAVs supported "
                 "by D3D11.0. Skipping dispatch.",
                 static_cast<unsigned>(uavCount), kMaxUnorderedViews);
        LogMessageOnce(text, kLogModeScriptingWarning, nullptr);
        // Both dispatch functions then return early, until a later call here succeeds.
        m_DispatchAllowed = false;
        return;
    }
    // No graphics stage may read what the dispatch writes.
    for (int32_t stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
        for (int32_t slot = 0; slot < kTextureSlots; ++slot)
        {
            BindStageView(stage, slot, nullptr);
            // The record must match the emptied slot, or the next draw would take its texture for
            // still bound.
            m_BoundTextures[stage][slot] = -1;
        }
    const int32_t level = GetGraphicsCaps().d3d11FeatureLevel;
    for (int32_t i = 0; i < textureCount && textures != nullptr && textureBindPoints != nullptr; ++i)
    {
        D3D11TextureEntry* entry = FindD3D11TextureEntry(textures[i]);
        // One number holds two slots: the texture's in the low 16 bits and the sampler's in the
        // high 16. 0x00030005 means texture slot 5 with sampler slot 3, and 0xFFFF in the high
        // half means no sampler.
        const uint32_t word = uint32_t(textureBindPoints[i]);
        const uint32_t slot = word & 0xFFFF, samplerSlot = word >> 16;
        if (entry == nullptr || slot >= uint32_t(kComputeTextureSlots))
            continue;
        // Has to happen before the view is bound, while the texture may still be a render target.
        MoveOffTargets(*entry);
        context->CSSetShaderResources(slot, 1, &entry->view);
        if (samplerSlot != 0xFFFF && samplerSlot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT)
        {
            ID3D11SamplerState* sampler = GetStateObjects().GetSampler(entry->sampler, level);
            context->CSSetSamplers(samplerSlot, 1, &sampler);
        }
    }
    // Built-in samplers by kind: point or bilinear, clamped or repeated.
    for (int32_t i = 0; i < samplerCount && samplerIDs != nullptr && samplerBindPoints != nullptr; ++i)
    {
        const int32_t kind = samplerIDs[i];
        const uint32_t slot = uint32_t(samplerBindPoints[i]);
        if (kind < 0 || kind > 3 || slot >= D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT)
            continue;
        // Bit 0 chooses the filter and bit 1 the wrapping: kind 1 gives filter 1 with wrap mode 1,
        // bilinear and clamped, and kind 3 gives filter 1 with wrap mode 0, bilinear and repeated.
        D3D11SamplerKey key = {};
        key.filterMode = uint8_t(kind & 1);
        key.wrapMode = uint8_t(kind < 2 ? 1 : 0);
        ID3D11SamplerState* sampler = GetStateObjects().GetSampler(key, level);
        context->CSSetSamplers(slot, 1, &sampler);
    }
    // Read-only buffers come by slot only here: each slot is bound empty.
    for (int32_t i = 0; i < bufferCount && bufferBindPoints != nullptr; ++i)
    {
        ID3D11ShaderResourceView* none = nullptr;
        if (uint32_t(bufferBindPoints[i]) < uint32_t(kComputeTextureSlots))
            context->CSSetShaderResources(uint32_t(bufferBindPoints[i]), 1, &none);
    }
    // As an initial count, this value tells D3D11 to leave a buffer's hidden counter as it is, so
    // binding doesn't undo SetComputeBufferCounterValue or earlier appends.
    const UINT keep = ~0u;
    for (int32_t i = 0; i < uavCount && uavIDs != nullptr && uavBindPoints != nullptr; ++i)
    {
        // The high bit of the slot, or flag bit 0, names a texture's view.
        const bool texture = uavBindPoints[i] < 0 || (uavFlags != nullptr && (uavFlags[i] & 1) != 0);
        // The top bit is only the texture mark: 0x80000002 is a texture for slot 2.
        const uint32_t slot = uint32_t(uavBindPoints[i]) & 0x7FFFFFFF;
        if (slot >= kMaxUnorderedViews || uavIDs[i] == 0)
            continue;
        ID3D11UnorderedAccessView* view = nullptr;
        if (texture)
        {
            D3D11TextureEntry* entry = FindD3D11TextureEntry(DeviceTextureId{uavIDs[i]});
            if (entry == nullptr || entry->unorderedAccessView == nullptr)
                continue;
            MoveOffTargets(*entry);
            view = static_cast<ID3D11UnorderedAccessView*>(entry->unorderedAccessView);
        }
        else
        {
            // For a buffer, the ID is the key under which the registry holds it.
            ComputeBufferD3D11* record = Find(uintptr_t(uint32_t(uavIDs[i])));
            if (record == nullptr)
                continue;
            view = record->unorderedView;
        }
        context->CSSetUnorderedAccessViews(slot, 1, &view, &keep);
    }
    // Set only at the end, and it also lifts a refusal by an earlier call.
    m_DispatchAllowed = true;
}

namespace
{
// What one dispatch bound, the next draw or dispatch may use otherwise.
void UnbindAfterDispatch(ID3D11DeviceContext* context)
{
    // A view left bound for writing would keep its resource from being read by the next draw or
    // dispatch.
    ID3D11UnorderedAccessView* views[kMaxUnorderedViews] = {};
    context->CSSetUnorderedAccessViews(0, kMaxUnorderedViews, views, nullptr);
    ID3D11ShaderResourceView* resources[16] = {};
    context->CSSetShaderResources(0, 16, resources);
}
} // namespace

// Runs the program over the given number of thread groups, with the resources bound by
// SetComputeResources. The views are unbound afterwards, so they have to be bound again before
// each dispatch.
void GfxDeviceD3D11::DispatchComputeProgram(ComputeProgramHandle program, uint32_t threadGroupsX,
                                            uint32_t threadGroupsY, uint32_t threadGroupsZ)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (program.object == nullptr || !m_DispatchAllowed || context == nullptr)
        return;
    context->CSSetShader(static_cast<ID3D11ComputeShader*>(program.object), nullptr, 0);
    context->Dispatch(threadGroupsX, threadGroupsY, threadGroupsZ);
    UnbindAfterDispatch(context);
}

// Like DispatchComputeProgram, but the GPU reads the three group counts from the buffer at
// argsOffset, in bytes and a multiple of 4. The counts may thus come from an earlier dispatch or
// from CopyComputeBufferCount.
void GfxDeviceD3D11::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferHandle argsBuffer,
                                                    uint32_t argsOffset)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    ComputeBufferD3D11* arguments = Find(Key(argsBuffer));
    if (program.object == nullptr || !m_DispatchAllowed || context == nullptr || arguments == nullptr ||
        arguments->buffer == nullptr)
        return;
    context->CSSetShader(static_cast<ID3D11ComputeShader*>(program.object), nullptr, 0);
    // D3D11 accepts only a buffer made for indirect arguments, which CreateComputeBuffer provides
    // when that flag is given at level 11.
    context->DispatchIndirect(arguments->buffer, argsOffset);
    UnbindAfterDispatch(context);
}
