/*
 * Turns the names and indices of a serialized variant into the parameter lists used at run time.
 * FillGpuProgramParameters drives the work: vertex inputs, loose values, constant buffers with
 * their values, then textures, random write targets and buffers, with Finalize last. Names become
 * property ids, and the names set is passed along to each call that adds a parameter. Stored array
 * sizes are checked on the way, and too many textures or random write targets make the variant
 * fail.
 */
#include "Runtime/Rendering/Shaders/ShaderProgramParameters.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
const char* ShaderNameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "<unknown shader>";
}

int32_t PropertyId(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

// The size check runs first, so a SorviDrawCallInfo buffer of the expected size never becomes
// per-instance; it gets that kind only when its size differs. The strncmp compares 15 characters,
// the whole prefix, so any name that starts with SorviInstancing matches.
int32_t KindOfConstantBuffer(const ConstantBufferParameters& cb, const String& name, const Shader* shader)
{
    if (CheckStereoConstantBufferSize(cb, shader, cb.size))
    {
        GfxDevice* device = GetGfxDevice();
        const GraphicsApiKind api = device != nullptr ? device->GetRenderer() : kGfxApiNone;
        return api == kGfxApiD3D11 || api == 13 ? kConstantBufferDeviceFilled : kConstantBufferOrdinary;
    }
    if (cb.nameId == PropertyId("SorviDrawCallInfo") || strncmp(name.CStr(), "SorviInstancing", 15) == 0)
        return kConstantBufferPerInstance;
    return kConstantBufferOrdinary;
}

// Targets 12 to 27 are stored as 0 to 15, so target 14 becomes 2. A pair outside either range is
// skipped, which also keeps the source from indexing past the table.
void BindVertexInputs(const ParserBindChannels& bindings, VariantChannels& channels)
{
    for (const ShaderBindChannel& pair : bindings.m_Channels)
        if (pair.source >= 0 && pair.source < kVertexChannelTableSize && pair.target >= 12 && pair.target <= 27)
            channels.table[pair.source] = pair.target - 12;
    // An empty source map becomes 1, so the mask is never zero.
    channels.mask = bindings.m_SourceMap != 0 ? uint32_t(bindings.m_SourceMap) : 1u;
}

// A count equal to the limit passes. A negative limit is treated as 0, because cast to size_t it
// would become huge and let every count through.
bool WithinLimit(size_t count, int limit, const char* what, const Shader* shader)
{
    if (count <= size_t(limit < 0 ? 0 : limit))
        return true;
    LogMessageOnce(FormatString("Shader '%s' uses %d %s, more than the %d supported by the current graphics device.",
                                ShaderNameOf(shader), int(count), what, limit),
                   kLogModeWarningEntry, shader);
    return false;
}
// The most elements a stored parameter array may have: a constant buffer's
// 64 KiB of vectors. Larger sizes (or negative ones) would overflow the
// parameter list's byte sums.
constexpr int32_t kMaximumParameterArraySize = 4096;

// 4096 vectors of 16 bytes make the 64 KiB. A stored size of 4097 or -1 is logged and comes back
// as 0, which stands for a single value, so the parameter is kept.
int32_t HeldArraySize(const String& name, int32_t size)
{
    if (size >= 0 && size <= kMaximumParameterArraySize)
        return size;
    LogMessageOnce(FormatString("Shader parameter '%s' has the stored array size %d, outside 0 to %d; it is read as "
                                "one value.",
                                name.CStr(), size, kMaximumParameterArraySize),
                   kLogModeWarningEntry, nullptr);
    return 0;
}
} // namespace

