// The cube frame (2,000 cubes, 20 materials) drawn through our Direct3D 11
// device into a headless 1024 x 768 back buffer, over our Direct3D 11 layer
// (Direct3D 12 on vkd3d over Mesa's lavapipe), against a minimal direct loop
// over the same layer drawing the same cubes with the device's shaders,
// input layout, buffers and targets: per cube one write-discard of the
// constant buffer and one indexed draw. Both sides clear, draw and wait for
// an event query. The Direct3D 12 row's direct vkd3d loop (its source is
// built into this program) is the second peer: one translation layer less.

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "bench/BenchSupport.h"
#include "bench/CubeFrameDevice.h"
#include "bench/CubeFrameGeometry.h"
#include "bench/D3DFrameSupport.h"

// The Direct3D 12 row's direct loop, made on first use (D3D12FrameBenchmarks.cpp):
// false with the reason when it cannot run.
bool RunD3D12CubeRawFrame(std::string& error);

namespace
{
using namespace CubeFrame;
constexpr uint32_t kWidth = 1024, kHeight = 768;
// An eighth of the 786,432 pixels is 98,304. At distance 60 the camera sees about 92 x 69 units,
// so 2,000 unit faces fill near 31 percent: a correct frame passes with room to spare, an empty or
// mostly missing one fails.
constexpr int kCoveredAtLeast = int(kWidth * kHeight / 8);

// The constructor does all the set-up and leaves its outcome in error. An empty error is the
// precondition for running either frame method; after a failure some of the pointers below may
// still be null.
struct D3D11Frame
{
    std::string error;
    NumberedNames names;
    // Given the address of names, so it is declared after it: members are destroyed in reverse
    // order, and the install goes before the names it refers to.
    std::unique_ptr<ScopedSeamInstall<ShaderPropertyNameInterface>> installNames;
    GfxDeviceD3D11* device = nullptr;
    D3DProgramPair pair;
    // Index 0 is the vertex stage and index 1 the pixel stage, here and in parameters.
    D3D11GpuProgram* programs[2] = {};
    GpuProgramParameters* parameters[2] = {};
    CubeMesh mesh;
    std::vector<std::vector<uint8_t>> materialValues;
    // The direct loop's own constant buffer ("$Globals" of both stages, as
    // the device binds it), where it writes, and what it takes from the
    // device's frame.
    ID3D11Buffer* globals = nullptr;
    uint32_t globalsSize = 0, globalsSlot = 0;
    uint32_t worldOffset = 0, viewProjectionOffset = 0, colourOffset = 0;
    // Filled by DeviceFrame and read by DirectFrame, so a device frame has to come before the
    // first direct one.
    float viewProjection[16] = {};
    ID3D11InputLayout* layout = nullptr;
    ID3D11Query* query = nullptr;

    D3D11Frame()
    {
        // Set before the device is made, because the Vulkan loader reads it when it looks for
        // drivers. The last argument replaces a value already in the environment.
        setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        BuildBuiltinShaderParamNames();
        installNames =
            std::make_unique<ScopedSeamInstall<ShaderPropertyNameInterface>>(ShaderPropertyNameSeam(), &names);
        device = static_cast<GfxDeviceD3D11*>(CreateD3D11GfxDevice());
        if (device == nullptr)
        {
            error = "no Direct3D 11 device (our layer over vkd3d on lavapipe)";
            return;
        }
        const D3D11_QUERY_DESC event = {D3D11_QUERY_EVENT, 0};
        GetD3D11Device()->CreateQuery(&event, &query);
        // The tests run left to right and stop at the first failure: the targets are made only
        // once the programs exist. The general message below fills in where a step returned false
        // without a reason of its own.
        if (query == nullptr || !MakePrograms() || !MakeTargetsAndCube())
        {
            if (error.empty())
                error = "the frame's objects could not be made";
            return;
        }
        // This first frame does more than draw: it copies the view-projection and leaves the
        // render target and states bound that MakeDirectLoop checks for and DirectFrame draws
        // with.
        DeviceFrame();
        if (CoveredPixels() < kCoveredAtLeast)
            error = "the device's frame does not show the cubes";
        else if (!MakeDirectLoop())
            error = "the direct loop's objects could not be made";
        if (error.empty())
        {
            // Paints over the device's cubes first, so the count after DirectFrame can't be met by
            // pixels left from the device's frame.
            const ColorRGBA black = {0, 0, 0, 1};
            device->Clear(7, &black, 1.0f, 0);
            DirectFrame();
            if (CoveredPixels() < kCoveredAtLeast)
                error = "the direct loop's frame does not show the cubes";
        }
    }

