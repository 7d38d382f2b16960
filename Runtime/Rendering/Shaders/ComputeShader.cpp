/*
 * Turns the variant that matches the active device into programs, constant buffers and slot
 * tables, and feeds them to the device at dispatch. OnCreatedOrLoaded builds the tables; the
 * setters only fill them, except for uniforms, which go to the device at once. Both dispatch calls
 * run PrepareDispatch, issue the work and then run FinishDispatch. A kernel index is a position in
 * the variant's kernel list and in m_Kernels alike, so the two must keep the same order. Constant
 * data is shared by all kernels, while textures and buffers are held per kernel. A rebuild drops
 * whatever was set before.
 */
#include "Runtime/Rendering/Shaders/ComputeShader.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"

namespace
{
bool IsOpenGLRenderer(int32_t renderer)
{
    return renderer == kGfxApiOpenGLES2 || renderer == kGfxApiOpenGLES3 || renderer == kGfxApiOpenGLCore;
}

int32_t ActiveRenderer()
{
    const GfxDevice* device = GetGfxDeviceOrMain();
    return device != nullptr ? device->GetRenderer() : kGfxApiNull;
}

// Levels 1 to 4 form one family and all other values the second: 2 and 4 match, 5 and 7 match, 4
// and 5 do not.
bool SameFamily(int32_t a, int32_t b)
{
    return (a >= 1 && a <= 4) == (b >= 1 && b <= 4);
}
} // namespace

// Fewer than 2 rows means a scalar or vector of 4 bytes a column, but as an array each element
// takes 16 bytes whatever its width. With more rows each column takes 16 bytes. So 3 columns cover
// 12 bytes, an array of 5 such vectors 80, a 4 by 4 matrix 64 and an array of 2 of them 128. An
// arraySize of 0 means no array.
uint32_t ComputeShaderParam::GetByteSize() const
{
    if (rowCount < 2)
        return arraySize >= 1 ? 16u * uint32_t(arraySize) : 4u * uint32_t(colCount < 0 ? 0 : colCount);
    const uint32_t matrix = 16u * uint32_t(colCount < 0 ? 0 : colCount);
    return arraySize >= 1 ? matrix * uint32_t(arraySize) : matrix;
}

template <class TransferFunction> void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Beyond the base class data only the variants are stored; programs, slots and constant data
    // are rebuilt from them.
    transfer.Transfer(m_Variants, "variants");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)

ComputeShader::ComputeShader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

ComputeShader::~ComputeShader()
{
    // After BeforeDestroy this finds no kernels and a count of 0, so it makes no second destroy
    // call to the device.
    ReleaseResources();
}

void ComputeShader::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ComputeShader>(registry, {kClassID, "ComputeShader"});
}

void ComputeShader::BeforeDestroy()
{
    ReleaseResources();
    Super::BeforeDestroy();
}

void ComputeShader::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    (void)awakeMode;
    // CreateResources releases first, so a repeated load replaces the device objects instead of
    // adding to them.
    CreateResources();
}

// The result refers to an element of m_Variants, so changes made through it stay in the object.
// OpenGL renderers are matched by level as well, the others by renderer alone.
ComputeShaderVariant& ComputeShader::GetVariant(int32_t renderer, int32_t level)
{
    const bool active = renderer == kActiveRenderer;
    // The caller's level is ignored here: the device supplies both values, and renderers outside
    // OpenGL get level 0.
    if (active)
    {
        renderer = ActiveRenderer();
        level = IsOpenGLRenderer(renderer) ? GetGraphicsCaps().computeLevel : 0;
    }
    if (IsOpenGLRenderer(renderer))
    {
        ComputeShaderVariant* best = nullptr;
        for (ComputeShaderVariant& variant : m_Variants)
        {
            if (variant.targetRenderer != renderer)
                continue;
            // An exact level wins at once, even if a lower one was noted earlier. Otherwise the
            // highest lower level is taken: on an active level of 4, stored levels 1 and 3 give 3.
            // A request for a named renderer accepts the exact level only.
            if (variant.targetLevel == level)
                return variant;
            // A lower level of the same family serves the active device.
            if (active && SameFamily(variant.targetLevel, level) && variant.targetLevel < level &&
                (best == nullptr || variant.targetLevel > best->targetLevel))
                best = &variant;
        }
        if (best != nullptr)
            return *best;
    }
    else
    {
        for (ComputeShaderVariant& variant : m_Variants)
            if (variant.targetRenderer == renderer)
                return variant;
    }
    // Callers get a reference in every case, so a miss adds a variant without kernels. The next
    // request with the same values finds that entry and adds no other.
    ComputeShaderVariant empty;
    empty.targetRenderer = renderer;
    empty.targetLevel = level;
    m_Variants.push_back(empty);
    return m_Variants.back();
}

