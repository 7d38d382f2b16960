/*
 * Creates GPU programs through makers the back ends install, and builds the description of what
 * each program reads. CreateGpuProgram picks a maker by type number and by the real device's API.
 * The Add functions fill a program's parameter lists and may record names in a PropertyNameSet;
 * Finalize must follow them, as it sorts the lists by kind, and the counts, the packed size and
 * the layout from BuildUniformValueCache depend on that order.
 */
#include "Runtime/GfxDevice/Core/GpuProgram.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/RegistrationJournal.h"
#include "Runtime/Foundation/Threads/Futex.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
GpuProgramMakers s_Makers;

// An id with either of the top two bits set counts as built-in. The unset id -1 has both set,
// which is why InsertName tests for it separately.
constexpr uint32_t kBuiltinValueFlags = 0xC0000000u;

void InsertName(PropertyNameSet* names, int32_t nameId)
{
    // Built-in vectors and matrices are the device's, not the shader's; the
    // unset id counts as not built-in.
    if (names != nullptr && (nameId == -1 || (static_cast<uint32_t>(nameId) & kBuiltinValueFlags) == 0))
        names->Insert(nameId);
}

bool IsOpenGLApi(GraphicsApiKind api)
{
    return api == kGfxApiOpenGLES2 || api == kGfxApiOpenGLES3 || api == kGfxApiOpenGLCore;
}

} // namespace

bool OpenGLSupportsProgramType(int32_t type)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The program types the OpenGL device accepts (at most ten).
    const int count = std::min(caps.gl.programKindCount, 10);
    for (int i = 0; i < count; ++i)
        if (caps.gl.programKinds[i] == type)
            return true;
    return false;
}

namespace
{

GpuProgram* MakeStage(GpuProgram* (*const* makers)(int32_t, const char*), int stage, int32_t type, const char* source)
{
    return makers[stage] != nullptr ? makers[stage](type, source) : nullptr;
}

// A stage's program through the maker that reads the blob's size when one is
// installed, else through the stage's own maker.
GpuProgram* MakeD3D11Stage(int stage, int32_t type, const char* source, size_t size)
{
    if (s_Makers.d3d11Sized != nullptr)
        return s_Makers.d3d11Sized(type, source, size);
    return MakeStage(s_Makers.d3d11, stage, type, source);
}

// The caller passes types 13 to 22. Types 13 and 14 need a feature level below 3 and types 15 to
// 18 a level of 3 or more, while the Xbox API takes both groups; 19 and up have no level check,
// and the default case is type 22.
GpuProgram* CreateD3D11Program(GraphicsApiKind api, int32_t type, const char* source, size_t size)
{
    const bool d3d11 = api == kGfxApiD3D11;
    const bool xbox = api == kGfxApiXboxOne;
    if (!d3d11 && !xbox)
        return nullptr;
    const bool low = GetGraphicsCaps().d3d11FeatureLevel < 3;
    switch (type)
    {
    case 13:
    case 14:
        if (!xbox && !low)
            return nullptr;
        return MakeD3D11Stage(type == 13 ? kShaderStageVertex : kShaderStageFragment, type, source, size);
    case 15:
    case 16:
    case 17:
    case 18:
        if (!xbox && low)
            return nullptr;
        return MakeD3D11Stage(type <= 16 ? kShaderStageVertex : kShaderStageFragment, type, source, size);
    case 19:
    case 20:
        return MakeD3D11Stage(kShaderStageGeometry, type, source, size);
    case 21:
        return MakeD3D11Stage(kShaderStageHull, type, source, size);
    default:
        return MakeD3D11Stage(kShaderStageDomain, type, source, size);
    }
}

// The key Finalize sorts by: rows, columns, then the matrix bit.
uint32_t SortKey(const ValueParameter& p)
{
    // A 1x1 float gives 0x10100, a 1x4 vector 0x10400 and a 4x4 matrix 0x40401, so they sort in
    // that order.
    return (uint32_t(p.rowCount) << 16) | (uint32_t(p.colCount) << 8) | (p.flags & 1u);
}

// Sorts the list, then measures the run of one-column values, the run without the matrix bit and
// the rest. The sort is stable, so parameters of the same shape keep the order they were added in.
void SortAndCount(ValueParameterList& list)
{
    std::stable_sort(list.values.begin(), list.values.end(),
                     [](const ValueParameter& a, const ValueParameter& b) { return SortKey(a) < SortKey(b); });
    int32_t floats = 0;
    int32_t vectors = 0;
    const int32_t size = static_cast<int32_t>(list.values.Size());
    while (floats < size && list.values[floats].colCount == 1)
        ++floats;
    while (floats + vectors < size && (list.values[floats + vectors].flags & 1) == 0)
        ++vectors;
    list.floatCount = floats;
    list.vectorCount = vectors;
    list.matrixCount = size - floats - vectors;
}
} // namespace

