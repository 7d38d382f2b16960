/*
 * Records rendering commands into a flat byte stream for later replay. Each recording method packs
 * its arguments into a payload struct and passes it through Append to AppendRaw, which writes a
 * kind and then the payload into the CommandStream. What does not fit a fixed payload is kept in
 * other ways: property sheets are copied into m_PropertySheets and named by index, array data
 * trails its record, and plug-in callbacks become ids from a process-wide table. Stream and sheet
 * list therefore have to be cleared and copied together. A plug-in callback has to be registered
 * before IssuePluginEvent accepts it. The callback set and the id table have their own mutexes;
 * the stream and the sheet list have no lock.
 */
#include "Runtime/Rendering/Renderers/RenderingCommandBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

namespace
{
// Applies to the start address of the allocation. Offsets inside it are aligned by Write, so a
// 4-byte aligned offset is also a 4-byte aligned address.
constexpr size_t kStreamAlignment = 64;
constexpr size_t kInitialCapacity = 256;

// Rounds up to a multiple of alignment: 13 with alignment 4 gives (13 + 3) / 4 * 4 = 16, while 16
// stays 16. Alignments 0 and 1 return the value unchanged, which also keeps 0 out of the division.
size_t AlignUp(size_t value, size_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// The device buffer id of a compute buffer, 0 when none.
uint32_t BufferIdOf(const ComputeBuffer* buffer)
{
    return buffer != nullptr ? uint32_t(buffer->GetBufferId().m_ID) : 0;
}

// Records name compute buffers by their live ids: a buffer destroyed before
// the record runs is not found.
uint32_t LiveIDOf(const ComputeBuffer* buffer)
{
    return buffer != nullptr ? buffer->GetLiveID() : 0;
}

// Reduces a depth bit count to one of three codes: zero or negative gives 0, 1 to 16 gives 1, and
// anything larger gives 2, so 24 and 32 record the same code.
int DepthFormatFromBits(int bits)
{
    return bits <= 0 ? 0 : (bits <= 16 ? 1 : 2);
}

// The registered plug-in callbacks and the handle table, process-wide.
std::mutex s_PluginMutex;
// Null until the first registration, which creates the set under s_PluginMutex. A plain null
// pointer is set before dynamic initialisation, so registering from another file's static
// constructor does not depend on initialisation order.
std::set<PluginRenderCallback>* s_PluginCallbacks = nullptr;

std::mutex s_HandleMutex;
// The id is the position in this vector plus one, and s_HandleIds maps the pointer back to its id.
// Both are created together and change together under s_HandleMutex. Entries are not removed,
// because erasing one would shift the ids of those behind it.
std::vector<void*>* s_Handles = nullptr;
std::unordered_map<void*, uint32_t>* s_HandleIds = nullptr;
} // namespace

namespace CommandBufferHandleTable
{
// Returns the existing id for a pointer seen before, otherwise appends it. The first distinct
// pointer gets 1, the second 2, and registering the first again gives 1. Search and insertion
// share one lock, so two threads cannot give the same pointer two ids.
uint32_t Register(void* pointer)
{
    if (pointer == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    if (s_Handles == nullptr)
    {
        s_Handles = new std::vector<void*>();
        s_HandleIds = new std::unordered_map<void*, uint32_t>();
    }
    auto found = s_HandleIds->find(pointer);
    if (found != s_HandleIds->end())
        return found->second;
    s_Handles->push_back(pointer);
    // Taken after the push, so the size is already the one-based position and 0 stays free to mean
    // null.
    const uint32_t id = uint32_t(s_Handles->size());
    (*s_HandleIds)[pointer] = id;
    return id;
}

void* Resolve(uint32_t id)
{
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    // Id 0 has to be refused before the subtraction below, which would otherwise wrap to a huge
    // index. Ids beyond the table also yield null.
    if (id == 0 || s_Handles == nullptr || id > s_Handles->size())
        return nullptr;
    return (*s_Handles)[id - 1];
}
} // namespace CommandBufferHandleTable

// Null is ignored, so it does not enter the set and IsPluginRenderCallbackRegistered reports false
// for it. Registering a callback twice keeps one entry, and a single unregister then removes it.
void RegisterPluginRenderCallback(PluginRenderCallback callback)
{
    if (callback == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_PluginMutex);
    if (s_PluginCallbacks == nullptr)
        s_PluginCallbacks = new std::set<PluginRenderCallback>();
    s_PluginCallbacks->insert(callback);
}

void UnregisterPluginRenderCallback(PluginRenderCallback callback)
{
    std::lock_guard<std::mutex> lock(s_PluginMutex);
    if (s_PluginCallbacks != nullptr)
        s_PluginCallbacks->erase(callback);
}

bool IsPluginRenderCallbackRegistered(PluginRenderCallback callback)
{
    std::lock_guard<std::mutex> lock(s_PluginMutex);
    return s_PluginCallbacks != nullptr && s_PluginCallbacks->count(callback) != 0;
}

CommandStream::CommandStream(MemoryLabel label) : m_Label(label)
{
    m_Data = static_cast<uint8_t*>(LabelAlloc(kInitialCapacity, kStreamAlignment, m_Label, 0, __FILE__, __LINE__));
    // A failed allocation leaves capacity 0, so the next Write that needs room goes through Grow
    // and tries to allocate again.
    m_Capacity = m_Data != nullptr ? kInitialCapacity : 0;
}

// The delegated constructor first makes a valid empty stream with the other's label. Only the used
// bytes are copied, not the other's capacity; if Grow fails, the copy stays empty.
CommandStream::CommandStream(const CommandStream& other) : CommandStream(other.m_Label)
{
    if (other.m_Size > 0 && Grow(other.m_Size))
    {
        memcpy(m_Data, other.m_Data, other.m_Size);
        m_Size = other.m_Size;
    }
}

CommandStream::~CommandStream()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, m_Label);
}