// Brings the object back to the state before CreateResources. Without a device the destroy calls
// are skipped, but the tables are still emptied.
void ComputeShader::ReleaseResources()
{
    GfxDevice* device = GetGfxDeviceOrMain();
    // A kernel that never got a program has a null object and is passed over.
    for (KernelBinding& kernel : m_Kernels)
        if (device != nullptr && kernel.program.object != nullptr)
            device->DestroyComputeProgram(&kernel.program);
    m_Kernels.clear();
    // Needs the old count and handles, so it comes before both are reset below.
    if (device != nullptr && m_ConstantBufferCount != 0)
        device->DestroyComputeConstantBuffers(m_ConstantBufferCount, m_ConstantBuffers);
    for (ComputeConstantBufferHandle& handle : m_ConstantBuffers)
        handle = ComputeConstantBufferHandle{};
    m_ConstantBufferCount = 0;
    m_ConstantData.ClearDealloc();
    m_DirtyMask = 0;
}

// Builds everything a dispatch needs from the active variant. It also edits that variant: constant
// buffers are cleared for OpenGL and cut to kMaxBindings elsewhere.
void ComputeShader::CreateResources()
{
    ReleaseResources();
    GfxDevice* device = GetGfxDeviceOrMain();
    ComputeShaderVariant& variant = GetVariant(kActiveRenderer, 0);
    // The OpenGL renderers take values through uniforms.
    if (IsOpenGLRenderer(ActiveRenderer()))
        variant.constantBuffers.clear();
    // The offset, size and handle arrays have kMaxBindings entries, so a longer list would be
    // written past their end in the loop below.
    if (variant.constantBuffers.size() > size_t(kMaxBindings))
    {
        ErrorStringObject(
            FormatString("Compute shader '%s' has more than %d constant buffers", GetName(), kMaxBindings), this);
        variant.constantBuffers.resize(kMaxBindings);
    }
    for (ComputeShaderKernel& kernel : variant.kernels)
    {
        KernelBinding binding;
        // -1 marks a constant buffer this kernel does not use; FinishDispatch relies on it to tell
        // which dirty bits to keep.
        std::fill(std::begin(binding.constantBufferBindPoints), std::end(binding.constantBufferBindPoints), -1);
        const bool fits = kernel.cbs.size() <= size_t(kMaxBindings) && kernel.textures.size() <= size_t(kMaxBindings) &&
                          kernel.inBuffers.size() <= size_t(kMaxBindings) &&
                          kernel.outBuffers.size() <= size_t(kMaxBindings);
        // A kernel over the limit is still added to m_Kernels, just without a program. Later
        // kernels thus keep their indices, and PrepareDispatch rejects this one by its null
        // program.
        if (!fits)
            ErrorStringObject(
                FormatString("Kernel '%s' uses more than %d bindings of one kind", kernel.name.GetName(), kMaxBindings),
                this);
        else if (device != nullptr)
        {
            binding.program = device->CreateComputeProgram(kernel.code.Data(), kernel.code.Size());
            device->ResolveComputeProgramResources(binding.program, &binding.reported, m_ConstantBuffers,
                                                   static_cast<int32_t>(variant.constantBuffers.size()),
                                                   variant.resourcesResolved);
        }
        // Bind points are stored by the buffer's position in the variant, the same index that the
        // handles, offsets, sizes and dirty bits use. If the variant's buffer 2 is bound at point
        // 0 in this kernel, entry 2 holds 0.
        for (const ComputeShaderResource& cb : kernel.cbs)
            for (size_t i = 0; i < variant.constantBuffers.size(); ++i)
                if (variant.constantBuffers[i].name.index == cb.name.index)
                    binding.constantBufferBindPoints[i] = cb.bindPoint;
        for (const ComputeShaderResource& t : kernel.textures)
            binding.textures.push_back(TextureSlot{t.name, t.bindPoint, DeviceTextureId{}, 2});
        // Sampler and bind point share one integer: sampler 2 at point 5 becomes 0x00020005.
        // PrepareDispatch splits it again, so the bind point must fit in the low 16 bits.
        for (const ComputeShaderBuiltinSampler& s : kernel.builtinSamplers)
            binding.samplers.push_back((s.sampler << 16) | s.bindPoint);
        for (const ComputeShaderResource& b : kernel.inBuffers)
            binding.inBuffers.push_back(BufferSlot{b.name, uint32_t(b.bindPoint), b.counter, {}, {}, 0, 2});
        for (const ComputeShaderResource& b : kernel.outBuffers)
            binding.outputs.push_back(BufferSlot{b.name, uint32_t(b.bindPoint), b.counter, {}, {}, 0, 2});
        m_Kernels.push_back(binding);
    }
    // The CPU copies lie one after the other.
    uint32_t total = 0;
    m_ConstantBufferCount = static_cast<int>(variant.constantBuffers.size());
    // Each offset is the sum of the sizes before it: sizes 64, 16 and 32 give offsets 0, 64 and 80
    // and a total of 112.
    for (int i = 0; i < m_ConstantBufferCount; ++i)
    {
        m_ConstantOffsets[i] = total;
        m_ConstantSizes[i] = static_cast<uint32_t>(variant.constantBuffers[i].byteSize);
        total += m_ConstantSizes[i];
    }
    m_ConstantData.Resize(total, 0);
    m_DirtyMask = 0;
    // Reads the sizes filled in by the loop above, so it must follow it.
    if (device != nullptr && m_ConstantBufferCount != 0)
        device->CreateComputeConstantBuffers(m_ConstantBufferCount, m_ConstantSizes, m_ConstantBuffers);
}