    bool MakePrograms()
    {
        ShaderText text = MakeUnlitColorShaderText("Bench/Unlit Color");
        AddD3DPrograms(text);
        const ShaderPassText& pass = text.subShaders.at(0).passes.at(0);
        pair.vertex = pass.stages[kShaderStageVertex].at(0).programs.at(kShaderPlatformD3D11);
        pair.pixel = pass.stages[kShaderStageFragment].at(0).programs.at(kShaderPlatformD3D11);
        const ShaderProgramText* records[2] = {&pair.vertex, &pair.pixel};
        for (int i = 0; i < 2; ++i)
        {
            programs[i] = CreateD3D11GpuProgram(
                records[i]->programType, reinterpret_cast<const uint8_t*>(records[i]->code.data()),
                records[i]->code.size(), GetD3D11Device(), device->GetInputSignatures());
            parameters[i] = ParametersOf(*records[i]);
        }
        // The layout comes from the vertex program's first constant buffer, yet DirectFrame binds
        // one buffer of this size at this slot for both stages. The two programs therefore have to
        // agree on the block's size and slot.
        const ConstantBufferParameters& cb = parameters[0]->constantBuffers.at(0);
        globalsSize = uint32_t(cb.size);
        // A negative index turns into a huge slot here, but the test on cb.bindIndex below sets an
        // error before the slot is used.
        globalsSlot = uint32_t(cb.bindIndex);
        // Any matrix not called sorvi_ObjectToWorld is taken as the view-projection. This holds
        // while the program has just those two; a third matrix would overwrite one of the offsets.
        for (const ShaderParameterText& p : pair.vertex.constantBuffers.at(0).parameters)
            if (p.isMatrix)
                (p.name == "sorvi_ObjectToWorld" ? worldOffset : viewProjectionOffset) = p.index;
        materialValues = MaterialValues(*parameters[1], pair.pixel, colourOffset);
        if (programs[0] == nullptr || programs[1] == nullptr || programs[0]->shader == nullptr ||
            programs[1]->shader == nullptr || materialValues.empty() || cb.bindIndex < 0)
            error = "the unlit programs could not be made";
        return error.empty();
    }

    bool MakeTargetsAndCube()
    {
        const SwapChainParams headless = {nullptr,         0, int32_t(kWidth), int32_t(kHeight), int32_t(kWidth),
                                          int32_t(kHeight)};
        int32_t values[3] = {};
        if (!device->SetWindowSwapChain(&headless, values))
        {
            error = "the headless back buffer could not be made";
            return false;
        }
        // The aspect is 1024 / 768, about 1.333. A false from here sets no message, which the
        // constructor then supplies.
        return MakeCubeMeshAndCamera(*device, float(kWidth) / float(kHeight), mesh);
    }

    // Waits until the GPU has run everything submitted so far.
    void Wait()
    {
        ID3D11DeviceContext* context = GetD3D11Context();
        // An event query completes once the GPU has finished the commands before its End, so End
        // comes after the frame's last draw. Flush hands the work over before the polling starts.
        context->End(query);
        context->Flush();
        // S_FALSE means not finished yet. Any other result ends the loop, a failure code included,
        // so a lost device does not hang the benchmark.
        while (context->GetData(query, nullptr, 0, 0) == S_FALSE)
            std::this_thread::yield();
    }

