// Random-write targets of draws on the Direct3D 11 device (lavapipe,
// validation layer): a random-write render texture and a compute buffer set
// as targets join the colour target when the targets are bound, and a pixel
// program drawn on the layer's context writes both; clearing them binds the
// colour target alone again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// Serves as the width and height of the textures and as the word count of the buffer, so a pixel's
// x (0 to 15) is also a valid word index. Changing it resizes the viewport, the readbacks and the
// buffers together.
constexpr UINT kSize = 16;
constexpr uint32_t kTargetId = 80;
constexpr uint32_t kWrittenId = 81;
constexpr uintptr_t kBufferId = 90;

// Each pixel writes blue to its target, (1, 0.5, 0, 1) at its (x, y) of the
// typed 2D view u1 and x + 1000 at word x of the raw view u2.
std::vector<uint8_t> RandomWritePixelProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    // The views start at u1 because Direct3D 11 pixel programs number colour targets and
    // unordered-access views in one shared range: with one colour target, slot 0 is taken.
    w.DeclareTypedUnorderedAccess(1, DXBCResourceDimension::Texture2D);
    w.DeclareRawUnorderedAccess(2);
    w.DeclarePixelInputSystemValue(0, 0x3, kDXBCNamePosition, DXBCInterpolation::LinearNoPerspective);
    w.DeclareOutput(0, 0xF);
    w.DeclareTemps(1);
    w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0), DXBCImmediate(0.0f, 0.0f, 1.0f, 1.0f)});
    // Pixel positions arrive at pixel centres, and the conversion truncates: x = 3.5 becomes 3,
    // the integer column that the stores below use as their address.
    w.Instruction(DXBCOpcode::FToU, {DXBCTemp(0).Mask(0x3), DXBCInput(0).Swizzle(0, 1, 0, 0)});
    // The store takes a four-component address, of which a 2D view uses x and y. In RGBA8 the
    // value reads back as 0xff0080ff: 0.5 * 255 = 127.5 rounds to 0x80 in green.
    w.Instruction(DXBCOpcode::StoreUavTyped,
                  {DXBCUnorderedAccess(1), DXBCTemp(0).Swizzle(0, 1, 1, 1), DXBCImmediate(1.0f, 0.5f, 0.0f, 1.0f)});
    // Raw views are addressed in bytes, so z becomes x * 4 and w becomes the value: column 3
    // stores 1003 at byte 12. The 16 rows of a column store the same value to the same word, so
    // the order in which pixels run does not matter.
    w.Instruction(DXBCOpcode::IShl, {DXBCTemp(0).Mask(0x4), DXBCTemp(0).Select(0), DXBCImmediateBits(2)});
    w.Instruction(DXBCOpcode::IAdd, {DXBCTemp(0).Mask(0x8), DXBCTemp(0).Select(0), DXBCImmediateBits(1000)});
    w.Instruction(DXBCOpcode::StoreRaw,
                  {DXBCUnorderedAccess(2).Mask(0x1), DXBCTemp(0).Select(2), DXBCTemp(0).Select(3)});
    w.Instruction(DXBCOpcode::Ret, {});
    const DXBCSignatureElement inputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0x3}};
    const DXBCSignatureElement outputs[] = {{"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0}};
    // The parts hold pointers to the local signature arrays and to the finished tokens, so the
    // program has to be written before this function returns.
    DXBCProgramParts parts = {inputs, 1, outputs, 1, &w.Finish()};
    return WriteDXBCProgram(parts);
}

// The texels of a 16 x 16 RGBA8 texture that are not `expected`
// (0xAABBGGRR); -1 when it cannot be read.
int WrongTexels(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Resource* texture, uint32_t expected)
{
    if (texture == nullptr)
        return -1;
    // A staging texture is what the CPU may map, and it can have no bind flags. The typeless
    // format belongs to the same family as the RGBA8 sources, which CopyResource accepts as long
    // as size and mip count match too.
    const D3D11_TEXTURE2D_DESC desc = {
        kSize, kSize, 1, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
    ID3D11Texture2D* staging = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging)))
        return -1;
    context->CopyResource(staging, texture);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Stays -1 unless the map succeeds, so a failed readback cannot pass for zero wrong texels.
    int wrong = -1;
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        wrong = 0;
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x)
            {
                uint32_t texel = 0;
                // Rows are stepped by RowPitch, which may be larger than the 64 bytes of 16
                // texels. Read as a little-endian word, red is the lowest byte, so opaque blue is
                // 0xffff0000.
                memcpy(&texel, static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch + x * 4, 4);
                wrong += texel != expected;
            }
        context->Unmap(staging, 0);
    }
    staging->Release();
    return wrong;
}