// The index returned is what the setters and dispatch calls take. Names are compared by property
// index, not by text. The -1 of a miss fails the range check in each of those calls.
int ComputeShader::FindKernel(FastPropertyName name)
{
    const ComputeShaderVariant& variant = GetVariant(kActiveRenderer, 0);
    for (size_t i = 0; i < variant.kernels.size(); ++i)
        if (variant.kernels[i].name.index == name.index)
            return static_cast<int>(i);
    ErrorStringObject(FormatString("Kernel '%s' not found", name.GetName()), this);
    return -1;
}

// The same search as FindKernel, but a miss is no error and logs nothing.
bool ComputeShader::HasKernel(FastPropertyName name)
{
    const ComputeShaderVariant& variant = GetVariant(kActiveRenderer, 0);
    for (const ComputeShaderKernel& kernel : variant.kernels)
        if (kernel.name.index == name.index)
            return true;
    return false;
}

// Leaves sizes untouched when it returns false.
bool ComputeShader::GetKernelThreadGroupSizes(int kernel, uint32_t sizes[3])
{
    const ComputeShaderVariant& variant = GetVariant(kActiveRenderer, 0);
    if (kernel < 0 || size_t(kernel) >= variant.kernels.size())
        return false;
    const DynamicArray<uint32_t>& stored = variant.kernels[size_t(kernel)].threadGroupSize;
    // Dimensions that are not stored count as 1: a stored 8, 8 is reported as 8, 8, 1.
    for (size_t i = 0; i < 3; ++i)
        sizes[i] = i < stored.Size() ? stored[i] : 1;
    return true;
}

// Looks for the name among the constant buffer parameters first and copies the value into the CPU
// block, which reaches the device at the next dispatch. Only a name found in no constant buffer is
// tried as a uniform.
void ComputeShader::SetValue(FastPropertyName name, size_t bytes, const void* data)
{
    if (data == nullptr)
        return;
    const ComputeShaderVariant& variant = GetVariant(kActiveRenderer, 0);
    // The count dates from the last build while the variant is looked up now, so the loop stays
    // within both.
    for (int i = 0; i < m_ConstantBufferCount && size_t(i) < variant.constantBuffers.size(); ++i)
    {
        for (const ComputeShaderParam& param : variant.constantBuffers[size_t(i)].params)
        {
            if (param.name.index != name.index)
                continue;
            size_t size = param.GetByteSize();
            // Copies the smaller of the two sizes: 12 bytes given for a 16-byte parameter leave
            // its last 4 bytes as they were, and surplus input is dropped.
            size = size < bytes ? size : bytes;
            // The value must lie within its buffer's copy.
            if (param.offset < 0 || uint64_t(param.offset) + size > m_ConstantSizes[i])
                return;
            memcpy(m_ConstantData.Data() + m_ConstantOffsets[i] + param.offset, data, size);
            // Bit i stands for constant buffer i; with at most 16 buffers the mask always has
            // room.
            m_DirtyMask |= 1u << i;
            return;
        }
    }
    GfxDevice* device = GetGfxDeviceOrMain();
    if (device == nullptr)
        return;
    // Each program has its own uniform location, so the value is sent to every kernel that
    // reported the name.
    for (KernelBinding& kernel : m_Kernels)
        for (const ComputeUniformEntry& uniform : kernel.reported.uniforms)
            if (uniform.nameID == name.index)
                device->SetComputeUniform(kernel.program, uniform.location, static_cast<int32_t>(bytes), data);
}

