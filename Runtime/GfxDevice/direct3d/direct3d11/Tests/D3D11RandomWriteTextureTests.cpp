// Random-write render textures of the Direct3D 11 device written by compute
// (lavapipe, validation layer): each kind of surface gets its view, a kernel
// writes the texture through it and a second kernel reads what was written
// through the texture's shader view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
constexpr uint32_t kRandomWrite = 0x10;
constexpr int32_t kSize = 16;

std::vector<uint8_t> Finish(DXBCTokenWriter& w)
{
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}

// Groups of 8 x 8 threads; each writes (x / 255, y / 255, 0, 1) at its
// (x, y) of the typed 2D view u0.
std::vector<uint8_t> WriteCoordinatesKernel()
{
    DXBCTokenWriter w(DXBCProgramType::Compute);
    w.DeclareGlobalFlags(0);
    w.DeclareTypedUnorderedAccess(0, DXBCResourceDimension::Texture2D);
    w.DeclareThreadIdInput(0x3);
    w.DeclareTemps(1);
    w.DeclareThreadGroup(8, 8, 1);
    w.Instruction(DXBCOpcode::UToF, {DXBCTemp(0).Mask(0x3), DXBCThreadId().Swizzle(0, 1, 0, 0)});
    const float step = 1.0f / 255.0f;
    w.Instruction(DXBCOpcode::Mul,
                  {DXBCTemp(0).Mask(0x3), DXBCTemp(0).Swizzle(0, 1, 0, 0), DXBCImmediate(step, step, 0, 0)});
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(0xC), DXBCImmediate(0.0f, 0.0f, 0.0f, 1.0f)});
    w.Instruction(DXBCOpcode::StoreUavTyped, {DXBCUnorderedAccess(0), DXBCThreadId().Swizzle(0, 1, 1, 1), DXBCTemp(0)});
    return Finish(w);
}

// Groups of 8 x 8 threads; each loads its texel of texture t0 (mip 0) and
// stores red and green as two floats at word 2 (y * 16 + x) of raw u0.
std::vector<uint8_t> ReadTextureKernel()
{
    DXBCTokenWriter w(DXBCProgramType::Compute);
    w.DeclareGlobalFlags(0);
    w.DeclareResource(0, DXBCResourceDimension::Texture2D);
    w.DeclareRawUnorderedAccess(0);
    w.DeclareThreadIdInput(0x7);
    w.DeclareTemps(2);
    w.DeclareThreadGroup(8, 8, 1);
    w.Instruction(DXBCOpcode::IMad, {DXBCTemp(0).Mask(0x1), DXBCThreadId().Select(1), DXBCImmediateBits(kSize),
                                     DXBCThreadId().Select(0)});
    w.Instruction(DXBCOpcode::IShl, {DXBCTemp(0).Mask(0x1), DXBCTemp(0).Select(0), DXBCImmediateBits(3)});
    w.Instruction(DXBCOpcode::Ld, {DXBCTemp(1), DXBCThreadId().Swizzle(0, 1, 2, 2), DXBCResourceRegister(0)});
    w.Instruction(DXBCOpcode::StoreRaw,
                  {DXBCUnorderedAccess(0).Mask(0x3), DXBCTemp(0).Select(0), DXBCTemp(1).Swizzle(0, 1, 0, 0)});
    return Finish(w);
}

// One thread loading texel 0 of t0 and storing it at 0 of the typed u0, of
// the dimensions and return type given.
std::vector<uint8_t> LoadStoreKernel(DXBCResourceDimension unordered, DXBCResourceDimension view, uint32_t returned)
{
    DXBCTokenWriter w(DXBCProgramType::Compute);
    w.DeclareGlobalFlags(0);
    w.DeclareResource(0, view, returned);
    w.DeclareTypedUnorderedAccess(0, unordered, returned);
    w.DeclareThreadIdInput(0x1);
    w.DeclareTemps(1);
    w.DeclareThreadGroup(1, 1, 1);
    w.Instruction(DXBCOpcode::Ld, {DXBCTemp(0), DXBCThreadId().Swizzle(0, 0, 0, 0), DXBCResourceRegister(0)});
    w.Instruction(DXBCOpcode::StoreUavTyped, {DXBCUnorderedAccess(0), DXBCThreadId().Swizzle(0, 0, 0, 0), DXBCTemp(0)});
    return Finish(w);
}