// cbIndex is the position in parameters.constantBuffers, or -1 for values outside any buffer.
void AddSerializedValueParams(const TransferVector<VectorParameter>& vectors,
                              const TransferVector<MatrixParameter>& matrices, GpuProgramParameters& parameters,
                              int32_t cbIndex, PropertyNameSet* names)
{
    for (const VectorParameter& v : vectors)
        parameters.AddVectorParam(v.m_Name.CStr(), v.m_Index, HeldArraySize(v.m_Name, v.m_ArraySize), v.m_Type, v.m_Dim,
                                  cbIndex, names);
    for (const MatrixParameter& m : matrices)
        parameters.AddMatrixParam(m.m_Name.CStr(), m.m_Index, HeldArraySize(m.m_Name, m.m_ArraySize), m.m_Type,
                                  m.m_RowCount, cbIndex, names);
}

// False has two meanings: the buffer is not one of the known ones, or its size is wrong. Only the
// second logs a warning.
bool CheckStereoConstantBufferSize(const ConstantBufferParameters& buffer, const Shader* shader, int32_t size)
{
    static const struct
    {
        const char* name;
        int32_t expected;
    } kKnown[] = {{"SorviStereoGlobals", kStereoGlobalsSize},
                  {"SorviStereoEyeIndex", kStereoEyeIndexSize},
                  {"SorviDrawCallInfo", kDrawCallInfoSize}};
    for (const auto& known : kKnown)
    {
        if (buffer.nameId != PropertyId(known.name))
            continue;
        if (size == known.expected)
            return true;
        WarningStringObject(FormatString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. "
                                         "Stereo rendering may not work.",
                                         known.name, known.expected, size, ShaderNameOf(shader)),
                            shader);
        return false;
    }
    return false;
}

// On false the lists stay partly filled and Finalize has not run, so the caller must discard them,
// as CreateGpuProgram does by deleting the variant.
bool FillGpuProgramParameters(const SerializedSubProgram& record, const Shader* shader,
                              GpuProgramParameters& parameters, VariantChannels& channels, PropertyNameSet* names)
{
    BindVertexInputs(record.m_Channels, channels);
    AddSerializedValueParams(record.m_VectorParams, record.m_MatrixParams, parameters, -1, names);

    // Sized before the loop, so entry i exists when values are added with i as their cbIndex.
    parameters.constantBuffers.resize(record.m_ConstantBuffers.size());
    for (size_t i = 0; i < record.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& serialized = record.m_ConstantBuffers[i];
        ConstantBufferParameters& cb = parameters.constantBuffers[i];
        cb.nameId = PropertyId(serialized.m_Name.CStr());
        // Rounds up to a multiple of 16: 20 becomes 32 and 16 stays 16. The known buffer sizes are
        // compared with this rounded value.
        cb.size = (serialized.m_Size + 15) & ~15;
        cb.bindIndex = -1;
        // Bindings are matched by name. The last match wins, and a buffer without one keeps -1.
        for (const BufferBinding& binding : record.m_ConstantBufferBindings)
            if (binding.m_Name == serialized.m_Name)
                cb.bindIndex = binding.m_Index;
        cb.kind = KindOfConstantBuffer(cb, serialized.m_Name, shader);
        if (GfxDevice* device = GetGfxDevice())
            device->GetConstantBuffer(cb.nameId, cb.size, nullptr);
        AddSerializedValueParams(serialized.m_VectorParams, serialized.m_MatrixParams, parameters, int32_t(i), names);
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    for (const TextureParameter& t : record.m_TextureParams)
        parameters.AddTextureParam(t.m_Name.CStr(), t.m_Index, t.m_SamplerIndex, t.m_Dim, names);
    // Tested after adding, so the count is what the list really holds.
    if (!WithinLimit(parameters.textures.Size(), caps.maxTexturesPerProgram, "texture parameters", shader))
        return false;
    for (const UAVParameter& u : record.m_UAVParams)
        parameters.AddRandomWriteParam(u.m_Name.CStr(), u.m_Index, u.m_OriginalIndex, names);
    if (!WithinLimit(parameters.randomWrites.Size(), caps.maxRandomWriteTargets, "random write textures", shader))
        return false;
    for (const BufferBinding& b : record.m_BufferParams)
        parameters.AddBufferParam(b.m_Name.CStr(), b.m_Index, -1, -1, names);
    parameters.Finalize();
    return true;
}