// True means the kernel index was valid, not that a slot of that name exists. An unknown name
// changes nothing and logs nothing.
bool ComputeShader::SetTexture(int kernel, FastPropertyName name, DeviceTextureId texture, int32_t attribute)
{
    if (kernel < 0 || size_t(kernel) >= m_Kernels.size())
        return false;
    KernelBinding& binding = m_Kernels[size_t(kernel)];
    // All input slots of the name are set, whereas the output loop below stops at its first match.
    for (TextureSlot& slot : binding.textures)
        if (slot.name.index == name.index)
        {
            slot.texture = texture;
            slot.attribute = attribute;
        }
    for (BufferSlot& slot : binding.outputs)
        if (slot.name.index == name.index)
        {
            slot.texture = texture;
            slot.attribute = attribute;
            // An output slot can hold a texture or a buffer, and this bit tells PrepareDispatch
            // which of the two fields to read.
            slot.bindPoint |= kOutputIsTexture;
            break;
        }
    return true;
}

bool ComputeShader::SetBuffer(int kernel, FastPropertyName name, ComputeBuffer* buffer)
{
    if (kernel < 0 || size_t(kernel) >= m_Kernels.size())
    {
        ErrorStringObject(FormatString("Kernel index (%i) out of range", kernel), this);
        return false;
    }
    // The slot keeps the handle as it is at this call, not the buffer object. A null buffer stores
    // an empty handle and so unbinds the slot.
    const ComputeBufferHandle handle = buffer != nullptr ? buffer->GetHandle() : ComputeBufferHandle{};
    KernelBinding& binding = m_Kernels[size_t(kernel)];
    for (BufferSlot& slot : binding.inBuffers)
        if (slot.name.index == name.index)
        {
            slot.buffer = handle;
            break;
        }
    for (BufferSlot& slot : binding.outputs)
        if (slot.name.index == name.index)
        {
            slot.buffer = handle;
            // Clears the texture mark that an earlier SetTexture may have left; otherwise the
            // dispatch would go on using the old texture.
            slot.bindPoint &= ~kOutputIsTexture;
            break;
        }
    return true;
}