void SetGpuProgramMakers(const GpuProgramMakers& makers)
{
    // Unregistering the areas puts back the makers a registration replaced.
    if (IsRecordingRegistration())
        RecordRegistrationUndo([previous = s_Makers] { s_Makers = previous; });
    // Must come after the undo step above has copied the old makers.
    s_Makers = makers;
}

const GpuProgramMakers& GetGpuProgramMakers()
{
    return s_Makers;
}

SORVI_DEFINE_SEAM(ShaderPropertyNameSeam, ShaderPropertyNameInterface, NullShaderPropertyNameInterface, GfxDevice,
                  kRequired)

int32_t ResolveShaderPropertyName(const char* name)
{
    return name != nullptr ? ShaderPropertyNameSeam()->Resolve(name) : -1;
}

// Each range of type numbers belongs to one API family, and a type that does not fit the running
// API gives null without a message. With no real device the API is kGfxApiNone, which none of the
// branches accept.
GpuProgram* CreateGpuProgram(int32_t type, const char* source, GpuProgramHolder* holder)
{
    GfxDevice* real = GetRealGfxDevice();
    const GraphicsApiKind api = real != nullptr ? real->GetRenderer() : kGfxApiNone;
    if (type == 1 || type == 23 || type == 24)
        return nullptr;
    if (type >= 2 && type <= 8)
    {
        if (!IsOpenGLApi(api) || !OpenGLSupportsProgramType(type) || s_Makers.openGL == nullptr)
            return nullptr;
        return s_Makers.openGL(type, source, holder);
    }
    if (type >= 9 && type <= 12)
    {
        if (api != kGfxApiD3D9)
            return nullptr;
        // Types 9 and 10 are vertex programs, 11 and 12 fragment programs.
        return MakeStage(s_Makers.d3d9, type <= 10 ? kShaderStageVertex : kShaderStageFragment, type, source);
    }
    if (type >= 13 && type <= 22)
    {
        // Direct3D 12 shares these type numbers with Direct3D 11, so the API decides between them.
        // Without a holder the maker gets a size of 0.
        if (api == kGfxApiD3D12)
            return s_Makers.d3d12 != nullptr ? s_Makers.d3d12(type, source, holder != nullptr ? holder->sourceSize : 0)
                                             : nullptr;
        return CreateD3D11Program(api, type, source, holder != nullptr ? holder->sourceSize : 0);
    }
    if (type == kGpuProgramVulkan)
    {
        if (api != kGfxApiVulkan || s_Makers.vulkan == nullptr)
            return nullptr;
        return s_Makers.vulkan(source, holder);
    }
    // Reached by numbers outside all the ranges above, such as 0 or 26.
    LogMessage("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
               "asset from an old Sorvi version.",
               0, nullptr, __LINE__, kLogModeWarningEntry);
    return nullptr;
}

void CreateGpuProgramParameters(GpuProgramHolder* holder)
{
    // A failed allocation leaves createdParameters null instead of throwing, so callers have to
    // test it.
    if (holder != nullptr)
        holder->createdParameters = new (std::nothrow) GpuProgramParameters();
}