ComputeBufferHandle Id(uintptr_t id)
{
    return {reinterpret_cast<void*>(id)};
}

struct SurfaceCase
{
    const char* name;
    int32_t depth;
    int32_t dimension;
    uint32_t flags;
};
// 2D, mip-mapped 2D, 3D of 4 slices and a 2D array of 3. (An sRGB one is
// left out: vkd3d makes its sRGB views of a storage image without limiting
// their usage, which the validation layer reports.)
constexpr SurfaceCase kSurfaces[] = {
    {"plain", 1, 2, kRandomWrite},
    {"mipmapped", 1, 2, kRandomWrite | 0x2},
    {"volume", 4, 3, kRandomWrite},
    {"array", 3, 5, kRandomWrite},
};

// The entry's view: dimension, format, mip and the slices it covers.
std::string DescribeView(const D3D11TextureEntry* entry)
{
    if (entry == nullptr || entry->unorderedAccessView == nullptr)
        return "none";
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc = {};
    static_cast<ID3D11UnorderedAccessView*>(entry->unorderedAccessView)->GetDesc(&desc);
    std::string text = std::to_string(desc.ViewDimension) + " " + std::to_string(desc.Format);
    if (desc.ViewDimension == D3D11_UAV_DIMENSION_TEXTURE3D)
        return text + " " + std::to_string(desc.Texture3D.MipSlice) + " " + std::to_string(desc.Texture3D.WSize);
    if (desc.ViewDimension == D3D11_UAV_DIMENSION_TEXTURE2DARRAY)
        return text + " " + std::to_string(desc.Texture2DArray.MipSlice) + " " +
               std::to_string(desc.Texture2DArray.ArraySize);
    return text + " " + std::to_string(desc.Texture2D.MipSlice);
}

// Runs the write kernel on a texture id's view (through the high bit of the
// slot, or through flag 1), then the read kernel on its shader view; the
// texels whose red and green are not their coordinates.
int WriteAndReadBack(GfxDeviceD3D11& device, int32_t texture, bool highBit)
{
    const std::vector<uint8_t> write = WriteCoordinatesKernel();
    const std::vector<uint8_t> read = ReadTextureKernel();
    ComputeProgramHandle writer = device.CreateComputeProgram(write.data(), write.size());
    ComputeProgramHandle reader = device.CreateComputeProgram(read.data(), read.size());
    const int32_t uavIds[1] = {texture};
    const int32_t uavSlots[1] = {highBit ? int32_t(0x80000000u) : 0};
    const int32_t uavFlags[1] = {highBit ? 0 : 1};
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, uavIds,
                               uavSlots, nullptr, uavFlags, nullptr);
    device.DispatchComputeProgram(writer, 2, 2, 1);

    const ComputeBufferHandle out = Id(77);
    device.CreateComputeBuffer(out, kSize * kSize * 2, 4, 0x1);
    const DeviceTextureId textures[1] = {{int32_t(texture)}};
    const int32_t textureSlots[1] = {0 | (0xFFFF << 16)};
    const int32_t outIds[1] = {77}, outSlots[1] = {0}, outFlags[1] = {0};
    device.SetComputeResources(1, textures, textureSlots, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, outIds,
                               outSlots, nullptr, outFlags, nullptr);
    device.DispatchComputeProgram(reader, 2, 2, 1);
    std::vector<float> texels(kSize * kSize * 2, -1.0f);
    device.GetComputeBufferData(out, texels.data(), texels.size() * sizeof(float));
    int wrong = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const float* texel = &texels[size_t(y * kSize + x) * 2];
            wrong += std::lround(texel[0] * 255.0f) != x || std::lround(texel[1] * 255.0f) != y;
        }
    device.DestroyComputeBuffer(out);
    device.DestroyComputeProgram(&writer);
    device.DestroyComputeProgram(&reader);
    return wrong;
}
} // namespace