// Lends the entry's own resource pointer; callers do not release it. An unknown id gives null,
// which WrongTexels reports as -1.
ID3D11Resource* TextureOf(uint32_t id)
{
    const D3D11TextureEntry* entry = FindD3D11TextureEntry(DeviceTextureId{int32_t(id)});
    return entry != nullptr ? entry->resource : nullptr;
}

// The words that are not x + 1000 (written) or 0 (not).
int WrongWords(const std::vector<uint32_t>& words, bool written)
{
    // Reads kSize words without looking at the vector's size, so callers pass at least 16. Word 3
    // has to be 1003 when written and 0 when not.
    int wrong = 0;
    for (uint32_t x = 0; x < kSize; ++x)
        wrong += words[x] != (written ? x + 1000 : 0u);
    return wrong;
}

int WrongWords(GfxDeviceD3D11& device, ComputeBufferHandle buffer, bool written)
{
    // The fill matches neither expectation (0 or 1000 to 1015), so a readback that leaves the
    // words alone counts as 16 wrong in both modes.
    std::vector<uint32_t> words(kSize, 0xEEEEEEEE);
    device.GetComputeBufferData(buffer, words.data(), words.size() * 4);
    return WrongWords(words, written);
}

// The pass-through vertex program's triangle over the whole target, drawn
// with the random-write pixel program straight on the layer's context.
struct Draw
{
    // Each pointer owns one reference, given back by the destructor. They start null so that an
    // object that was not created is skipped there.
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* pixel = nullptr;
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vertices = nullptr;

    explicit Draw(ID3D11Device* device)
    {
        const std::vector<uint8_t> vertexCode = WritePassThroughVertexProgram();
        const std::vector<uint8_t> pixelCode = RandomWritePixelProgram();
        device->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &vertex);
        device->CreatePixelShader(pixelCode.data(), pixelCode.size(), nullptr, &pixel);
        const D3D11_INPUT_ELEMENT_DESC element = {
            "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
        // The layout is checked against the input signature inside the vertex program, hence the
        // vertex bytecode is passed a second time.
        device->CreateInputLayout(&element, 1, vertexCode.data(), vertexCode.size(), &layout);
        // One oversized triangle: its long edge runs from (-1, 3) to (3, -1) and passes through
        // (1, 1), so the whole clip square lies inside and each pixel is shaded once. The corners
        // go clockwise, which is the front face under the default rasterizer state; reversed, the
        // triangle would be culled.
        const float corners[9] = {-1.0f, -1.0f, 0.5f, -1.0f, 3.0f, 0.5f, 3.0f, -1.0f, 0.5f};
        const D3D11_SUBRESOURCE_DATA data = {corners, 0, 0};
        const D3D11_BUFFER_DESC desc = {sizeof(corners), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        device->CreateBuffer(&desc, &data, &vertices);
    }
    ~Draw()
    {
        for (IUnknown* object : {static_cast<IUnknown*>(vertex), static_cast<IUnknown*>(pixel),
                                 static_cast<IUnknown*>(layout), static_cast<IUnknown*>(vertices)})
            if (object != nullptr)
                object->Release();
    }
    // Leaves the output merger alone: the draw writes to whatever targets and views are bound at
    // that moment, which is what the callers vary between runs.
    void Run(ID3D11DeviceContext* context) const
    {
        const UINT stride = 12, offset = 0;
        context->IASetInputLayout(layout);
        context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
        context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertex, nullptr, 0);
        context->PSSetShader(pixel, nullptr, 0);
        // Covers exactly the target, so pixel columns run from 0 to 15 and the raw stores stay
        // within the buffer's 16 words.
        const D3D11_VIEWPORT viewport = {0.0f, 0.0f, float(kSize), float(kSize), 0.0f, 1.0f};
        context->RSSetViewports(1, &viewport);
        context->Draw(3, 0);
    }
};
} // namespace