// Makes the capacity at least needed bytes. The new block is obtained before the old one is freed,
// so a failure returns false with the recorded bytes still in place. Success may move the data,
// which makes pointers taken earlier from GetData stale.
bool CommandStream::Grow(size_t needed)
{
    if (needed <= m_Capacity)
        return true;
    // Adds the shortfall or the growth step, whichever is larger, so that small records do not
    // reallocate each time. From 256, a need of 300 gives 256 + 8192 = 8448, while a need of 20000
    // gives exactly 20000.
    const size_t step = std::max(needed - m_Capacity, m_GrowthStep);
    const size_t capacity = m_Capacity + step;
    uint8_t* data = static_cast<uint8_t*>(LabelAlloc(capacity, kStreamAlignment, m_Label, 0, __FILE__, __LINE__));
    if (data == nullptr)
        return false;
    if (m_Data != nullptr)
    {
        memcpy(data, m_Data, m_Size);
        LabelFree(m_Data, m_Label);
    }
    m_Data = data;
    m_Capacity = capacity;
    return true;
}

// With size 10, alignment 4 and 8 bytes to write, the data starts at 12 and the size becomes 20.
// The size changes as the last step, so a failed growth leaves the stream as it was.
bool CommandStream::Write(const void* bytes, size_t count, size_t alignment)
{
    const size_t start = AlignUp(m_Size, alignment);
    if (!Grow(start + count))
        return false;
    // Clear resets the size without touching the memory, so the gap may still hold bytes of an
    // earlier recording. Zeroing it makes the padding the same for the same commands.
    if (start > m_Size)
        memset(m_Data + m_Size, 0, start - m_Size);
    if (count > 0)
        memcpy(m_Data + start, bytes, count);
    m_Size = start + count;
    return true;
}

RenderingCommandBuffer::RenderingCommandBuffer(MemoryLabel label)
    : m_Label(label), m_Stream(label), m_PropertySheets(label), m_OwnTemporaries(kMemDynamicArray)
{
}

