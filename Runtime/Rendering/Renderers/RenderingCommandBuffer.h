#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Rendering/Renderers/RenderingCommandTypes.h"

class ComputeBuffer;
class RenderTexture;
class PropertyValueSheet;
class RenderNodeQueue;
struct ShaderPassContext;

// The recorded commands: one flat byte stream of records, each a 32-bit kind
// at a 4-byte aligned offset followed by its payload.
class CommandStream
{
public:
    explicit CommandStream(MemoryLabel label);
    ~CommandStream();
    CommandStream(const CommandStream& other);
    CommandStream& operator=(const CommandStream&) = delete;

    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Data; }
    // Appends bytes after aligning the size up to alignment.
    bool Write(const void* bytes, size_t count, size_t alignment);
    void Clear() { m_Size = 0; }

private:
    bool Grow(size_t needed);

    MemoryLabel m_Label;
    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    size_t m_GrowthStep = 8192;
};

// Execution flags: leave the device state as the buffer left it.
constexpr uint32_t kExecuteFlagLeaveState = 1;

// A temporary render texture of an execution, under the property id it was asked for.
struct TempRTEntry
{
    int32_t propertyId;
    RenderTexture* texture;
};

// The native side of a script's CommandBuffer: commands recorded once and
// replayed against the graphics device any number of times.
class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(MemoryLabel label);
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one deletes the buffer.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    const String& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    size_t GetSizeInBytes() const { return m_Stream.GetSize(); }
    const CommandStream& GetStream() const { return m_Stream; }
    int GetDrawCount() const { return m_DrawCount; }
    size_t GetPropertySheetCount() const { return m_PropertySheets.Size(); }
    const PropertyValueSheet* GetPropertySheet(int index) const;
    void Clear();

    // Recording. Objects are given by instance id (0 for none); property
    // blocks are copied now, so later changes do not reach the command.
    void DrawMesh(int32_t mesh, const Matrix4x4f& matrix, int32_t material, int submesh, int pass,
                  const PropertyValueSheet* properties);
    void DrawRenderer(int32_t renderer, int32_t material, int submesh, int pass);
    void DrawProcedural(const Matrix4x4f& matrix, int32_t material, int pass, int topology, int vertexCount,
                        int instanceCount, const PropertyValueSheet* properties);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t material, int pass, int topology,
                                ComputeBuffer* argsBuffer, int argsOffset, const PropertyValueSheet* properties);
    void DrawMeshInstanced(int32_t mesh, int submesh, int32_t material, int pass, const Matrix4x4f* matrices, int count,
                           const PropertyValueSheet* properties);
    void DrawMeshInstancedIndirect(int32_t mesh, int submesh, int32_t material, int pass, ComputeBuffer* argsBuffer,
                                   int argsOffset, const PropertyValueSheet* properties);
    void SetComputeValueParam(int32_t shader, int32_t propertyId, const void* bytes, uint32_t byteCount);
    void SetComputeFloatParam(int32_t shader, int32_t propertyId, float value);
    void SetComputeIntParam(int32_t shader, int32_t propertyId, int32_t value);
    void SetComputeVectorParam(int32_t shader, int32_t propertyId, const float value[4]);
    void SetComputeFloats(int32_t shader, int32_t propertyId, const float* values, int count);
    void SetComputeInts(int32_t shader, int32_t propertyId, const int32_t* values, int count);
    void SetComputeTextureParam(int32_t shader, int kernel, int32_t propertyId, const RenderTargetRef& texture);
    void SetComputeBufferParam(int32_t shader, int kernel, int32_t propertyId, ComputeBuffer* buffer);
    void DispatchCompute(int32_t shader, int kernel, int x, int y, int z);
    void DispatchComputeIndirect(int32_t shader, int kernel, ComputeBuffer* argsBuffer, int argsOffset);
    void CopyCounterValue(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);
    void SetRenderTarget(const RenderTargetRef& target, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0);
    void SetRenderTarget(const RenderTargetRef& color, const RenderTargetRef& depth, int mipLevel = 0,
                         int cubeFace = -1, int depthSlice = 0);
    // False (nothing recorded, logged) for a colour count outside 1..8.
    bool SetRenderTargetMulti(const RenderTargetRef* colors, int count, const RenderTargetRef& depth);
    void SetViewport(const Rectf& rect);
    void CopyTexture(const RenderTargetRef& source, const RenderTargetRef& destination);
    void Blit(const RenderTargetRef& source, const RenderTargetRef& destination, int32_t material, int pass);
    void ClearRenderTarget(bool clearDepth, bool clearColor, const float backgroundColor[4], float depth);
    void GetTemporaryRT(int32_t nameId, int width, int height, int depthBuffer, int filter, int format, int readWrite,
                        int antiAliasing, bool enableRandomWrite);
    void ReleaseTemporaryRT(int32_t) {}
    void SetGlobalFloat(int32_t nameId, float value);
    void SetGlobalVector(int32_t nameId, const float value[4]);
    void SetGlobalMatrix(int32_t nameId, const Matrix4x4f& value);
    void SetGlobalTexture(int32_t nameId, const RenderTargetRef& texture);
    void SetGlobalBuffer(int32_t nameId, ComputeBuffer* buffer);
    void SetGlobalFloatArray(int32_t nameId, const float* values, int count);
    void SetGlobalVectorArray(int32_t nameId, const float* values, int count);
    void SetGlobalMatrixArray(int32_t nameId, const Matrix4x4f* values, int count);
    void SetViewMatrix(const Matrix4x4f& view);
    void SetProjectionMatrix(const Matrix4x4f& projection);
    void SetViewProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection);
    void SetShadowSamplingMode(const RenderTargetRef& shadowMap, int mode);
    void SetGlobalDepthBias(float bias, float slopeBias);
    void EnableShaderKeyword(const char* name);
    void DisableShaderKeyword(const char* name);
    // False (nothing recorded, logged) for a callback no loaded plug-in provided.
    bool IssuePluginEvent(PluginRenderCallback callback, int eventId);
    void BeginSample(const char*) {}
    void EndSample(const char*) {}
    // Appends a record as it is; for readers of streams and tests.
    void AppendRaw(uint32_t kind, const void* payload, size_t size);

    // Execution (flags bit 0: leave the device state as the buffer left it).
    void Execute(ShaderPassContext& context, RenderNodeQueue* queue, uint32_t flags,
                 DynamicArray<TempRTEntry>* temporaries);
    void ReleaseTemporaries();
    RenderTexture* FindTempRT(int32_t propertyId) const;
    bool ResolveRenderTarget(int32_t type, int32_t propertyId, const char* what, RenderTexture*& out) const;
    bool IsExecuting() const { return m_ActiveTempRTs != nullptr; }
    // Records a temporary in the list of the execution in progress.
    void AppendTemporary(const TempRTEntry& entry);