    // One frame through the device: clear, per material its values, per
    // cube its world matrix and draw; then the wait.
    void DeviceFrame()
    {
        const RectInt whole = {0, 0, int32_t(kWidth), int32_t(kHeight)};
        device->SetViewport(&whole);
        const ColorRGBA background = {0.19f, 0.3f, 0.47f, 1};
        device->Clear(7, &background, 1.0f, 0);
        // The stride of 12 bytes is three floats, so the 96 bytes of kCorners make the 8 vertices
        // given below.
        const VertexStreamSource stream{mesh.vertices, 12};
        DrawBuffersRange range;
        range.topology = 0;
        range.indexCount = 36;
        range.vertexCount = 8;
        for (int m = 0; m < kMaterials; ++m)
        {
            GpuProgram* stagePrograms[kShaderStageCount] = {nullptr, programs[0], programs[1]};
            GpuProgramParameters* stageParameters[kShaderStageCount] = {nullptr, parameters[0], parameters[1]};
            const uint8_t* values[kShaderStageCount] = {nullptr, nullptr, materialValues[size_t(m)].data()};
            device->SetShaders(stagePrograms, stageParameters, values);
            // Stepping by the material count draws all cubes of one material together: material 3
            // takes cubes 3, 23, 43 up to 1983, 100 in all. Over the 20 materials each cube is
            // drawn once, with shaders and values set 20 times instead of 2,000.
            for (int i = m; i < kCubes; i += kMaterials)
            {
                Matrix4x4f world;
                CubeWorld(i, world.m_Data);
                device->SetWorldMatrix(&world);
                device->DrawBuffers(mesh.indices, &stream, 1, &range, 1, mesh.declaration, 1);
            }
        }
        // Taken from the device rather than computed again, so that the direct loop uses the
        // matrix with the device's own conventions applied. The 64 bytes are 16 floats.
        memcpy(viewProjection, device->GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection].m_Data, 64);
        Wait();
    }

    // The back buffer's pixels unlike its corner (the background).
    int CoveredPixels()
    {
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        // A failed capture counts as no coverage, which the constructor reports as a frame without
        // cubes.
        if (!device->CaptureScreenshot(0, 0, int32_t(kWidth), int32_t(kHeight),
                                       reinterpret_cast<uint8_t*>(pixels.data())))
            return 0;
        int covered = 0;
        // The first pixel stands for the background. That works because the grid ends near 38
        // units sideways and 30.5 up or down, inside the view's 46 and 34.6, so no cube reaches a
        // corner.
        for (uint32_t p : pixels)
            covered += p != pixels[0];
        return covered;
    }