// Checks that the kernel can run, then hands program, constant data and resources to the device in
// that order. The index is tested before m_Kernels is read. On false nothing was sent, and the
// dirty bits are unchanged.
bool ComputeShader::PrepareDispatch(int kernel)
{
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        ErrorStringObject("Platform does not support compute shaders", this);
        return false;
    }
    if (kernel < 0 || size_t(kernel) >= m_Kernels.size())
    {
        ErrorStringObject(FormatString("Kernel index (%i) out of range", kernel), this);
        return false;
    }
    KernelBinding& binding = m_Kernels[size_t(kernel)];
    GfxDevice* device = GetGfxDeviceOrMain();
    if (binding.program.object == nullptr || device == nullptr)
    {
        ErrorStringObject(FormatString("Kernel at index (%i) is invalid", kernel), this);
        return false;
    }
    device->PrepareComputeProgram(binding.program);
    // The whole CPU block goes along with the dirty mask and this kernel's bind points. The mask
    // is cleared only later, in FinishDispatch.
    if (m_ConstantBufferCount != 0)
        device->UpdateComputeConstantData(m_ConstantBufferCount, m_ConstantBuffers, m_DirtyMask,
                                          static_cast<int32_t>(m_ConstantData.Size()), m_ConstantData.Data(),
                                          m_ConstantSizes, m_ConstantOffsets, binding.constantBufferBindPoints);
    // The slots are spread into parallel arrays: entry n of each array in a group describes the
    // same slot, so every loop below must push to all arrays of its group.
    std::vector<DeviceTextureId> textures;
    std::vector<int32_t> textureBindPoints, textureMips, bufferBindPoints, samplerIDs, samplerBindPoints, uavIDs,
        uavBindPoints, uavMips, uavFlags;
    std::vector<uint64_t> samplerPairs, uavPairs;
    for (const TextureSlot& slot : binding.textures)
    {
        textures.push_back(slot.texture);
        textureBindPoints.push_back(slot.bindPoint);
        textureMips.push_back(slot.attribute);
    }
    for (const BufferSlot& slot : binding.inBuffers)
        bufferBindPoints.push_back(static_cast<int32_t>(slot.bindPoint));
    for (int32_t packed : binding.samplers)
    {
        samplerIDs.push_back(packed >> 16);
        samplerBindPoints.push_back(packed & 0xFFFF);
        samplerPairs.push_back(uint64_t(uint32_t(packed)));
    }
    for (const BufferSlot& slot : binding.outputs)
    {
        const bool isTexture = (slot.bindPoint & kOutputIsTexture) != 0;
        uavIDs.push_back(isTexture ? slot.texture.m_ID
                                   : static_cast<int32_t>(reinterpret_cast<intptr_t>(slot.buffer.object)));
        // The texture mark is taken off before the device sees the bind point: 0x80000003 is
        // passed as 3, with a flag of 1.
        uavBindPoints.push_back(static_cast<int32_t>(slot.bindPoint & ~kOutputIsTexture));
        uavMips.push_back(slot.attribute);
        uavFlags.push_back(isTexture ? 1 : 0);
        // The counter's bind point fills the upper 32 bits and its offset the lower: 1 and 4 give
        // 0x0000000100000004. The casts to uint32_t keep a negative offset from spreading into the
        // upper half.
        uavPairs.push_back(uint64_t(uint32_t(slot.counter.bindpoint)) << 32 | uint32_t(slot.counter.offset));
    }
    device->SetComputeResources(static_cast<int32_t>(textures.size()), textures.data(), textureBindPoints.data(),
                                textureMips.data(), static_cast<int32_t>(bufferBindPoints.size()),
                                bufferBindPoints.data(), static_cast<int32_t>(samplerIDs.size()), samplerIDs.data(),
                                samplerBindPoints.data(), samplerPairs.data(), static_cast<int32_t>(uavIDs.size()),
                                uavIDs.data(), uavBindPoints.data(), uavMips.data(), uavFlags.data(), uavPairs.data());
    return true;
}

// Clears the dirty bits of the constant buffers this kernel binds. With mask 101 in binary and
// only buffer 0 bound, 100 remains.
void ComputeShader::FinishDispatch(int kernel)
{
    // Buffers the kernel does not bind stay dirty for later kernels.
    const KernelBinding& binding = m_Kernels[size_t(kernel)];
    for (int i = 0; i < m_ConstantBufferCount; ++i)
        if (binding.constantBufferBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

// The device is not tested again because PrepareDispatch has already failed if there is none.
bool ComputeShader::Dispatch(int kernel, uint32_t x, uint32_t y, uint32_t z)
{
    if (!PrepareDispatch(kernel))
        return false;
    GetGfxDeviceOrMain()->DispatchComputeProgram(m_Kernels[size_t(kernel)].program, x, y, z);
    FinishDispatch(kernel);
    return true;
}

// As Dispatch, but the group counts come from the arguments buffer at the given offset. Null
// arguments return false without a log entry.
bool ComputeShader::DispatchIndirect(int kernel, ComputeBuffer* arguments, uint32_t offset)
{
    if (arguments == nullptr || !PrepareDispatch(kernel))
        return false;
    GetGfxDeviceOrMain()->DispatchComputeProgramIndirect(m_Kernels[size_t(kernel)].program, arguments->GetHandle(),
                                                         offset);
    FinishDispatch(kernel);
    return true;
}

// The pointer leads into m_ConstantData, so it holds only until the resources are next released or
// rebuilt. An index outside the current count gives null.
const uint8_t* ComputeShader::GetConstantBufferData(int index) const
{
    return index >= 0 && index < m_ConstantBufferCount ? m_ConstantData.Data() + m_ConstantOffsets[index] : nullptr;
}
