#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxShaderBinding.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"

// The dynamic geometry of the test device: chunks in plain memory, their
// released contents checksummed.
class TestDynamicBuffer : public DynamicGeometryBuffer
{
public:
    bool GetChunk(int32_t stride, int32_t maxVertices, int32_t maxIndices, int32_t,
                  DynamicGeometryChunkHandle* out) override
    {
        if (fail)
            return false;
        vertices.assign(static_cast<size_t>(stride * maxVertices), 0);
        indices.assign(static_cast<size_t>(2 * maxIndices), 0);
        out->vertexData = vertices.data();
        out->indexData = indices.data();
        out->sequence = ++sequence;
        return true;
    }
    void ReleaseChunk(const DynamicGeometryChunkHandle&, int32_t, int32_t) override
    {
        released.push_back(Sum(vertices) ^ (Sum(indices) << 1));
    }
    void DrawChunk(const DynamicGeometryChunkHandle& chunk, uint32_t, uint32_t, VertexDeclaration*,
                   const DynamicGeometryDrawRange*, int32_t rangeCount) override
    {
        drawn.push_back(chunk.sequence * 100 + rangeCount);
    }
    void BeginFrame(int32_t) override {}

    static uint64_t Sum(const std::vector<uint8_t>& bytes)
    {
        uint64_t h = 1469598103934665603ull ^ bytes.size();
        for (uint8_t b : bytes)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }

    bool fail = false;
    int32_t sequence = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
    std::vector<uint64_t> released;
    std::vector<int32_t> drawn;
};

// The real device of the threaded tests: a LoggingGfxDevice over its own null
// device. Data that arrives through the ring is checksummed and logged
// through a canonical address per content, so that the log of a replay
// compares with the log of direct calls whatever memory held the data.
class TestRealDevice : public LoggingGfxDevice
{
public:
    explicit TestRealDevice(NullGfxDevice* null) : LoggingGfxDevice(null), m_Null(null) {}
    ~TestRealDevice() override { delete m_Null; }

    // The device flips its own projection for render textures, unless it keeps
    // it (as OpenGL does) and ignores the inversion.
    void SetInvertProjectionMatrix(bool enable) override
    {
        if (keepsProjection)
            return;
        GfxDevice::SetInvertProjectionMatrix(enable);
        LoggingGfxDevice::SetInvertProjectionMatrix(enable);
    }
    bool keepsProjection = false;