private:
    ~RenderingCommandBuffer();
    template <class Payload> void Append(uint32_t kind, const Payload& payload)
    {
        AppendRaw(kind, &payload, sizeof(Payload));
    }
    int32_t CaptureSheet(const PropertyValueSheet* properties);
    void ReleaseSheets();
    void SetKeyword(const char* name, bool enable);

    std::atomic<int32_t> m_RefCount{1};
    MemoryLabel m_Label;
    CommandStream m_Stream;
    int32_t m_DrawCount = 0;
    DynamicArray<PropertyValueSheet*> m_PropertySheets;
    RenderTexture* m_BuiltinTargets[kBuiltinTargetCount] = {};
    DynamicArray<TempRTEntry> m_OwnTemporaries;
    DynamicArray<TempRTEntry>* m_ActiveTempRTs = nullptr;
    String m_Name{"Unnamed command buffer"};
};

// Plug-in render callbacks that a loaded plug-in exported or registered; only
// these may be recorded into command buffers.
void RegisterPluginRenderCallback(PluginRenderCallback callback);
void UnregisterPluginRenderCallback(PluginRenderCallback callback);
bool IsPluginRenderCallbackRegistered(PluginRenderCallback callback);

// Plug-in callbacks, which records carry as 32-bit ids (0 for null); ids stay
// valid for the process. Compute buffers are carried by their live ids
// (ComputeBuffer::GetLiveID; the global-buffer command stores the device
// buffer id instead).
namespace CommandBufferHandleTable
{
uint32_t Register(void* pointer);
void* Resolve(uint32_t id);
} // namespace CommandBufferHandleTable