// The copy starts with its own reference count of 1. Sheets are duplicated in order, so the
// indices inside the copied stream name the matching sheets here.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : m_Label(other.m_Label), m_Stream(other.m_Stream), m_DrawCount(other.m_DrawCount), m_PropertySheets(other.m_Label),
      m_OwnTemporaries(other.m_OwnTemporaries), m_ActiveTempRTs(nullptr), m_Name(other.m_Name)
{
    // Sheets are copied so that each buffer owns its own.
    for (const PropertyValueSheet* sheet : other.m_PropertySheets)
        m_PropertySheets.PushBack(new PropertyValueSheet(kMemShader, *sheet));
    // The source may be pointing at its own temporaries list. The copy has to point at its own
    // member instead, or it would use a list that belongs to the source. Any other list is not
    // taken over and the pointer stays null.
    if (other.m_ActiveTempRTs == &other.m_OwnTemporaries)
        m_ActiveTempRTs = &m_OwnTemporaries;
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseSheets();
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes writes done by other threads before their Release visible to the
    // thread that deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RenderingCommandBuffer::ReleaseSheets()
{
    for (PropertyValueSheet* sheet : m_PropertySheets)
        delete sheet;
    m_PropertySheets.ClearDealloc();
}

// Records name sheets by index, so the two are dropped together; a record kept here would refer to
// a deleted sheet. The stream keeps its capacity for the next recording, and the name and
// reference count are untouched.
void RenderingCommandBuffer::Clear()
{
    m_Stream.Clear();
    m_DrawCount = 0;
    ReleaseSheets();
}

// Accepts the -1 that CaptureSheet returns for a command without properties and gives null for it,
// as for any index out of range. The sheet remains owned by this buffer and lasts until Clear or
// destruction.
const PropertyValueSheet* RenderingCommandBuffer::GetPropertySheet(int index) const
{
    return index >= 0 && size_t(index) < m_PropertySheets.Size() ? m_PropertySheets[size_t(index)] : nullptr;
}

// Kind and payload are both aligned to 4, so whatever length the previous record's trailing data
// had, the next kind starts on a 4-byte boundary. A reader has to apply the same rounding to step
// from record to record.
void RenderingCommandBuffer::AppendRaw(uint32_t kind, const void* payload, size_t size)
{
    m_Stream.Write(&kind, sizeof(kind), 4);
    m_Stream.Write(payload, size, 4);
}

// Copies the sheet and returns its index, or -1 for null. Callers evaluate this while building the
// payload, so the sheet is in the list before the record naming it is written.
int32_t RenderingCommandBuffer::CaptureSheet(const PropertyValueSheet* properties)
{
    if (properties == nullptr)
        return -1;
    m_PropertySheets.PushBack(new PropertyValueSheet(kMemShader, *properties));
    return int32_t(m_PropertySheets.Size() - 1);
}

// The submesh and pass are narrowed to 16 bits in the record, so they must lie within -32768 to
// 32767; -1 is kept as -1.
void RenderingCommandBuffer::DrawMesh(int32_t mesh, const Matrix4x4f& matrix, int32_t material, int submesh, int pass,
                                      const PropertyValueSheet* properties)
{
    Append(kRenderCommandDrawMesh,
           DrawMeshCommand{matrix, mesh, material, int16_t(submesh), int16_t(pass), CaptureSheet(properties)});
    ++m_DrawCount;
}

void RenderingCommandBuffer::DrawRenderer(int32_t renderer, int32_t material, int submesh, int pass)
{
    Append(kRenderCommandDrawRenderer, DrawRendererCommand{renderer, material, int16_t(submesh), int16_t(pass)});
    ++m_DrawCount;
}

// Unlike the mesh and renderer draws, the procedural draws leave m_DrawCount unchanged.
void RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& matrix, int32_t material, int pass, int topology,
                                            int vertexCount, int instanceCount, const PropertyValueSheet* properties)
{
    Append(kRenderCommandDrawProcedural, DrawProceduralCommand{matrix, material, pass, topology, vertexCount,
                                                               instanceCount, CaptureSheet(properties)});
}