    void UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t usageMode, int32_t colorSpace) override
    {
        LoggingGfxDevice::UploadTexture2D(texture, dimension, Canonical(data, dataSize), dataSize, width, height,
                                          format, mipCount, uploadFlags & ~1u, usageMode, colorSpace);
    }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override
    {
        return LoggingGfxDevice::CreateComputeProgram(Canonical(code, codeSize), codeSize);
    }
    void SetComputeBufferData(ComputeBufferHandle buffer, const void* data, size_t size) override
    {
        LoggingGfxDevice::SetComputeBufferData(buffer, Canonical(static_cast<const uint8_t*>(data), size), size);
    }
    // The first float of each vertex stage's packed values.
    void SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                    const uint8_t* const* values) override
    {
        LoggingGfxDevice::SetShaders(programs, parameters, values);
        float value = -1.0f;
        if (values != nullptr && values[kShaderStageVertex] != nullptr)
            memcpy(&value, values[kShaderStageVertex] + 4, 4);
        shaderFloats.push_back(value);
    }
    // The constant-buffer arrays pass through members, whose addresses are
    // the same whether the call came from a replay or directly.
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes,
                                      ComputeConstantBufferHandle* outBuffers) override
    {
        const int32_t n = count < 0 ? 0 : (count > 16 ? 16 : count);
        memcpy(m_ConstantSizes, sizes, sizeof(uint32_t) * size_t(n));
        LoggingGfxDevice::CreateComputeConstantBuffers(n, m_ConstantSizes, m_ConstantHandles);
        memcpy(outBuffers, m_ConstantHandles, sizeof(ComputeConstantBufferHandle) * size_t(n));
    }
    void DestroyComputeConstantBuffers(int32_t count, ComputeConstantBufferHandle* buffers) override
    {
        const int32_t n = count < 0 ? 0 : (count > 16 ? 16 : count);
        memcpy(m_ConstantHandles, buffers, sizeof(ComputeConstantBufferHandle) * size_t(n));
        LoggingGfxDevice::DestroyComputeConstantBuffers(n, m_ConstantHandles);
        memcpy(buffers, m_ConstantHandles, sizeof(ComputeConstantBufferHandle) * size_t(n));
    }
    // What the compute resource calls carried, element by element.
    void UpdateComputeConstantData(int32_t count, const ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                   int32_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                   const uint32_t* offsets, const int32_t* bindPoints) override
    {
        // Logged without the arrays, whose memory differs between replay and direct calls.
        LoggingGfxDevice::UpdateComputeConstantData(count, nullptr, dirtyMask, dataSize,
                                                    Canonical(data, size_t(dataSize > 0 ? dataSize : 0)), nullptr,
                                                    nullptr, nullptr);
        std::string line = "constants " + std::to_string(dirtyMask) + " " +
                           std::to_string(Checksum(data, size_t(dataSize > 0 ? dataSize : 0)));
        for (int32_t i = 0; i < count; ++i)
            line += " " + std::to_string(buffers[i].object != nullptr) + "/" + std::to_string(sizes[i]) + "/" +
                    std::to_string(offsets[i]) + "/" + std::to_string(bindPoints[i]);
        computeCalls.push_back(line);
    }
    void SetComputeResources(int32_t textureCount, const DeviceTextureId* textures, const int32_t* textureBindPoints,
                             const int32_t* textureMips, int32_t bufferCount, const int32_t* bufferBindPoints,
                             int32_t samplerCount, const int32_t* samplerIDs, const int32_t* samplerBindPoints,
                             const uint64_t* samplerPairs, int32_t uavCount, const int32_t* uavIDs,
                             const int32_t* uavBindPoints, const int32_t* uavMips, const int32_t* uavFlags,
                             const uint64_t* uavPairs) override
    {
        LoggingGfxDevice::SetComputeResources(textureCount, nullptr, nullptr, nullptr, bufferCount, nullptr,
                                              samplerCount, nullptr, nullptr, nullptr, uavCount, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
        std::string line = "resources";
        for (int32_t i = 0; i < textureCount; ++i)
            line += " t" + std::to_string(textures[i].m_ID) + "/" + std::to_string(textureBindPoints[i]) + "/" +
                    std::to_string(textureMips[i]);
        for (int32_t i = 0; i < bufferCount; ++i)
            line += " b" + std::to_string(bufferBindPoints[i]);
        for (int32_t i = 0; i < samplerCount; ++i)
            line += " s" + std::to_string(samplerIDs[i]) + "/" + std::to_string(samplerBindPoints[i]) + "/" +
                    std::to_string(samplerPairs[i]);
        for (int32_t i = 0; i < uavCount; ++i)
            line += " u" + std::to_string(uavIDs[i]) + "/" + std::to_string(uavBindPoints[i]) + "/" +
                    std::to_string(uavMips[i]) + "/" + std::to_string(uavFlags[i]) + "/" + std::to_string(uavPairs[i]);
        computeCalls.push_back(line);
    }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return new TestDynamicBuffer(); }

    // Each applied sheet as "name=first word" per property, in order.
    void ApplyShaderProperties(const PropertyValueSheet* sheet) override
    {
        LoggingGfxDevice::ApplyShaderProperties(nullptr);
        const PropertySheetData* data = reinterpret_cast<const PropertySheetData*>(sheet);
        std::string line;
        for (int32_t i = 0; i < data->GetPropertyCount(); ++i)
        {
            float value = 0.0f;
            memcpy(&value, data->GetValue(i), 4);
            line += std::to_string(data->GetNameId(i)) + "=" + std::to_string(value) + " ";
        }
        appliedSheets.push_back(line);
    }

    // The objects a skinning call reached the device with.
    void SkinOnGpu(const SkinOnGpuSource* source, GfxBuffer* bones, GpuSkinningInfo* info, GfxBuffer* destination,
                   int32_t vertexCount, int32_t boneCount, int32_t bonesPerVertex, bool last) override
    {
        LoggingGfxDevice::SkinOnGpu(nullptr, nullptr, nullptr, nullptr, vertexCount, boneCount, bonesPerVertex, last);
        skinned = {source != nullptr ? source->vertexBuffer : nullptr, bones, destination};
        skinnedInfo = info;
        skinnedStride = source != nullptr ? source->stride : 0;
    }

    // What a skinning source reached the device with; the reference the
    // caller handed over is dropped, as a device that skins does.
    void UpdateSkinSourceData(GpuSkinningInfo* info, const SkinSourceData* source) override
    {
        LoggingGfxDevice::UpdateSkinSourceData(nullptr, nullptr);
        skinSourceInfo = info;
        skinSourceBones = source != nullptr ? source->boneCount : -1;
        skinSourceFirst = source != nullptr && source->boneMatrices != nullptr ? source->boneMatrices[0][12] : 0.0f;
        if (source != nullptr && source->release != nullptr)
            source->release(source->owner);
    }

    // Mesh batching into this device's own dynamic geometry; BeginDynamicBatching
    // first runs the batching gate when one is set.
    void BeginDynamicBatching(uint32_t channelMask, const ChannelInfo* layout, int32_t stride,
                              VertexDeclaration* declaration, int32_t vertexCount, int32_t indexCount,
                              int32_t topology) override
    {
        if (batchingGate)
            batchingGate();
        GfxDevice::BeginDynamicBatching(channelMask, layout, stride, declaration, vertexCount, indexCount, topology);
    }
    void DynamicBatchMesh(const Matrix4x4f* matrix, const DynamicBatchVertexSource* vertices, int32_t firstVertex,
                          int32_t vertexCount, const uint16_t* indices, int32_t indexCount, uint32_t transformFlags,
                          int32_t extra) override
    {
        GfxDevice::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags,
                                    extra);
    }
    void EndDynamicBatching(uint32_t transformType) override { GfxDevice::EndDynamicBatching(transformType); }
    void PresentFrame() override
    {
        if (presentGate)
            presentGate();
        LoggingGfxDevice::PresentFrame();
    }

    // The batcher of this device itself (not the null device's), mapping
    // buffers through the writes below while batchScratch is set.
    void DynamicBatchDraw(DynamicBatchRecordJob job, DynamicBatchRecord* records, int32_t count, bool real) override
    {
        GfxDevice::DynamicBatchDraw(job, records, count, real);
    }
    void DynamicBatchEndChannel(int32_t channel) override
    {
        endedChannels.push_back(channel);
        GfxDevice::DynamicBatchEndChannel(channel);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        if (!batchScratch)
            return LoggingGfxDevice::BeginBufferWrite(buffer, offset, size);
        mappedBuffers.push_back(buffer);
        return batchMemory[(mappedBuffers.size() - 1) & 1];
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t size) override
    {
        if (!batchScratch)
            return LoggingGfxDevice::EndBufferWrite(buffer, size);
        unmappedBuffers.push_back(buffer);
    }

    // A declaration per channel description (its first byte picks one of
    // eight), made on the thread recorded in declarationThreads.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        LoggingGfxDevice::GetVertexDeclaration(layout);
        declarationThreads.push_back(std::this_thread::get_id());
        return reinterpret_cast<VertexDeclaration*>(&m_Declarations[*reinterpret_cast<const uint8_t*>(&layout) & 7]);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, nullptr, channelMask);
        drawnDeclarations.push_back(DeclarationIndex(declaration));
    }
    // The index of one of this device's declarations, -1 for anything else.
    int32_t DeclarationIndex(const VertexDeclaration* declaration) const
    {
        for (int32_t i = 0; i < 8; ++i)
            if (declaration == reinterpret_cast<const VertexDeclaration*>(&m_Declarations[i]))
                return i;
        return -1;
    }
    TestDynamicBuffer& GetTestDynamicBuffer() { return *static_cast<TestDynamicBuffer*>(GetDynamicGeometryBuffer()); }

    // A query the base transform code asks the real device from any thread:
    // answered without logging.
    void CalculateDeviceProjectionMatrix(Matrix4x4f* matrix, bool openGLConventions, bool invert) override
    {
        m_Null->CalculateDeviceProjectionMatrix(matrix, openGLConventions, invert);
    }
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels) override
    {
        LoggingGfxDevice::CaptureScreenshot(x, y, width, height, outPixels);
        return screenshotAnswer;
    }

    // Checksums of the data blocks received, in order.
    std::vector<uint64_t> checksums;
    std::vector<float> shaderFloats;
    std::vector<std::string> computeCalls;
    std::vector<std::thread::id> declarationThreads;
    std::vector<int32_t> drawnDeclarations;
    std::vector<std::string> appliedSheets;
    std::vector<GfxBuffer*> skinned;
    GpuSkinningInfo* skinnedInfo = nullptr;
    uint32_t skinnedStride = 0;
    bool batchScratch = false;
    uint8_t batchMemory[2][64] = {};
    std::vector<GfxBuffer*> mappedBuffers;
    std::vector<GfxBuffer*> unmappedBuffers;
    std::vector<int32_t> endedChannels;
    bool screenshotAnswer = true;
    GpuSkinningInfo* skinSourceInfo = nullptr;
    int32_t skinSourceBones = 0;
    float skinSourceFirst = 0.0f;
    // Run by the worker before the call, set before the call is recorded.
    std::function<void()> batchingGate;
    std::function<void()> presentGate;

    static uint64_t Checksum(const uint8_t* data, size_t size)
    {
        uint64_t h = 1469598103934665603ull ^ size;
        for (size_t i = 0; i < size && data != nullptr; ++i)
            h = (h ^ data[i]) * 1099511628211ull;
        return h;
    }

