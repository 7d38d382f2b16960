/*
 * Declares the stored form of a compute shader and the object that runs it. The stored form is
 * nested: a variant holds kernels and constant buffers, a kernel lists the resources it binds, and
 * a constant buffer lists its parameters. On load ComputeShader copies the binding lists of one
 * variant into private slot tables, which the setters then fill and a dispatch reads. Names link
 * the levels, and they are compared by property index.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/GfxDevice/Types/ComputeKernelRecord.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"

class TypeRegistry;
class ComputeBuffer;

// Counter data of a buffer binding. It is copied into the buffer slots, and a dispatch passes on
// that of the output slots.
struct ComputeBufferCounter
{
    int32_t bindpoint = -1;
    int32_t offset = 0;
    static const char* GetTypeString() { return "ComputeBufferCounter"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bindpoint, "bindpoint");
        transfer.Transfer(offset, "offset");
    }
};

// One binding of a kernel, used alike for constant buffers, textures, input buffers and outputs;
// the list it stands in tells the kind.
struct ComputeShaderResource
{
    FastPropertyName name;
    FastPropertyName generatedName;
    int32_t bindPoint = 0;
    ComputeBufferCounter counter;
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(generatedName, "generatedName");
        transfer.Transfer(bindPoint, "bindPoint");
        transfer.Transfer(counter, "counter");
    }
};

// A sampler bound without a name, so no setter can reach it; it is fixed when the resources are
// built.
struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderParam
{
    FastPropertyName name;
    // The offset is in bytes from the start of the parameter's own constant buffer. An arraySize
    // of 0 marks a single value, and a rowCount below 2 a scalar or vector.
    int32_t type = 0, offset = 0, arraySize = 0, rowCount = 0, colCount = 0;
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
    // Bytes a value of this parameter covers.
    uint32_t GetByteSize() const;
};

struct ComputeShaderCB
{
    FastPropertyName name;
    // Size of the buffer's CPU copy. SetValue ignores a parameter that would reach past it.
    int32_t byteSize = 0;
    TransferVector<ComputeShaderParam> params;
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

// The position of a kernel in its variant is the index callers use, so reordering the list changes
// what a stored index means.
struct ComputeShaderKernel
{
    FastPropertyName name;
    TransferVector<ComputeShaderResource> cbs, textures;
    TransferVector<ComputeShaderBuiltinSampler> builtinSamplers;
    TransferVector<ComputeShaderResource> inBuffers, outBuffers;
    DynamicArray<uint8_t> code{kMemShader};
    DynamicArray<uint32_t> threadGroupSize{kMemShader};
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code");
        // The code is a byte array of any length, so the stream is aligned before the 32-bit group
        // sizes.
        transfer.Align();
        transfer.TransferWithTypeString(threadGroupSize, "threadGroupSize", "staticvector");
    }
};

// The kernels and constant buffers for one renderer. The level matters for OpenGL renderers only.
struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    TransferVector<ComputeShaderKernel> kernels;
    TransferVector<ComputeShaderCB> constantBuffers;
    // Passed to the device when it resolves the resources of each kernel's program.
    bool resourcesResolved = false;
    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetRenderer, "targetRenderer");
        transfer.Transfer(targetLevel, "targetLevel");
        transfer.Transfer(kernels, "kernels");
        transfer.Transfer(constantBuffers, "constantBuffers");
        transfer.Transfer(resourcesResolved, "resourcesResolved");
        transfer.Align();
    }
};

// Compiled compute kernels for one or more back ends. Awake picks the active
// renderer's variant and creates a device program per kernel; values, textures
// and buffers are set by property id and bound at each dispatch.
class ComputeShader : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 72;
    // Limits the constant buffers of a variant and the bindings of each kind checked per kernel.
    // It is the length of the fixed arrays below and must not exceed 32, the number of bits in
    // m_DirtyMask.
    static constexpr int kMaxBindings = 16;
    // Stands for the active device in variant requests.
    static constexpr int32_t kActiveRenderer = 23;

    ComputeShader(MemoryLabel label, ObjectCreationMode mode);
    ~ComputeShader() override;
    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    TransferVector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    // The variant for a renderer and level (kActiveRenderer: the device's);
    // an empty one is appended when none fits.
    ComputeShaderVariant& GetVariant(int32_t renderer, int32_t level);

    // Not const, like the two queries after it, because looking up the variant may append an empty
    // one.
    int FindKernel(FastPropertyName name);
    bool HasKernel(FastPropertyName name);
    bool GetKernelThreadGroupSizes(int kernel, uint32_t sizes[3]);
    // Sets the value for the whole shader, not for one kernel; surplus bytes are ignored.
    void SetValue(FastPropertyName name, size_t bytes, const void* data);
    // The attribute reaches the device as the mip entry of the slot.
    bool SetTexture(int kernel, FastPropertyName name, DeviceTextureId texture, int32_t attribute);
    bool SetBuffer(int kernel, FastPropertyName name, ComputeBuffer* buffer);
    // Returns false, with the reason logged, when the kernel cannot run.
    bool Dispatch(int kernel, uint32_t x, uint32_t y, uint32_t z);
    bool DispatchIndirect(int kernel, ComputeBuffer* arguments, uint32_t offset);

    // For tests: the CPU copy of constant buffer i and the dirty bits.
    const uint8_t* GetConstantBufferData(int index) const;
    uint32_t GetDirtyMask() const { return m_DirtyMask; }

private:
    struct TextureSlot
    {
        FastPropertyName name;
        int32_t bindPoint = 0;
        DeviceTextureId texture;
        int32_t attribute = 2;
    };
    // Serves input buffers and outputs. Both the buffer and the texture field may be filled at
    // once; for an output kOutputIsTexture decides which one counts.
    struct BufferSlot
    {
        FastPropertyName name;
        // Unsigned because bit 31 serves as a mark in output slots; mask it off before using the
        // number.
        uint32_t bindPoint = 0;
        ComputeBufferCounter counter;
        ComputeBufferHandle buffer;
        DeviceTextureId texture;
        int32_t extra = 0;
        int32_t attribute = 2;
    };
    // Bit 31 of an output slot's bind point: the slot holds a texture.
    static constexpr uint32_t kOutputIsTexture = 0x80000000u;
    // What one kernel needs at dispatch. Setting a resource on one kernel leaves the others as
    // they are.
    struct KernelBinding
    {
        ComputeProgramHandle program;
        // Indexed by the constant buffer's position in the variant; -1 where the kernel does not
        // use that buffer.
        int32_t constantBufferBindPoints[kMaxBindings];
        std::vector<TextureSlot> textures;
        // Sampler in the upper 16 bits, bind point in the lower 16.
        std::vector<int32_t> samplers;
        std::vector<BufferSlot> inBuffers;
        std::vector<BufferSlot> outputs;
        // Filled by the device when the program is resolved; SetValue takes the uniform locations
        // from it.
        ComputeKernelRecord reported;
    };

    void CreateResources();
    void ReleaseResources();
    bool PrepareDispatch(int kernel);
    void FinishDispatch(int kernel);

    TransferVector<ComputeShaderVariant> m_Variants;
    std::vector<KernelBinding> m_Kernels;
    // The CPU copies of all constant buffers in one block; buffer i starts at
    // m_ConstantOffsets[i].
    DynamicArray<uint8_t> m_ConstantData{kMemShader};
    uint32_t m_ConstantOffsets[kMaxBindings] = {};
    uint32_t m_ConstantSizes[kMaxBindings] = {};
    ComputeConstantBufferHandle m_ConstantBuffers[kMaxBindings] = {};
    // Only the first m_ConstantBufferCount entries of the three arrays above are in use.
    int m_ConstantBufferCount = 0;
    // Bit i is set when buffer i has changed, and cleared once a kernel that binds the buffer was
    // dispatched.
    uint32_t m_DirtyMask = 0;
};