void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t material, int pass, int topology,
                                                    ComputeBuffer* argsBuffer, int argsOffset,
                                                    const PropertyValueSheet* properties)
{
    Append(kRenderCommandDrawProceduralIndirect,
           DrawProceduralIndirectCommand{matrix, material, pass, topology, LiveIDOf(argsBuffer), argsOffset,
                                         CaptureSheet(properties)});
}

// The matrices travel in the sheet rather than in the stream, and the record carries no instance
// count of its own. They are set on the private copy, so the caller's sheet is not modified. With
// null matrices or a count of zero or less the array is not set, yet the record is still appended
// and counted.
void RenderingCommandBuffer::DrawMeshInstanced(int32_t mesh, int submesh, int32_t material, int pass,
                                               const Matrix4x4f* matrices, int count,
                                               const PropertyValueSheet* properties)
{
    // The instanced sheet always exists: it carries the matrices.
    PropertyValueSheet* sheet =
        properties != nullptr ? new PropertyValueSheet(kMemShader, *properties) : new PropertyValueSheet(kMemShader);
    FastPropertyName matricesName;
    matricesName.Init("sorvi_ObjectToWorldArray");
    if (matrices != nullptr && count > 0)
        sheet->SetArray(matricesName, 2, matrices, sizeof(Matrix4x4f), size_t(count));
    m_PropertySheets.PushBack(sheet);
    Append(kRenderCommandDrawMeshInstanced, DrawMeshInstancedCommand{mesh, material, int16_t(submesh), int16_t(pass),
                                                                     int32_t(m_PropertySheets.Size() - 1)});
    ++m_DrawCount;
}

void RenderingCommandBuffer::DrawMeshInstancedIndirect(int32_t mesh, int submesh, int32_t material, int pass,
                                                       ComputeBuffer* argsBuffer, int argsOffset,
                                                       const PropertyValueSheet* properties)
{
    Append(kRenderCommandDrawMeshInstancedIndirect,
           DrawMeshInstancedIndirectCommand{mesh, material, int16_t(submesh), int16_t(pass), LiveIDOf(argsBuffer),
                                            argsOffset, CaptureSheet(properties)});
    ++m_DrawCount;
}

// Writes the fixed payload and then the raw value bytes right behind it with alignment 1, so no
// padding separates them. A value of 6 bytes may leave the stream off a 4-byte boundary; the next
// AppendRaw pads it again.
void RenderingCommandBuffer::SetComputeValueParam(int32_t shader, int32_t propertyId, const void* bytes,
                                                  uint32_t byteCount)
{
    Append(kRenderCommandSetComputeValueParam, SetComputeValueParamCommand{shader, propertyId, byteCount});
    m_Stream.Write(bytes, byteCount, 1);
}

// Passing the address of the parameter works because the stream copies the bytes before this call
// returns.
void RenderingCommandBuffer::SetComputeFloatParam(int32_t shader, int32_t propertyId, float value)
{
    SetComputeValueParam(shader, propertyId, &value, 4);
}

void RenderingCommandBuffer::SetComputeIntParam(int32_t shader, int32_t propertyId, int32_t value)
{
    SetComputeValueParam(shader, propertyId, &value, 4);
}

void RenderingCommandBuffer::SetComputeVectorParam(int32_t shader, int32_t propertyId, const float value[4])
{
    SetComputeValueParam(shader, propertyId, value, 16);
}

// Negative counts become 0 before the unsigned conversion, which would otherwise turn -1 into a
// huge length. Three values give 12 trailing bytes, and zero values still leave a record with a
// byte count of 0.
void RenderingCommandBuffer::SetComputeFloats(int32_t shader, int32_t propertyId, const float* values, int count)
{
    SetComputeValueParam(shader, propertyId, values, uint32_t(std::max(count, 0)) * 4);
}

void RenderingCommandBuffer::SetComputeInts(int32_t shader, int32_t propertyId, const int32_t* values, int count)
{
    SetComputeValueParam(shader, propertyId, values, uint32_t(std::max(count, 0)) * 4);
}