private:
    const uint8_t* Canonical(const uint8_t* data, size_t size)
    {
        if (data == nullptr)
            return nullptr;
        const uint64_t sum = Checksum(data, size);
        checksums.push_back(sum);
        static std::map<uint64_t, uint8_t> s_Canonical;
        return &s_Canonical[sum];
    }

    NullGfxDevice* m_Null;
    uint8_t m_Declarations[8] = {};
    uint32_t m_ConstantSizes[16] = {};
    ComputeConstantBufferHandle m_ConstantHandles[16] = {};
};

// Installs a creator of TestRealDevice for the null API while it lives.
class ScopedTestRealDevice
{
public:
    explicit ScopedTestRealDevice(bool fail = false)
    {
        s_Fail = fail;
        s_Last = nullptr;
        s_KeepsProjection = false;
        m_Previous = SetRealGfxDeviceCreator(kGfxApiNull, &Create);
        m_PreviousMode = GetGfxThreadingMode();
    }
    ~ScopedTestRealDevice()
    {
        SetRealGfxDeviceCreator(kGfxApiNull, m_Previous);
        SetGfxThreadingMode(m_PreviousMode);
    }

    static TestRealDevice* Last() { return s_Last; }
    // The devices made from now on keep their projection for render textures.
    static void KeepProjection(bool keep) { s_KeepsProjection = keep; }