TEST(D3D11RandomWriteTextureChild, DISABLED_RandomWrite)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    int32_t id = 60;
    for (const SurfaceCase& c : kSurfaces)
    {
        RenderSurfaceHandle surface = device.CreateRenderColorSurface(DeviceTextureId{int32_t(id)}, kSize, kSize, 1,
                                                                      c.depth, c.dimension, 0, c.flags);
        ReportGLChildValue(c.name, DescribeView(FindD3D11TextureEntry(DeviceTextureId{int32_t(id)})));
        device.DestroyRenderSurface(&surface);
        ++id;
    }
    // Without the flag there is no view, and a kernel bound to it is skipped.
    RenderSurfaceHandle plain = device.CreateRenderColorSurface(DeviceTextureId{70}, kSize, kSize, 1, 1, 2, 0, 0);
    ReportGLChildValue("withoutFlag", DescribeView(FindD3D11TextureEntry(DeviceTextureId{70})));
    device.DestroyRenderSurface(&plain);

    // Kernels whose slots hold nothing read and write the null views of
    // their declared dimensions and value kinds: the dispatches run, silent
    // under validation. (vkd3d has no null 3D or cube views.)
    using D = DXBCResourceDimension;
    struct Declared
    {
        D unordered, view;
        uint32_t returned;
    };
    const Declared declared[] = {{D::Texture2D, D::Texture2D, kDXBCReturnFloat4},
                                 {D::Texture2DArray, D::Texture2DArray, kDXBCReturnFloat4},
                                 {D::Buffer, D::Buffer, kDXBCReturnFloat4},
                                 {D::Buffer, D::Buffer, 0x4444},
                                 {D::Buffer, D::Buffer, 0x3333}};
    for (const Declared& d : declared)
    {
        const std::vector<uint8_t> code = LoadStoreKernel(d.unordered, d.view, d.returned);
        ComputeProgramHandle kernel = device.CreateComputeProgram(code.data(), code.size());
        device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
        device.DispatchComputeProgram(kernel, 1, 1, 1);
        device.DestroyComputeProgram(&kernel);
    }
    device.Flush();

    RenderSurfaceHandle target =
        device.CreateRenderColorSurface(DeviceTextureId{71}, kSize, kSize, 1, 1, 2, 0, kRandomWrite);
    ReportGLChildValue("flagOne", WriteAndReadBack(device, 71, false));
    // Bound as the colour target, the texture gives way to the back buffer
    // before the kernel writes it.
    RenderTargetSetup setup = {};
    setup.color[0] = target.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(&setup);
    ID3D11RenderTargetView* bound = device.GetBoundRenderTargetView(0);
    ReportGLChildValue("highBit", WriteAndReadBack(device, 71, true));
    ReportGLChildValue("offTarget",
                       std::to_string(bound != nullptr) + std::to_string(device.GetBoundRenderTargetView(0) != bound));
    device.DestroyRenderSurface(&target);
    device.PresentFrame();
}

TEST(D3D11RandomWriteTextureTest, KernelsWriteRandomWriteRenderTexturesThroughTheirViews)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r =
        RunGLChildTest("D3D11RandomWriteTextureChild.DISABLED_RandomWrite", D3D12Environment("randomWrite"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    // Typed views of the linear format (28, R8G8B8A8_UNORM) on mip 0 over
    // every slice: 2D (4), 3D (8) of 4 slices, 2D array (5) of 3.
    EXPECT_EQ(r.Get("plain"), "4 28 0");
    EXPECT_EQ(r.Get("mipmapped"), "4 28 0");
    EXPECT_EQ(r.Get("volume"), "8 28 0 4");
    EXPECT_EQ(r.Get("array"), "5 28 0 3");
    EXPECT_EQ(r.Get("withoutFlag"), "none");
    EXPECT_EQ(r.Get("flagOne"), "0");
    EXPECT_EQ(r.Get("highBit"), "0");
    EXPECT_EQ(r.Get("offTarget"), "11");
    EXPECT_EQ(r.Get("cleaned"), "1");
}