void PropertyNameSet::Insert(int32_t nameId)
{
    // Zero means the lock is free; the exchange succeeds from zero alone, so a nonzero value makes
    // other threads spin.
    int32_t expected = 0;
    while (!m_Lock.compare_exchange_weak(expected, -15, std::memory_order_acquire))
    {
        // A failed exchange writes the value it saw into expected. Without this reset the next try
        // would expect the held value and could take a lock that another thread owns.
        expected = 0;
        CpuPause();
    }
    // The position is kept as an index because PushBack may move the storage. Inserting 5 into {3,
    // 7, 9} gives index 1; the push makes {3, 7, 9, 5} and the rotation {3, 5, 7, 9}. A duplicate
    // is not pushed, and a failed push skips the rotation, so the set stays sorted.
    const size_t at = static_cast<size_t>(std::lower_bound(m_Names.begin(), m_Names.end(), nameId) - m_Names.begin());
    if ((at == m_Names.Size() || m_Names[at] != nameId) && m_Names.PushBack(nameId) != nullptr)
        std::rotate(m_Names.begin() + at, m_Names.end() - 1, m_Names.end());
    // The release store pairs with the acquire above, so the next holder sees the finished array.
    m_Lock.store(0, std::memory_order_release);
}

bool PropertyNameSet::Contains(int32_t nameId) const
{
    // The search takes no lock and relies on the sorted order, so no Insert may run at the same
    // time.
    return std::binary_search(m_Names.begin(), m_Names.end(), nameId);
}

GpuProgramParameters::GpuProgramParameters()
{
    builtinMatrices.Clear();
}

// The constant buffer must already be in constantBuffers before parameters are added to it;
// otherwise an error is logged and the caller drops the parameter. The returned pointer goes stale
// when that vector grows.
ValueParameterList* GpuProgramParameters::SelectList(int32_t cbIndex)
{
    if (cbIndex < 0)
        return &globals;
    if (static_cast<size_t>(cbIndex) >= constantBuffers.size())
    {
        ErrorString("GpuProgramParameters: constant buffer index out of range");
        return nullptr;
    }
    return &constantBuffers[cbIndex];
}

void GpuProgramParameters::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t colCount, int32_t cbIndex, PropertyNameSet* names)
{
    ValueParameterList* list = SelectList(cbIndex);
    if (list == nullptr)
        return;
    const int32_t nameId = ResolveShaderPropertyName(name);
    // A vector is stored as one row with no matrix flag; with a colCount of 1 SortAndCount counts
    // it as a float.
    list->values.PushBack(ValueParameter{nameId, index, arraySize, type, 1, static_cast<uint8_t>(colCount), 0});
    InsertName(names, nameId);
}

void GpuProgramParameters::AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                         int32_t rowCount, int32_t colCount, int32_t cbIndex, uint8_t flags,
                                         PropertyNameSet* names)
{
    ValueParameterList* list = SelectList(cbIndex);
    if (list == nullptr)
        return;
    int32_t matrix = -1;
    // A per-draw matrix also has its placement recorded in builtinMatrices, so the device can find
    // it without a search by name.
    if (name != nullptr && FindBuiltinPerDrawMatrix(name, &matrix) && matrix >= 0 && matrix < kPerDrawMatrixCount)
    {
        BuiltinMatrixBinding& current = builtinMatrices.current[matrix];
        // An index of -1 means no placement yet. A second one, for example in another constant
        // buffer, moves the first to the earlier slots.
        if (current.index != -1)
        {
            // Keep the previous placement in the first free earlier slot; with
            // none free it is dropped.
            for (EarlierMatrixBinding& earlier : builtinMatrices.earlier[matrix])
                if (earlier.index == -1)
                {
                    earlier = EarlierMatrixBinding{current.index, current.cbInfo};
                    break;
                }
        }
        current.index = index;
        current.rowCount = static_cast<uint16_t>(rowCount);
        current.colCount = static_cast<uint16_t>(colCount);
        if (cbIndex >= 0)
        {
            // SelectList has already checked the index. A buffer of 256 bytes with name id 5 gives
            // 0x01000005.
            const ConstantBufferParameters& cb = constantBuffers[cbIndex];
            current.cbInfo = static_cast<int32_t>((static_cast<uint32_t>(cb.size) << 16) | uint32_t(cb.nameId));
        }
        // Flags of 3 store 1 here; flags of 1, as AddMatrixParam passes, store 0.
        current.flag = static_cast<uint8_t>((flags >> 1) & 1);
        // These two matrices live in the bindings alone: they enter neither the value list nor the
        // name set and take no room in the packed size. The other four go on to the list as well.
        if (matrix == kPerDrawObjectToWorld || matrix == kPerDrawWorldToObject)
            return;
    }
    const int32_t nameId = ResolveShaderPropertyName(name);
    list->values.PushBack(ValueParameter{nameId, index, arraySize, type, static_cast<uint8_t>(rowCount),
                                         static_cast<uint8_t>(colCount), flags});
    InsertName(names, nameId);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rowCount, int32_t cbIndex, PropertyNameSet* names)
{
    // Matrices have four columns here, and flag bit 0 marks them for sorting and counting.
    AddValueParam(name, index, arraySize, type, rowCount, 4, cbIndex, 1, names);
}