    bool MakeDirectLoop()
    {
        // Mapping with write-discard requires dynamic usage and CPU write access; a default-usage
        // buffer would make each Map in DirectFrame fail.
        const D3D11_BUFFER_DESC desc = {
            globalsSize, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        GetD3D11Device()->CreateBuffer(&desc, nullptr, &globals);
        layout = device->GetInputSignatures().GetInputLayout(
            reinterpret_cast<D3D11VertexDeclaration*>(mesh.declaration), programs[0]->inputSignature, 0);
        // The render target view exists here because DeviceFrame has already bound it; DirectFrame
        // fetches the same one.
        return globals != nullptr && layout != nullptr && device->GetBoundRenderTargetView(0) != nullptr;
    }

    // One frame of the direct loop: the device's shaders, layout, buffers
    // and targets (its states stay bound); per cube the constant buffer
    // written and an indexed draw recorded.
    void DirectFrame()
    {
        ID3D11DeviceContext* context = GetD3D11Context();
        ID3D11RenderTargetView* target = device->GetBoundRenderTargetView(0);
        ID3D11DepthStencilView* depth = device->GetBoundDepthStencilView();
        context->OMSetRenderTargets(1, &target, depth);
        const float background[4] = {0.19f, 0.3f, 0.47f, 1};
        context->ClearRenderTargetView(target, background);
        // The clear value has to be the far plane. With reversed depth that is 0, and clearing to
        // 1 would make the depth test reject the cubes.
        if (depth != nullptr)
            context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                           GetGraphicsCaps().usesReverseZ ? 0.0f : 1.0f, 0);
        const D3D11_VIEWPORT viewport = {0, 0, float(kWidth), float(kHeight), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetInputLayout(layout);
        const UINT stride = 12, offset = 0;
        ID3D11Buffer* vertexBuffer = static_cast<BufferD3D11*>(mesh.vertices)->buffer;
        context->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
        context->IASetIndexBuffer(static_cast<BufferD3D11*>(mesh.indices)->buffer, DXGI_FORMAT_R16_UINT, 0);
        context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(static_cast<ID3D11VertexShader*>(programs[0]->shader), nullptr, 0);
        context->PSSetShader(static_cast<ID3D11PixelShader*>(programs[1]->shader), nullptr, 0);
        // One buffer serves both stages, since each block written below holds the matrices for the
        // vertex shader and the colour for the pixel shader.
        context->VSSetConstantBuffers(globalsSlot, 1, &globals);
        context->PSSetConstantBuffers(globalsSlot, 1, &globals);
        for (int m = 0; m < kMaterials; ++m)
        {
            float colour[4];
            MaterialColour(m, colour);
            for (int i = m; i < kCubes; i += kMaterials)
            {
                // Discard gives fresh memory for each cube while earlier draws keep theirs. The
                // new contents are undefined, so both matrices and the colour are written again
                // every time, even where they have not changed.
                D3D11_MAPPED_SUBRESOURCE mapped = {};
                if (FAILED(context->Map(globals, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
                    continue;
                uint8_t* block = static_cast<uint8_t*>(mapped.pData);
                CubeWorld(i, reinterpret_cast<float*>(block + worldOffset));
                memcpy(block + viewProjectionOffset, viewProjection, 64);
                memcpy(block + colourOffset, colour, 16);
                context->Unmap(globals, 0);
                context->DrawIndexed(36, 0, 0);
            }
        }
        Wait();
    }
};

// Builds the frame on the first call and returns the same one afterwards. A failed set-up is not
// tried again; its error stays in the frame.
D3D11Frame& Frame()
{
    // The Direct3D 12 frame first, so that each device's capabilities are
    // its own.
    static const bool s_PeerFirst = []
    {
        // The reason is dropped here because the Direct3D 12 frame keeps it: RunD3D12Peer gets it
        // again from its own call and reports it.
        std::string peerError;
        return RunD3D12CubeRawFrame(peerError);
    }();
    (void)s_PeerFirst;
    static D3D11Frame frame;
    return frame;
}

void RunD3D12Peer(benchmark::State& state)
{
    D3D11Frame& frame = Frame();
    if (!frame.error.empty())
        return Bench::Fail(state, frame.error);
    std::string error;
    for (auto _ : state)
        if (!RunD3D12CubeRawFrame(error))
            return Bench::Fail(state, error);
}

// Runs during static initialisation and hands over Frame as a function, not as a finished frame.
// Both registrations use the same name, so the second peer belongs to the same row.
const bool s_Registered = []
{
    const char* name = "cube frame, Direct3D 11: 2000 cubes, 20 materials (our layer over vkd3d on lavapipe, "
                       "headless 1024x768)";
    RegisterFrameRow<D3D11Frame>(name, "direct loop over our layer: a write-discard and an indexed draw per cube",
                                 &Frame, &D3D11Frame::DeviceFrame, &D3D11Frame::DirectFrame, "<= 1.5");
    Bench::Register(name, "the Direct3D 12 row's direct vkd3d loop, same run", &RunD3D12Peer, "<= 2.0");
    return true;
}();
} // namespace