void RenderingCommandBuffer::SetComputeTextureParam(int32_t shader, int kernel, int32_t propertyId,
                                                    const RenderTargetRef& texture)
{
    Append(kRenderCommandSetComputeTextureParam, SetComputeTextureParamCommand{shader, kernel, propertyId, texture});
}

void RenderingCommandBuffer::SetComputeBufferParam(int32_t shader, int kernel, int32_t propertyId,
                                                   ComputeBuffer* buffer)
{
    Append(kRenderCommandSetComputeBufferParam,
           SetComputeBufferParamCommand{shader, kernel, propertyId, LiveIDOf(buffer)});
}

void RenderingCommandBuffer::DispatchCompute(int32_t shader, int kernel, int x, int y, int z)
{
    Append(kRenderCommandDispatchCompute, DispatchComputeCommand{shader, kernel, x, y, z, 0, 0});
}

// Shares its kind with DispatchCompute. The buffer id distinguishes them: a direct dispatch stores
// id 0 with its x, y and z, an indirect one stores zeros for those and the live id of the argument
// buffer.
void RenderingCommandBuffer::DispatchComputeIndirect(int32_t shader, int kernel, ComputeBuffer* argsBuffer,
                                                     int argsOffset)
{
    Append(kRenderCommandDispatchCompute,
           DispatchComputeCommand{shader, kernel, 0, 0, 0, LiveIDOf(argsBuffer), argsOffset});
}

void RenderingCommandBuffer::CopyCounterValue(ComputeBuffer* source, ComputeBuffer* destination,
                                              uint32_t destinationOffset)
{
    Append(kRenderCommandCopyCounterValue,
           CopyCounterValueCommand{LiveIDOf(source), LiveIDOf(destination), destinationOffset});
}

void RenderingCommandBuffer::SetRenderTarget(const RenderTargetRef& target, int mipLevel, int cubeFace, int depthSlice)
{
    Append(kRenderCommandSetRenderTarget, SetRenderTargetCommand{target, mipLevel, cubeFace, depthSlice});
}

namespace
{
// Spreads the references over parallel arrays of eight slots. With count 2, slots 0 and 1 come
// from colors and slots 2 to 7 get the {0, 0, -1} reference, so no slot is left unset. The count
// is stored as given, so callers have to keep it within 1 to 8.
SetRenderTargetMultiCommand MultiTargets(const RenderTargetRef* colors, int count, const RenderTargetRef& depth,
                                         int mipLevel, int cubeFace, int depthSlice)
{
    SetRenderTargetMultiCommand command{};
    command.count = count;
    for (int i = 0; i < 8; ++i)
    {
        const RenderTargetRef slot = i < count ? colors[i] : RenderTargetRef{0, 0, -1};
        command.instanceIds[i] = slot.instanceId;
        command.types[i] = slot.type;
        command.propertyIds[i] = slot.propertyId;
    }
    command.depth = depth;
    command.mipLevel = mipLevel;
    command.cubeFace = cubeFace;
    command.depthSlice = depthSlice;
    return command;
}
} // namespace

// One colour with an explicit depth target uses the multi-target record with count 1; the overload
// taking a single reference has its own kind.
void RenderingCommandBuffer::SetRenderTarget(const RenderTargetRef& color, const RenderTargetRef& depth, int mipLevel,
                                             int cubeFace, int depthSlice)
{
    Append(kRenderCommandSetRenderTargetMulti, MultiTargets(&color, 1, depth, mipLevel, cubeFace, depthSlice));
}

bool RenderingCommandBuffer::SetRenderTargetMulti(const RenderTargetRef* colors, int count,
                                                  const RenderTargetRef& depth)
{
    // Checked before anything is written, since MultiTargets reads colors up to count and the
    // record has room for eight.
    if (colors == nullptr || count < 1 || count > 8)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return false;
    }
    Append(kRenderCommandSetRenderTargetMulti, MultiTargets(colors, count, depth, 0, -1, 0));
    return true;
}