// Textures, random writes and buffers have no constant buffer index, and Finalize leaves them in
// the order they were added.
void GpuProgramParameters::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension,
                                           PropertyNameSet* names)
{
    const int32_t nameId = ResolveShaderPropertyName(name);
    textures.PushBack(TextureParameterInfo{nameId, index, samplerIndex, dimension});
    InsertName(names, nameId);
}

void GpuProgramParameters::AddRandomWriteParam(const char* name, int32_t index, int32_t originalIndex,
                                               PropertyNameSet* names)
{
    const int32_t nameId = ResolveShaderPropertyName(name);
    randomWrites.PushBack(RandomWriteParameter{nameId, index, originalIndex});
    InsertName(names, nameId);
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t index, int32_t third, int32_t fourth,
                                          PropertyNameSet* names)
{
    const int32_t nameId = ResolveShaderPropertyName(name);
    buffers.PushBack(BufferParameter{nameId, index, {third, fourth}});
    InsertName(names, nameId);
}

// Needs the counts from SortAndCount, since an element's place in the list decides its size. A
// float, a vector and an array of two matrices take 4 + (4 + 4) + (16 + 4) + (128 + 4) = 164
// bytes; an empty list still takes 4. A matrix counts 64 bytes per element whatever its rows.
int32_t ComputeValueListSize(const ValueParameterList& list)
{
    int32_t size = 4;
    const int32_t count = static_cast<int32_t>(list.values.Size());
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t n = list.values[i].arraySize != 0 ? list.values[i].arraySize : 1;
        const int32_t element = i < list.floatCount ? 4 : (i < list.floatCount + list.vectorCount ? 16 : 64);
        size += element * n + 4;
    }
    return size;
}

int32_t GpuProgramParameters::Finalize()
{
    // Sorting comes before sizing for each list, because ComputeValueListSize reads the fresh
    // counts. Parameters added after this call are missing from the counts and the size until it
    // runs again.
    SortAndCount(globals);
    floatCount = globals.floatCount;
    vectorCount = globals.vectorCount;
    matrixCount = globals.matrixCount;
    int32_t size = ComputeValueListSize(globals);
    for (ConstantBufferParameters& cb : constantBuffers)
    {
        SortAndCount(cb);
        size += ComputeValueListSize(cb);
    }
    // Two textures and one buffer add 20 + 24 + 8 = 52 bytes; random writes add nothing.
    size += 20 * static_cast<int32_t>(buffers.Size()) + 12 * static_cast<int32_t>(textures.Size()) + 8;
    valueBufferSize = size;
    return size;
}

// Offsets follow the current order of the lists, so the cache must be built after Finalize has
// sorted them, and a parameter is found by its running position across the global list and then
// the constant buffers.
void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParameters& parameters)
{
    size_t count = parameters.globals.values.Size();
    for (const ConstantBufferParameters& cb : parameters.constantBuffers)
        count += cb.values.Size();
    cache.offsets.Resize(count);
    size_t next = 0;
    uint32_t words = 0;
    auto lay = [&](const ValueParameterList& list)
    {
        for (const ValueParameter& p : list.values)
        {
            cache.offsets[next++] = static_cast<int32_t>(words);
            // Sizes here are in words and use the real shape. A float, a 1x4 vector and an array
            // of two 4x4 matrices start at 0, 1 and 5 and end at 37. An array size below 1 counts
            // as 1.
            words += uint32_t(p.rowCount) * uint32_t(p.colCount) * uint32_t(p.arraySize < 1 ? 1 : p.arraySize);
        }
    };
    lay(parameters.globals);
    for (const ConstantBufferParameters& cb : parameters.constantBuffers)
        lay(cb);
    // Read as a float, the fill value compares equal to nothing, itself included.
    cache.values.Resize(words, 0x7FC00000u);
}
