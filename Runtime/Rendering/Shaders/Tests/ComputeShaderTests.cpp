/*
 * Tests how a compute shader picks a variant for the device, uploads its values and reports
 * errors, using a logging device that hands out program handles. Each test calls Use first, which
 * installs a device of the chosen renderer and produces the shader, then fills in variants and
 * calls OnCreatedOrLoaded, which creates the programs. The results are read from the device log,
 * the captured messages or the shader's own state. TearDown undoes the global device and caps
 * settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// Replaces the contents with the items, pushed from left to right, so argument order becomes index
// order.
template <class Vector, class... Items> void Fill(Vector& vector, const Items&... items)
{
    vector.clear();
    (vector.push_back(items), ...);
}

FastPropertyName Id(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// A device of a chosen renderer that hands out programs and reports one
// uniform per kernel for "_Uniform".
class ComputeTestDevice : public LoggingGfxDevice
{
public:
    explicit ComputeTestDevice(GraphicsApiKind renderer) { m_Renderer = renderer; }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        LoggingGfxDevice::CreateComputeProgram(code, size);
        // The handles count up from 1, so each program gets a distinct value that is not null.
        return ComputeProgramHandle{reinterpret_cast<void*>(uintptr_t(++m_Programs))};
    }
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelRecord* kernel,
                                        const ComputeConstantBufferHandle* buffers, int32_t count,
                                        bool resolved) override
    {
        LoggingGfxDevice::ResolveComputeProgramResources(program, kernel, buffers, count, resolved);
        // Added for every kernel that is resolved, so one "_Uniform" value concerns all three
        // kernels of a variant.
        kernel->uniforms.push_back(ComputeUniformEntry{Id("_Uniform").index, 7, 16});
    }

private:
    int m_Programs = 0;
};

// Builds three kernels and one 32-byte buffer, with the single float "_Scale" at byte 0 and the
// four-float "_Vector" at byte 16. The tests rely on these offsets and on the kernel order.
ComputeShaderVariant MakeVariant(int32_t renderer, int32_t level)
{
    ComputeShaderVariant variant;
    variant.targetRenderer = renderer;
    variant.targetLevel = level;
    ComputeShaderCB cb;
    cb.name = Id("Globals");
    cb.byteSize = 32;
    ComputeShaderParam scale;
    scale.name = Id("_Scale");
    scale.offset = 0;
    scale.rowCount = 1;
    scale.colCount = 1;
    ComputeShaderParam vector;
    vector.name = Id("_Vector");
    vector.offset = 16;
    vector.rowCount = 1;
    vector.colCount = 4;
    Fill(cb.params, scale, vector);
    Fill(variant.constantBuffers, cb);
    for (const char* name : {"KernelA", "KernelB", "KernelC"})
    {
        ComputeShaderKernel kernel;
        kernel.name = Id(name);
        kernel.code.Assign(reinterpret_cast<const uint8_t*>("code"), 4);
        kernel.threadGroupSize.PushBack(8);
        kernel.threadGroupSize.PushBack(4);
        kernel.threadGroupSize.PushBack(1);
        // KernelC leaves the buffer out, so a test can show that dispatching it uploads nothing.
        if (strcmp(name, "KernelC") != 0)
        {
            ComputeShaderResource resource;
            resource.name = Id("Globals");
            kernel.cbs.push_back(resource);
        }
        variant.kernels.push_back(kernel);
    }
    return variant;
}

class ComputeShaderTest : public ::testing::Test
{
protected:
    void Use(GraphicsApiKind renderer)
    {
        // Pending creates are run before the device is replaced, and the shader is produced only
        // after the new device and the caps are in place.
        RunDeferredCreates();
        device.reset(new ComputeTestDevice(renderer));
        SetGfxDeviceForThread(device.get());
        GetGraphicsCaps().hasComputeShaders = true;
        shader = Object::Produce<ComputeShader>();
    }
    void TearDown() override
    {
        // The shader goes first, while its device is still installed and alive.
        DestroyObjectInstance(shader);
        SetGfxDeviceForThread(nullptr);
        GetGraphicsCaps().hasComputeShaders = false;
        GetGraphicsCaps().computeLevel = 0;
    }
    int Count(const char* prefix)
    {
        int count = 0;
        for (const std::string& line : device->GetLog())
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    std::unique_ptr<ComputeTestDevice> device;
    ComputeShader* shader = nullptr;
};

TEST_F(ComputeShaderTest, SharedConstantBufferIsUploadedOnceUntilAValueChanges)
{
    Use(kGfxApiD3D11);
    Fill(shader->GetVariants(), MakeVariant(kGfxApiVulkan, 0), MakeVariant(kGfxApiD3D11, 0));
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    // Only the variant for this renderer is used: three programs for its three kernels, not six
    // for both variants.
    EXPECT_EQ(Count("CreateComputeProgram"), 3);
    const int a = shader->FindKernel(Id("KernelA"));
    const int b = shader->FindKernel(Id("KernelB"));
    const int c = shader->FindKernel(Id("KernelC"));
    ASSERT_EQ(b, 1);
    uint32_t sizes[3];
    EXPECT_TRUE(shader->GetKernelThreadGroupSizes(a, sizes));
    EXPECT_EQ(sizes[0], 8u);
    EXPECT_FALSE(shader->GetKernelThreadGroupSizes(5, sizes));

    const float values[4] = {2, 3, 4, 5};
    // Offers 16 bytes to a one-float parameter; only the first 4 may be stored, or the
    // neighbouring bytes would be overwritten.
    shader->SetValue(Id("_Scale"), sizeof(values), values);
    float stored[8];
    memcpy(stored, shader->GetConstantBufferData(0), sizeof(stored));
    EXPECT_EQ(stored[0], 2.0f);
    EXPECT_EQ(stored[1], 0.0f); // a float covers 4 bytes only
    // Bit 0 stands for constant buffer 0, the only one here.
    EXPECT_EQ(shader->GetDirtyMask(), 1u);

    EXPECT_TRUE(shader->Dispatch(c, 1, 1, 1));
    EXPECT_EQ(shader->GetDirtyMask(), 1u); // C does not bind the buffer
    // KernelA binds the buffer, so its dispatch uploads the change and clears the bit that KernelC
    // left set.
    EXPECT_TRUE(shader->Dispatch(a, 1, 1, 1));
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    // Clearing the log here leaves only the calls of KernelB's dispatch to be counted.
    device->ClearLog();
    EXPECT_TRUE(shader->Dispatch(b, 2, 2, 1));
    ASSERT_EQ(Count("UpdateComputeConstantData"), 1);
    // The second dispatch passes an empty dirty mask: nothing is uploaded again.
    for (const std::string& line : device->GetLog())
    {
        if (line.rfind("UpdateComputeConstantData", 0) == 0)
        {
            EXPECT_NE(line.find(", 0, 32, "), std::string::npos) << line;
        }
    }
    EXPECT_EQ(Count("DispatchComputeProgram(@"), 1);
    EXPECT_EQ(Count("SetComputeUniform"), 0);
}

TEST_F(ComputeShaderTest, MissingVariantsAndErrors)
{
    Use(kGfxApiD3D11);
    // The only variant is for another renderer, so the shader has no kernels on this device and
    // even index 0 is out of range.
    Fill(shader->GetVariants(), MakeVariant(kGfxApiVulkan, 0));
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    LogCapture log;
    EXPECT_EQ(shader->FindKernel(Id("KernelA")), -1);
    EXPECT_EQ(log.Count("Kernel 'KernelA' not found"), 1u);
    EXPECT_FALSE(shader->HasKernel(Id("KernelA")));
    EXPECT_FALSE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(log.Count("Kernel index (0) out of range"), 1u);
    EXPECT_FALSE(shader->SetBuffer(3, Id("_Buf"), nullptr));
    EXPECT_EQ(log.Count("Kernel index (3) out of range"), 1u);
    EXPECT_FALSE(shader->SetTexture(3, Id("_Tex"), DeviceTextureId{1}, 2));
    // With the capability off, the dispatch that failed on its index before now reports the
    // missing platform support.
    GetGraphicsCaps().hasComputeShaders = false;
    EXPECT_FALSE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(log.Count("Platform does not support compute shaders"), 1u);
}

TEST_F(ComputeShaderTest, OpenGLCoreValuesGoThroughUniformsAndLevelsChooseTheVariant)
{
    Use(kGfxApiOpenGLCore);
    // The device level is 7, so the variants of level 3, 5 and 6 fit and 9 is too high. The
    // highest that fits, 6, must win, and its renamed first kernel shows that it did.
    GetGraphicsCaps().computeLevel = 7;
    ComputeShaderVariant low = MakeVariant(kGfxApiOpenGLCore, 3);
    ComputeShaderVariant mid = MakeVariant(kGfxApiOpenGLCore, 5);
    ComputeShaderVariant high = MakeVariant(kGfxApiOpenGLCore, 6);
    high.kernels[0].name = Id("HighKernel");
    Fill(shader->GetVariants(), low, mid, high, MakeVariant(kGfxApiOpenGLCore, 9));
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_TRUE(shader->HasKernel(Id("HighKernel")));
    EXPECT_EQ(&shader->GetVariant(kGfxApiOpenGLCore, 6), &shader->GetVariants()[2]);
    const float value[4] = {1, 2, 3, 4};
    shader->SetValue(Id("_Uniform"), 16, value);
    shader->SetValue(Id("_Scale"), 4, value);
    // "_Uniform" is set once for each of the three kernels. "_Scale" is in no kernel's uniform
    // list and adds no call.
    EXPECT_EQ(Count("SetComputeUniform"), 3);
    // On this renderer the shader makes no constant buffers, neither its own copy of the data nor
    // device ones.
    EXPECT_EQ(shader->GetConstantBufferData(0), nullptr);
    EXPECT_EQ(Count("CreateComputeConstantBuffers"), 0);
}

TEST_F(ComputeShaderTest, VariantsRoundTripThroughTheBinaryForm)
{
    Use(kGfxApiD3D11);
    Fill(shader->GetVariants(), MakeVariant(kGfxApiD3D11, 0));
    DynamicArray<uint8_t> data(kMemSerialization);
    // Writes the shader to memory and reads it into a second object. The checks pick the second
    // kernel and the second parameter, so order and nested arrays must survive as well as the
    // names.
    WriteObjectToBuffer(data, *shader, 0);
    ComputeShader* copy = Object::Produce<ComputeShader>();
    ASSERT_TRUE(ReadObjectFromBuffer(*copy, data, 0));
    ASSERT_EQ(copy->GetVariants().size(), 1u);
    const ComputeShaderKernel& kernel = copy->GetVariants()[0].kernels[1];
    EXPECT_STREQ(kernel.name.GetName(), "KernelB");
    EXPECT_EQ(kernel.threadGroupSize.Size(), 3u);
    EXPECT_EQ(kernel.code.Size(), 4u);
    EXPECT_STREQ(copy->GetVariants()[0].constantBuffers[0].params[1].name.GetName(), "_Vector");
    DestroyObjectInstance(copy);
}
} // namespace