void RenderingCommandBuffer::SetViewport(const Rectf& rect)
{
    // Rounded to whole pixels as rectangles of pixels are everywhere.
    const int x = int(std::floor(rect.x + 0.5f));
    const int y = int(std::floor(rect.y + 0.5f));
    // Rounds the far edges and subtracts, rather than rounding the size. For x 0.4 and width 10.2,
    // left is 0 and right is floor(11.1) = 11, giving width 11. A neighbour starting at 10.6 also
    // begins at 11, so the two meet without gap or overlap.
    const int right = int(std::floor(rect.x + rect.width + 0.5f));
    const int bottom = int(std::floor(rect.y + rect.height + 0.5f));
    Append(kRenderCommandSetViewport, SetViewportCommand{x, y, right - x, bottom - y});
}

void RenderingCommandBuffer::CopyTexture(const RenderTargetRef& source, const RenderTargetRef& destination)
{
    Append(kRenderCommandCopyTexture, CopyTextureCommand{source, destination});
}

void RenderingCommandBuffer::Blit(const RenderTargetRef& source, const RenderTargetRef& destination, int32_t material,
                                  int pass)
{
    Append(kRenderCommandBlit, BlitCommand{source, destination, material, pass});
}

// The colour is copied even when clearColor is false, so backgroundColor must point to four floats
// in either case.
void RenderingCommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const float backgroundColor[4],
                                               float depth)
{
    ClearRenderTargetCommand command{};
    memcpy(command.color, backgroundColor, sizeof(command.color));
    // Colour takes bit value 1, and depth sets the values 2 and 4 together: both requests give 7,
    // depth alone gives 6, and neither gives 0.
    command.flags = (clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u);
    command.depth = depth;
    command.stencil = 0;
    Append(kRenderCommandClearRenderTarget, command);
}

// Stores the request and creates no texture at this point. The payload order differs from the
// parameter order, with format ahead of filter; as these are plain integers, a swapped pair would
// still compile.
void RenderingCommandBuffer::GetTemporaryRT(int32_t nameId, int width, int height, int depthBuffer, int filter,
                                            int format, int readWrite, int antiAliasing, bool enableRandomWrite)
{
    Append(kRenderCommandGetTemporaryRT,
           GetTemporaryRTCommand{nameId, width, height, format, DepthFormatFromBits(depthBuffer), filter, readWrite,
                                 antiAliasing, enableRandomWrite ? 1u : 0u});
}

void RenderingCommandBuffer::SetGlobalFloat(int32_t nameId, float value)
{
    Append(kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{nameId, value});
}

void RenderingCommandBuffer::SetGlobalVector(int32_t nameId, const float value[4])
{
    SetGlobalVectorCommand command{nameId, {}};
    memcpy(command.value, value, sizeof(command.value));
    Append(kRenderCommandSetGlobalVector, command);
}

void RenderingCommandBuffer::SetGlobalMatrix(int32_t nameId, const Matrix4x4f& value)
{
    Append(kRenderCommandSetGlobalMatrix, SetGlobalMatrixCommand{nameId, value});
}

void RenderingCommandBuffer::SetGlobalTexture(int32_t nameId, const RenderTargetRef& texture)
{
    Append(kRenderCommandSetGlobalTexture, SetGlobalTextureCommand{nameId, texture});
}

// Stores the id from BufferIdOf, where the compute and indirect commands store one from LiveIDOf.
// The two are not interchangeable for whoever reads the record.
void RenderingCommandBuffer::SetGlobalBuffer(int32_t nameId, ComputeBuffer* buffer)
{
    Append(kRenderCommandSetGlobalBuffer, SetGlobalBufferCommand{nameId, BufferIdOf(buffer)});
}

void RenderingCommandBuffer::SetGlobalFloatArray(int32_t nameId, const float* values, int count)
{
    // Clamped before both uses, so the count in the record agrees with the number of elements that
    // follow it. A negative count records an empty array.
    count = std::max(count, 0);
    Append(kRenderCommandSetGlobalFloatArray, SetGlobalArrayCommand{nameId, count});
    m_Stream.Write(values, size_t(count) * 4, 4);
}

