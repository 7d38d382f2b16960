/*
 * Keeps constant buffer contents in CPU copies and moves the dirty ones to the GPU. Values arrive
 * as a packed stream, are decoded entry by entry, checked against the record's size and stored;
 * UploadAndBind later copies the dirty records whole and binds them to their slots. Records live
 * in the set from their first request until ReleaseAll, so pointers handed out stay valid in
 * between. Stage slots must be filled in before the upload, since a record without a stage is
 * passed over.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11ConstantBuffers.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Copies bytes into the CPU copy when they differ, marking the record dirty.
void Store(D3D11ConstantBuffer& record, size_t offset, const void* bytes, size_t count)
{
    uint8_t* at = record.data.data() + offset;
    // Equal bytes leave the dirty flag alone, so setting the same value again costs no upload.
    if (memcmp(at, bytes, count) == 0)
        return;
    memcpy(at, bytes, count);
    record.dirty = true;
}

bool Fits(D3D11ConstantBuffer& record, uint64_t offset, uint64_t bytes)
{
    // The sum is taken in 64 bits, so a large index or count cannot wrap round and pass. Ending
    // exactly at the size fits: offset 48 with 16 bytes fills a record of 64.
    if (offset + bytes <= static_cast<uint64_t>(record.size))
        return true;
    if (!record.warnedPastEnd)
    {
        char text[128];
        snprintf(text, sizeof(text), "d3d11: shader parameter write past the end of constant buffer %d (%d bytes)",
                 record.nameId, record.size);
        ErrorString(text);
        record.warnedPastEnd = true;
    }
    return false;
}

// A float value as an integer parameter reads it.
uint32_t AsInteger(const uint8_t* value)
{
    float f;
    memcpy(&f, value, 4);
    // The conversion cuts towards zero: 3.7 becomes 3 and -2.9 becomes -2.
    const int32_t i = static_cast<int32_t>(f);
    uint32_t bits;
    memcpy(&bits, &i, 4);
    return bits;
}

void WriteEntry(D3D11ConstantBuffer& record, const ValueParameter& p, uint32_t n, const uint8_t* values)
{
    const uint64_t offset = static_cast<uint32_t>(p.index);
    const bool integer = p.type != 0;
    if ((p.flags & 1) != 0)
    {
        if (Fits(record, offset, uint64_t(n) * 64))
            Store(record, offset, values, size_t(n) * 64);
        return;
    }
    // Scalars lie 4 bytes apart in the stream but 16 apart in the buffer, and the last needs just
    // its own 4 bytes. Three floats at offset 32 go to 32, 48 and 64, so the record must hold 32 +
    // 2 * 16 + 4 = 68 bytes. The caller rules out n = 0, for which n - 1 would wrap.
    if (p.colCount == 1)
    {
        if (!Fits(record, offset, uint64_t(n - 1) * 16 + 4))
            return;
        for (uint32_t e = 0; e < n; ++e)
        {
            const uint32_t word = integer ? AsInteger(values + e * 4) : 0;
            Store(record, offset + e * 16, integer ? reinterpret_cast<const uint8_t*>(&word) : values + e * 4, 4);
        }
        return;
    }
    // A vector takes 16 bytes in the stream whatever its width, but just its used columns are
    // written, so a value packed behind a float3 survives.
    const uint32_t columns = p.colCount < 4 ? p.colCount : 4;
    if (!Fits(record, offset, uint64_t(n - 1) * 16 + columns * 4))
        return;
    for (uint32_t e = 0; e < n; ++e)
    {
        uint32_t words[4];
        memcpy(words, values + e * 16, 16);
        if (integer)
            for (uint32_t c = 0; c < columns; ++c)
                words[c] = AsInteger(values + e * 16 + c * 4);
        Store(record, offset + e * 16, words, columns * 4);
    }
}
} // namespace

const uint8_t* WriteD3D11ConstantValues(const uint8_t* stream, const ValueParameterList& list,
                                        D3D11ConstantBuffer* record)
{
    for (;;)
    {
        uint32_t header;
        memcpy(&header, stream, 4);
        stream += 4;
        if ((header & 0xFFFFu) == 0xFFFFu)
            return stream;
        const uint32_t index = header & 0xFFFFu;
        const uint32_t n = header >> 16;
        const ValueParameter* p = index < list.values.Size() ? &list.values[index] : nullptr;
        // The element size must agree with what WriteEntry reads, because it also carries the
        // stream to the next header. An index outside the list is stepped over as 16-byte
        // elements: header 0x00020003 on a list of three parameters skips 32 bytes.
        const size_t element = p == nullptr ? 16 : (p->flags & 1) != 0 ? 64 : p->colCount == 1 ? 4 : 16;
        const uint8_t* values = stream;
        stream += element * n;
        if (p != nullptr && n != 0 && record != nullptr)
            WriteEntry(*record, *p, n, values);
    }
}

D3D11ConstantBuffer* D3D11ConstantBufferSet::Find(int32_t key) const
{
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
            return m_Buffers[i];
    return nullptr;
}

D3D11ConstantBuffer* D3D11ConstantBufferSet::Get(int32_t nameId, int32_t size, const void* data)
{
    const int32_t key = D3D11ConstantBufferKey(nameId, size);
    D3D11ConstantBuffer* record = Find(key);
    if (record != nullptr)
    {
        if (data != nullptr)
        {
            memcpy(record->data.data(), data, static_cast<size_t>(size));
            record->dirty = true;
        }
        return record;
    }
    record = new D3D11ConstantBuffer;
    record->size = size;
    record->nameId = nameId;
    record->data.assign(static_cast<size_t>(size), 0);
    if (data != nullptr)
        memcpy(record->data.data(), data, static_cast<size_t>(size));
    const D3D11_BUFFER_DESC desc = {
        static_cast<UINT>(size), D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    // A failed creation still gives a record, with a null buffer: its CPU copy takes writes as
    // usual and the upload leaves out the mapping.
    if (m_Device == nullptr || size <= 0 || FAILED(m_Device->CreateBuffer(&desc, nullptr, &record->buffer)))
        record->buffer = nullptr;
    if (record->buffer != nullptr)
    {
        char name[64];
        const int length = snprintf(name, sizeof(name), "ConstantBuffer-%d-%d", nameId, size);
        record->buffer->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(length), name);
    }
    m_Keys.push_back(key);
    m_Buffers.push_back(record);
    return record;
}

void D3D11ConstantBufferSet::LinkEyeVariants(int32_t leftNameId, int32_t rightNameId, int32_t mainNameId, int32_t size)
{
    D3D11ConstantBuffer* main = Find(D3D11ConstantBufferKey(mainNameId, size));
    if (main == nullptr)
        return;
    // A variant that has no record yet is linked as null, and UploadAndBind then uses the main
    // record for that eye.
    main->eyeVariant[0] = Find(D3D11ConstantBufferKey(leftNameId, size));
    main->eyeVariant[1] = Find(D3D11ConstantBufferKey(rightNameId, size));
}

void D3D11ConstantBufferSet::UploadAndBind(ID3D11DeviceContext* context, const std::vector<D3D11ConstantBuffer*>& list,
                                           int eye, bool eyeSwitchOnly)
{
    for (D3D11ConstantBuffer* r : list)
    {
        if (r == nullptr)
            continue;
        D3D11ConstantBuffer* s = r;
        if (eye != 2)
        {
            // Equal variants, two nulls included, mean the record does not depend on the eye, so a
            // mere eye switch can skip it.
            if (eyeSwitchOnly && r->eyeVariant[0] == r->eyeVariant[1])
                continue;
            if (eye >= 0 && eye <= 1 && r->eyeVariant[eye] != nullptr)
                s = r->eyeVariant[eye];
        }
        // Stages and slots come from the main record even when a variant supplies the buffer, as
        // the variant stands in its place.
        if (r->stageMask == 0)
            continue;
        if (s->dirty)
        {
            D3D11_MAPPED_SUBRESOURCE mapped = {};
            // Discarding hands back memory with undefined contents, so the whole copy is written
            // and not just the changed bytes.
            if (s->buffer != nullptr && SUCCEEDED(context->Map(s->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
            {
                memcpy(mapped.pData, s->data.data(), static_cast<size_t>(s->size));
                context->Unmap(s->buffer, 0);
            }
            s->dirty = false;
        }
        // The layer binds vertex and pixel constant buffers; the other
        // stages have no shaders there yet.
        for (int stage = 1; stage <= 2; ++stage)
        {
            const int32_t slot = r->bindSlot[stage];
            if (slot < 0 || slot >= 16 || m_LastBound[stage][slot] == s->buffer)
                continue;
            ID3D11Buffer* buffer = s->buffer;
            if (stage == 1)
                context->VSSetConstantBuffers(static_cast<UINT>(slot), 1, &buffer);
            else
                context->PSSetConstantBuffers(static_cast<UINT>(slot), 1, &buffer);
            m_LastBound[stage][slot] = buffer;
        }
    }
}

void D3D11ConstantBufferSet::InvalidateBindings()
{
    memset(m_LastBound, 0, sizeof(m_LastBound));
}

void D3D11ConstantBufferSet::ReleaseAll()
{
    // The remembered pointers go first: a buffer created later could get a released one's address
    // and be taken for already bound.
    InvalidateBindings();
    for (D3D11ConstantBuffer* record : m_Buffers)
    {
        if (record->buffer != nullptr)
            record->buffer->Release();
        delete record;
    }
    m_Buffers.clear();
    m_Keys.clear();
}