// Disabled so that a normal run passes it by; the test further down starts it by name in a child
// process and compares the values reported here.
TEST(D3D11RandomWriteTargetChild, DISABLED_Draw)
{
    // Locals are destroyed in reverse order, so the names outlive the install that points at them,
    // and both outlive the device.
    NumberedNames names;
    ScopedSeamInstall<ShaderPropertyNameInterface> installNames(ShaderPropertyNameSeam(), &names);
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    ID3D11Device* layer = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();

    // Slots outside 0..7 are ignored; a slot set raises the highest slot, a
    // lower one leaves it, and clearing forgets them all.
    std::string slots = std::to_string(device.HasRandomWriteTargets());
    // One slot just below the range and one just above it; neither may change the flag, so the
    // string reads "00" after the next line.
    device.SetRandomWriteTargetTexture(-1, DeviceTextureId{kWrittenId});
    device.SetRandomWriteTargetBuffer(8, {reinterpret_cast<void*>(kBufferId)});
    slots += std::to_string(device.HasRandomWriteTargets());
    device.SetRandomWriteTargetTexture(5, DeviceTextureId{kWrittenId});
    device.SetRandomWriteTargetBuffer(2, {reinterpret_cast<void*>(kBufferId)});
    // Slot 5 was set before slot 2, so the highest slot stays 5 and this adds " 15". After the
    // clear the pair becomes " 0-1", -1 standing for no slot.
    slots += " " + std::to_string(device.HasRandomWriteTargets()) + std::to_string(device.GetHighestRandomWriteSlot());
    device.ClearRandomWriteTargets();
    slots += " " + std::to_string(device.HasRandomWriteTargets()) + std::to_string(device.GetHighestRandomWriteSlot());
    ReportGLChildValue("slots", slots);

    RenderSurfaceHandle target =
        device.CreateRenderColorSurface(DeviceTextureId{kTargetId}, kSize, kSize, 1, 1, 2, 0, 0);
    // Created with 0x10, the flag that gives a render surface its unordered-access view; the
    // colour target above does without it.
    RenderSurfaceHandle written =
        device.CreateRenderColorSurface(DeviceTextureId{kWrittenId}, kSize, kSize, 1, 1, 2, 0, 0x10);
    const ComputeBufferHandle buffer = {reinterpret_cast<void*>(kBufferId)};
    device.CreateComputeBuffer(buffer, kSize, 4, 0x1);
    const std::vector<uint32_t> zeros(kSize, 0);
    // Starts the words at 0, the value WrongWords expects wherever no draw has stored.
    device.SetComputeBufferData(buffer, zeros.data(), zeros.size() * 4);
    RenderTargetSetup setup = {};
    setup.color[0] = target.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(&setup);

    // Set after the targets were bound, the random-write targets join them
    // at the next binding even though it names the same targets. Slot 1
    // first held the buffer, then the texture.
    // The texture read by the pixel stage until then gives up that binding.
    const GfxTextureBinding sampled = {3, 3, DeviceTextureId{kWrittenId}};
    // Direct3D 11 does not let a texture be read through a shader view while it is bound for
    // unordered access, so the device has to drop this binding when the texture becomes a
    // random-write target.
    device.SetTextures(kShaderStageFragment, 1, &sampled);
    std::string unbound = std::to_string(device.GetBoundTexture(kShaderStageFragment, 3));
    device.SetRandomWriteTargetBuffer(1, buffer);
    // Replaces the buffer just put in slot 1. The last call has to win, or the program's typed 2D
    // store at u1 would meet the buffer and the texture would keep its old texels.
    device.SetRandomWriteTargetTexture(1, DeviceTextureId{kWrittenId});
    device.SetRandomWriteTargetBuffer(2, buffer);
    // The setup is identical to the one already bound. If the device skipped the call for that
    // reason, the new views would not reach the context, and the draw below does not go through
    // the device to catch up.
    device.SetRenderTargets(&setup);
    ReportGLChildValue("sampled", unbound + " " + std::to_string(device.GetBoundTexture(kShaderStageFragment, 3)));
    {
        const Draw draw(layer);
        draw.Run(context);
        ReportGLChildValue("target", WrongTexels(layer, context, TextureOf(kTargetId), 0xffff0000u));
        ReportGLChildValue("texture", WrongTexels(layer, context, TextureOf(kWrittenId), 0xff0080ffu));
        ReportGLChildValue("buffer", WrongWords(device, buffer, true));

        // Cleared, the same draw writes the colour target alone: its
        // random-write slots read the null views of their declarations.
        device.ClearRandomWriteTargets();
        // Zeroed again so that words left by the previous draw are not taken for new ones. No
        // SetRenderTargets comes before the next draw, so the clear itself must have taken the
        // views off the context; otherwise 16 words would come back wrong.
        device.SetComputeBufferData(buffer, zeros.data(), zeros.size() * 4);
        draw.Run(context);
        ReportGLChildValue("cleared", std::to_string(device.HasRandomWriteTargets()) + " " +
                                          std::to_string(WrongWords(device, buffer, false)));

        // A random-write slot below the colour count is not bound.
        device.SetRandomWriteTargetBuffer(0, buffer);
        // With one colour target, slot 0 belongs to that target and the first slot open to a view
        // is 1. The program's u1 and u2 therefore stay empty and the words keep the zeros set
        // above.
        device.SetRenderTargets(&setup);
        draw.Run(context);
        ReportGLChildValue("belowColors", WrongWords(device, buffer, false));
        device.ClearRandomWriteTargets();
    }

    // Through the device's own draw: targets set after the binding join it
    // at the draw, without another SetRenderTargets.
    GpuProgram* vertex = CreateD3D11GpuProgram(16, VertexIdTriangleProgram().data(), VertexIdTriangleProgram().size(),
                                               layer, device.GetInputSignatures());
    const std::vector<uint8_t> pixelBlob = WriteDXBCProgramBlob({}, RandomWritePixelProgram());
    GpuProgram* pixel =
        CreateD3D11GpuProgram(18, pixelBlob.data(), pixelBlob.size(), layer, device.GetInputSignatures());
    // Indexed by shader stage: vertex at 1, pixel at 2, null for the others.
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    device.SetShaders(programs, nullptr, nullptr);
    const RectInt all = {0, 0, int32_t(kSize), int32_t(kSize)};
    device.SetViewport(&all);
    device.SetComputeBufferData(buffer, zeros.data(), zeros.size() * 4);
    // Only slot 2 is filled, so u1 has no texture in this draw and just the buffer's words are
    // checked.
    device.SetRandomWriteTargetBuffer(2, buffer);
    // Three vertices without a vertex buffer; the vertex program makes the triangle from the
    // vertex id. This goes through the device, which has to bind the pending buffer before
    // drawing.
    device.DrawNullGeometry(0, 3, 1);
    ReportGLChildValue("atDraw", WrongWords(device, buffer, true));
    // Teardown runs from users to resources: random-write targets and programs are unset first,
    // then the programs, the buffer and the surfaces are destroyed.
    device.ClearRandomWriteTargets();
    device.SetShaders(nullptr, nullptr, nullptr);
    device.DestroyGpuProgram(vertex);
    device.DestroyGpuProgram(pixel);
    context->ClearState();
    // The context was just reset behind the device's back, so its record of what is bound has to
    // be dropped too before it is used again.
    device.InvalidateState();
    device.DestroyComputeBuffer(buffer);
    device.DestroyRenderSurface(&written);
    device.DestroyRenderSurface(&target);
    device.PresentFrame();
}