// The count is in vectors, not floats: a count of 3 reads 12 floats and appends 48 bytes.
void RenderingCommandBuffer::SetGlobalVectorArray(int32_t nameId, const float* values, int count)
{
    count = std::max(count, 0);
    Append(kRenderCommandSetGlobalVectorArray, SetGlobalArrayCommand{nameId, count});
    m_Stream.Write(values, size_t(count) * 16, 4);
}

void RenderingCommandBuffer::SetGlobalMatrixArray(int32_t nameId, const Matrix4x4f* values, int count)
{
    count = std::max(count, 0);
    Append(kRenderCommandSetGlobalMatrixArray, SetGlobalArrayCommand{nameId, count});
    m_Stream.Write(values, size_t(count) * sizeof(Matrix4x4f), 4);
}

namespace
{
// A missing matrix is filled with identity and its flag set to 0, so the record has defined
// contents while still telling "not given" from "set to identity". This lets the three setters
// below share one kind.
SetViewProjectionMatricesCommand ViewProjection(const Matrix4x4f* view, const Matrix4x4f* projection)
{
    SetViewProjectionMatricesCommand command{};
    command.projection.SetIdentity();
    command.view.SetIdentity();
    if (projection != nullptr)
        command.projection = *projection;
    if (view != nullptr)
        command.view = *view;
    command.hasProjection = projection != nullptr ? 1 : 0;
    command.hasView = view != nullptr ? 1 : 0;
    return command;
}
} // namespace

void RenderingCommandBuffer::SetViewMatrix(const Matrix4x4f& view)
{
    Append(kRenderCommandSetViewProjectionMatrices, ViewProjection(&view, nullptr));
}

void RenderingCommandBuffer::SetProjectionMatrix(const Matrix4x4f& projection)
{
    Append(kRenderCommandSetViewProjectionMatrices, ViewProjection(nullptr, &projection));
}

void RenderingCommandBuffer::SetViewProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection)
{
    Append(kRenderCommandSetViewProjectionMatrices, ViewProjection(&view, &projection));
}

void RenderingCommandBuffer::SetShadowSamplingMode(const RenderTargetRef& shadowMap, int mode)
{
    Append(kRenderCommandSetShadowSamplingMode, SetShadowSamplingModeCommand{shadowMap, mode});
}

void RenderingCommandBuffer::SetGlobalDepthBias(float bias, float slopeBias)
{
    Append(kRenderCommandSetGlobalDepthBias, SetGlobalDepthBiasCommand{bias, slopeBias});
}

// The name goes through KeywordRegistry while recording, and the record holds that result in place
// of the caller's string pointer.
void RenderingCommandBuffer::SetKeyword(const char* name, bool enable)
{
    Append(kRenderCommandSetShaderKeyword, SetShaderKeywordCommand{KeywordRegistry::GetOrCreate(name), enable ? 1 : 0});
}

void RenderingCommandBuffer::EnableShaderKeyword(const char* name)
{
    SetKeyword(name, true);
}

void RenderingCommandBuffer::DisableShaderKeyword(const char* name)
{
    SetKeyword(name, false);
}

// Membership is tested at recording; a null callback is refused too, since the set does not take
// null. The test releases the plug-in mutex before the handle table takes its own, so the two
// locks are not held together.
bool RenderingCommandBuffer::IssuePluginEvent(PluginRenderCallback callback, int eventId)
{
    if (!IsPluginRenderCallbackRegistered(callback))
    {
        ErrorString("CommandBuffer.IssuePluginEvent: the callback is not a function of a loaded plug-in");
        return false;
    }
    // The table gives a repeated callback the same id, so recording it many times adds one entry
    // there.
    Append(kRenderCommandIssuePluginEvent,
           IssuePluginEventCommand{CommandBufferHandleTable::Register(reinterpret_cast<void*>(callback)), eventId});
    return true;
}