    static TestRealDevice* MakeDirect()
    {
        return new (LabelAllocAligned(sizeof(TestRealDevice), kMemGfxDevice, 16, __FILE__, __LINE__))
            TestRealDevice(new NullGfxDevice(kMemGfxDevice));
    }

private:
    static GfxDevice* Create(GraphicsApiKind, bool)
    {
        if (s_Fail)
            return nullptr;
        s_Last = MakeDirect();
        s_Last->keepsProjection = s_KeepsProjection;
        return s_Last;
    }

    RealGfxDeviceCreator m_Previous;
    int32_t m_PreviousMode;
    static inline bool s_Fail = false;
    static inline bool s_KeepsProjection = false;
    static inline TestRealDevice* s_Last = nullptr;
};

inline ThreadedGfxDevice* MakeClient(uint32_t flags)
{
    return static_cast<ThreadedGfxDevice*>(CreateThreadedGfxDevice(kGfxApiNull, flags));
}

// A pass of one vertex program reading the float "_Float" (its first packed
// value) and the vector "_Color", recorded into a display list with a sheet
// that holds only "_Color": the float is late-bound. Each call of the list
// with a sheet holding another "_Float" replays with that value.
class FloatPatchPass
{
public:
    FloatPatchPass()
    {
        InstallTestPropertyNames();
        parameters.AddVectorParam("_Float", 0, 0, 0, 1, -1, nullptr);
        parameters.AddVectorParam("_Color", 4, 0, 0, 4, -1, nullptr);
        parameters.Finalize();
        program.kind = kShaderStageVertex;
        program.parameters = &parameters;
        programs[kShaderStageVertex] = &program;
        const float color[4] = {1, 0, 0, 1};
        material.AddProperty(kShaderPropVector, TestPropertyId("_Color"), color, 0);
    }
    ~FloatPatchPass() { RemoveTestPropertyNames(); }

    // Ending the recording runs the list once with endSheet.
    DisplayList* Record(GfxDevice& device, const PropertyValueSheet* endSheet = nullptr)
    {
        if (!device.BeginDisplayList())
            return nullptr;
        device.SetShadersMainThread(programs, Sheet(material), nullptr);
        device.DrawNullGeometry(0, 3, 1);
        DisplayList* list = nullptr;
        return device.EndDisplayList(&list, endSheet) ? list : nullptr;
    }
    static void AddFade(PropertySheetData& sheet, float fade)
    {
        sheet.AddProperty(kShaderPropFloat, TestPropertyId("_Float"), &fade, 0);
    }
    static void CallWithFade(DisplayList& list, float fade)
    {
        PropertySheetData sheet;
        AddFade(sheet, fade);
        list.Call(Sheet(sheet));
    }
    static const PropertyValueSheet* Sheet(const PropertySheetData& data)
    {
        return reinterpret_cast<const PropertyValueSheet*>(&data);
    }

    GpuProgramParameters parameters;
    GpuProgram program;
    GpuProgram* programs[kShaderStageCount] = {};
    PropertySheetData material;
};