TEST(D3D11RandomWriteTargetTest, PixelProgramsWriteRandomWriteTexturesAndBuffersAtDraws)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunCleanD3D11DeviceChild("D3D11RandomWriteTargetChild.DISABLED_Draw", "randomWriteTargets");
    // Three groups: unset before and after the ignored slots, then set with highest slot 5, then
    // cleared with highest slot -1.
    EXPECT_EQ(r.Get("slots"), "00 15 0-1");
    // The texture is bound for sampling before the random-write targets join (81) and gone
    // afterwards (-1).
    EXPECT_EQ(r.Get("sampled"), std::to_string(kWrittenId) + " -1");
    // These are counts of mismatches: 0 means that all 256 texels or 16 words are right, while -1
    // would mean that a texture could not be read.
    EXPECT_EQ(r.Get("target"), "0");
    EXPECT_EQ(r.Get("texture"), "0");
    EXPECT_EQ(r.Get("buffer"), "0");
    // The first 0 says that no random-write target is set, the second that no word differs from 0.
    EXPECT_EQ(r.Get("cleared"), "0 0");
    EXPECT_EQ(r.Get("belowColors"), "0");
    EXPECT_EQ(r.Get("atDraw"), "0");
}

namespace
{
// The layer's own: a target, a texture and a raw buffer written through
// unordered-access views, and the buffer's words read back.
struct LayerTargets
{
    // Device and context are borrowed and not released here; the pointers below each own a
    // reference.
    ID3D11Device* device;
    ID3D11DeviceContext* context;
    ID3D11Texture2D* target = nullptr;
    ID3D11Texture2D* texture = nullptr;
    ID3D11Buffer* buffer = nullptr;
    ID3D11Buffer* staging = nullptr;
    ID3D11RenderTargetView* targetView = nullptr;
    // Texture first, then buffer: bound from slot 1 on, they land on u1 and u2 as the pixel
    // program declares them.
    ID3D11UnorderedAccessView* views[2] = {};

    LayerTargets(ID3D11Device* d, ID3D11DeviceContext* c) : device(d), context(c)
    {
        D3D11_TEXTURE2D_DESC desc = {
            kSize, kSize, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET,
            0,     0};
        device->CreateTexture2D(&desc, nullptr, &target);
        // The description is reused with only the bind flags changed, so the two textures match in
        // size and format and both can be read back by WrongTexels.
        desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
        device->CreateTexture2D(&desc, nullptr, &texture);
        // A raw view can only be made on a buffer created with the raw-views flag.
        D3D11_BUFFER_DESC bufferDesc = {
            kSize * 4, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0, D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS,
            0};
        device->CreateBuffer(&bufferDesc, nullptr, &buffer);
        // Same 64 bytes as the buffer it is copied from, since CopyResource needs equal sizes.
        bufferDesc = {kSize * 4, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
        device->CreateBuffer(&bufferDesc, nullptr, &staging);
        // The views need these resources. Leaving early keeps the view pointers null, so Made()
        // returns false.
        if (target == nullptr || texture == nullptr || buffer == nullptr || staging == nullptr)
            return;
        device->CreateRenderTargetView(target, nullptr, &targetView);
        D3D11_UNORDERED_ACCESS_VIEW_DESC view = {};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
        device->CreateUnorderedAccessView(texture, &view, &views[0]);
        // Raw views require the R32 typeless format and count in 32-bit elements, so kSize
        // elements cover the 64 bytes.
        view.Format = DXGI_FORMAT_R32_TYPELESS;
        view.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        view.Buffer = {0, kSize, D3D11_BUFFER_UAV_FLAG_RAW};
        device->CreateUnorderedAccessView(buffer, &view, &views[1]);
    }
    ~LayerTargets()
    {
        for (IUnknown* object :
             {static_cast<IUnknown*>(target), static_cast<IUnknown*>(texture), static_cast<IUnknown*>(buffer),
              static_cast<IUnknown*>(staging), static_cast<IUnknown*>(targetView), static_cast<IUnknown*>(views[0]),
              static_cast<IUnknown*>(views[1])})
            if (object != nullptr)
                object->Release();
    }
    // Checking the views is enough: they are created only once the textures, the buffer and the
    // staging buffer exist.
    bool Made() const { return targetView != nullptr && views[0] != nullptr && views[1] != nullptr; }
    void ZeroBuffer()
    {
        const std::vector<uint32_t> zeros(kSize, 0);
        // Without a box the whole buffer is overwritten, so the source must hold 64 bytes; the two
        // pitches mean nothing for a buffer.
        context->UpdateSubresource(buffer, 0, nullptr, zeros.data(), 0, 0);
    }
    int WrongBufferWords(bool written)
    {
        // The default-usage buffer cannot be mapped, so its words pass through the staging copy.
        // Map waits for that copy to finish, and -1 tells a failed map from a count.
        context->CopyResource(staging, buffer);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (FAILED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
            return -1;
        std::vector<uint32_t> words(kSize);
        memcpy(words.data(), mapped.pData, kSize * 4);
        context->Unmap(staging, 0);
        return WrongWords(words, written);
    }
};
} // namespace

TEST(D3D11RandomWriteTargetChild, DISABLED_Layer)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    ID3D11DeviceContext* context = child.context;
    {
        // The inner block releases the resources, views and shaders before the child device goes
        // out of scope, also when the assertion below returns early.
        LayerTargets targets(child.device, context);
        ASSERT_TRUE(targets.Made());
        const Draw draw(child.device);
        targets.ZeroBuffer();
        // The targets kept, the views from slot 1.
        context->OMSetRenderTargets(1, &targets.targetView, nullptr);
        // With the keep value as the count, the target arguments are ignored and the colour target
        // set just before stays. Two views from slot 1 put the texture at u1 and the buffer at u2.
        context->OMSetRenderTargetsAndUnorderedAccessViews(D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL, nullptr,
                                                           nullptr, 1, 2, targets.views, nullptr);
        draw.Run(context);
        ReportGLChildValue("keptTargets",
                           std::to_string(WrongTexels(child.device, context, targets.target, 0xffff0000u)) + " " +
                               std::to_string(WrongTexels(child.device, context, targets.texture, 0xff0080ffu)) + " " +
                               std::to_string(targets.WrongBufferWords(true)));
        // The views kept while the targets are set again.
        targets.ZeroBuffer();
        // Here the view arguments are ignored and slots 1 and 2 keep their views. Only the buffer
        // was zeroed since the last draw, so only its words can show that the views are still
        // bound; the texture already holds the expected colour.
        context->OMSetRenderTargetsAndUnorderedAccessViews(1, &targets.targetView, nullptr, 0,
                                                           D3D11_KEEP_UNORDERED_ACCESS_VIEWS, nullptr, nullptr);
        draw.Run(context);
        ReportGLChildValue("keptViews", targets.WrongBufferWords(true));
        // Views from slot 2 on leave slot 1 unbound; OMSetRenderTargets
        // unbinds them all.
        targets.ZeroBuffer();
        // The array's first entry goes to the start slot, so passing the address of views[1] with
        // start slot 2 puts the buffer at u2, where the program stores its words.
        context->OMSetRenderTargetsAndUnorderedAccessViews(1, &targets.targetView, nullptr, 2, 1, &targets.views[1],
                                                           nullptr);
        draw.Run(context);
        ReportGLChildValue("shifted", targets.WrongBufferWords(true));
        targets.ZeroBuffer();
        // Takes no views, yet has to unbind those left from the previous call: the words zeroed
        // just above must still be 0 after the draw.
        context->OMSetRenderTargets(1, &targets.targetView, nullptr);
        draw.Run(context);
        ReportGLChildValue("unbound", targets.WrongBufferWords(false));
    }
}

TEST(D3D11RandomWriteTargetTest, TheLayersOutputMergerKeepsOrReplacesItsUnorderedAccessViews)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11RandomWriteTargetChild.DISABLED_Layer", D3D12Environment("layerUav"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Wrong texels of the colour target, wrong texels of the texture and wrong words of the
    // buffer, in that order.
    EXPECT_EQ(r.Get("keptTargets"), "0 0 0");
    EXPECT_EQ(r.Get("keptViews"), "0");
    EXPECT_EQ(r.Get("shifted"), "0");
    EXPECT_EQ(r.Get("unbound"), "0");
    EXPECT_EQ(r.Get("lastRelease"), "0");
}
