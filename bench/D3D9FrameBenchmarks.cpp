// The cube frame (2,000 cubes, 20 materials) drawn through our Direct3D 9
// device into its headless 1024 x 768 main surface, over both of our layers
// (Direct3D 9 over Direct3D 11 over Direct3D 12 on vkd3d, lavapipe), with
// the composer's shader model 3.0 programs translated to shader model 4.0,
// against the Direct3D 12 row's direct vkd3d loop in the same run (this
// file is built into that row's program). Both sides clear, draw and wait.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Programs.h"
#include "Tools/ShaderWriter/D3D9ProgramWriter.h"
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
constexpr int kCoveredAtLeast = int(kWidth * kHeight / 8);

// Direct3D 9 programs keep their values in float registers: the loose
// parameters of a record at their registers.
GpuProgramParameters* LooseParametersOf(const ShaderProgramText& record)
{
    auto* parameters = new GpuProgramParameters();
    for (const ShaderParameterText& p : record.parameters)
    {
        if (p.isMatrix)
            parameters->AddMatrixParam(p.name.c_str(), p.index, p.arraySize, p.dataType, p.rows, -1, nullptr);
        else
            parameters->AddVectorParam(p.name.c_str(), p.index, p.arraySize, p.dataType, p.columns, -1, nullptr);
    }
    parameters->Finalize();
    return parameters;
}

struct D3D9Frame
{
    std::string error;
    NumberedNames names;
    std::unique_ptr<ScopedSeamInstall<ShaderPropertyNameInterface>> installNames;
    GfxDeviceD3D9* device = nullptr;
    // The device's capabilities, put in place around its frames (the
    // Direct3D 12 device of the same run writes its own).
    GraphicsCaps caps;
    D3DProgramPair pair;
    GpuProgram* programs[2] = {};
    GpuProgramParameters* parameters[2] = {};
    CubeMesh mesh;
    std::vector<std::vector<uint8_t>> materialValues;

    // The device's caps and real-device slot for the span of a frame.
    struct Using
    {
        explicit Using(D3D9Frame& frame) : saved(GetGraphicsCaps()), real(GetRealGfxDevice())
        {
            GetGraphicsCaps() = frame.caps;
            SetRealGfxDevice(frame.device);
        }
        ~Using()
        {
            GetGraphicsCaps() = saved;
            SetRealGfxDevice(real);
        }
        GraphicsCaps saved;
        GfxDevice* real;
    };

    D3D9Frame()
    {
        setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        BuildBuiltinShaderParamNames();
        installNames =
            std::make_unique<ScopedSeamInstall<ShaderPropertyNameInterface>>(ShaderPropertyNameSeam(), &names);
        const GraphicsCaps before = GetGraphicsCaps();
        RegisterD3D9GpuProgramMakers();
        device = static_cast<GfxDeviceD3D9*>(CreateGfxDeviceD3D9(false));
        caps = GetGraphicsCaps();
        GetGraphicsCaps() = before;
        if (device == nullptr)
        {
            error = "no Direct3D 9 device (our layers over vkd3d on lavapipe)";
            return;
        }
        Using use(*this);
        if (!MakePrograms() || !MakeTargetsAndCube())
            return;
        Frame();
        if (CoveredPixels() < kCoveredAtLeast)
            error = "the device's frame does not show the cubes";
    }

    bool MakePrograms()
    {
        ShaderText text = MakeUnlitColorShaderText("Bench/Unlit Color");
        AddD3D9Programs(text);
        const ShaderPassText& pass = text.subShaders.at(0).passes.at(0);
        const auto& vertexPrograms = pass.stages[kShaderStageVertex].at(0).programs;
        const auto& pixelPrograms = pass.stages[kShaderStageFragment].at(0).programs;
        if (vertexPrograms.count(kShaderPlatformD3D9) == 0 || pixelPrograms.count(kShaderPlatformD3D9) == 0)
        {
            error = "the unlit shader has no Direct3D 9 programs";
            return false;
        }
        pair.vertex = vertexPrograms.at(kShaderPlatformD3D9);
        pair.pixel = pixelPrograms.at(kShaderPlatformD3D9);
        const ShaderProgramText* records[2] = {&pair.vertex, &pair.pixel};
        for (int i = 0; i < 2; ++i)
        {
            programs[i] = device->CreateGpuProgram(records[i]->programType, records[i]->code.data(), nullptr);
            parameters[i] = LooseParametersOf(*records[i]);
        }
        // Each material's "_Color" in the pixel program's value section.
        const int32_t colourId = ResolveShaderPropertyName("_Color");
        int colourIndex = -1;
        const DynamicArray<ValueParameter>& values = parameters[1]->globals.values;
        for (size_t i = 0; i < values.Size(); ++i)
            if (values[i].nameId == colourId)
                colourIndex = int(i);
        for (int m = 0; m < kMaterials && colourIndex >= 0; ++m)
        {
            float rgba[4];
            MaterialColour(m, rgba);
            std::vector<uint8_t> packed;
            auto word = [&](uint32_t w)
            { packed.insert(packed.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4); };
            word(uint32_t(colourIndex) | (1u << 16));
            packed.insert(packed.end(), reinterpret_cast<const uint8_t*>(rgba),
                          reinterpret_cast<const uint8_t*>(rgba) + 16);
            word(kPackedValueSectionEnd);
            word(0);
            materialValues.push_back(packed);
        }
        if (programs[0] == nullptr || programs[1] == nullptr || !programs[0]->IsSupported() ||
            !programs[1]->IsSupported() || materialValues.empty())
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
            error = "the headless main surface could not be made";
            return false;
        }
        if (!MakeCubeMeshAndCamera(*device, float(kWidth) / float(kHeight), mesh))
            error = "the cube's buffers could not be made";
        return error.empty();
    }

    // One frame: clear, per material its values, per cube its world matrix
    // and draw; then the present's wait for the GPU.
    void Frame()
    {
        device->BeginFrame();
        const RectInt whole = {0, 0, int32_t(kWidth), int32_t(kHeight)};
        device->SetViewport(&whole);
        const ColorRGBA background = {0.19f, 0.3f, 0.47f, 1};
        device->Clear(7, &background, 1.0f, 0);
        const VertexStreamSource stream{mesh.vertices, 12};
        DrawBuffersRange range;
        range.topology = 0;
        range.indexCount = 36;
        range.vertexCount = 8;
        for (int m = 0; m < kMaterials; ++m)
        {
            GpuProgram* stagePrograms[kShaderStageCount] = {nullptr, programs[0], programs[1]};
            GpuProgramParameters* stageParameters[kShaderStageCount] = {nullptr, parameters[0], parameters[1]};
            const uint32_t noValues[2] = {kPackedValueSectionEnd, 0};
            const uint8_t* values[kShaderStageCount] = {nullptr, reinterpret_cast<const uint8_t*>(noValues),
                                                        materialValues[size_t(m)].data()};
            device->SetShaders(stagePrograms, stageParameters, values);
            for (int i = m; i < kCubes; i += kMaterials)
            {
                Matrix4x4f world;
                CubeWorld(i, world.m_Data);
                device->SetWorldMatrix(&world);
                device->DrawBuffers(mesh.indices, &stream, 1, &range, 1, mesh.declaration, 1);
            }
        }
        device->EndFrame();
        // Nothing may run ahead: the present waits for this frame.
        device->SetMaxBufferedFrames(0);
        device->PresentFrame();
    }

    void DeviceFrame()
    {
        Using use(*this);
        Frame();
    }

    // The main surface's pixels unlike its corner (the background).
    int CoveredPixels()
    {
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        if (!device->CaptureScreenshot(0, 0, int32_t(kWidth), int32_t(kHeight),
                                       reinterpret_cast<uint8_t*>(pixels.data())))
            return 0;
        int covered = 0;
        for (uint32_t p : pixels)
            covered += p != pixels[0];
        return covered;
    }

    void PeerFrame()
    {
        std::string peerError;
        if (!RunD3D12CubeRawFrame(peerError) && error.empty())
            error = peerError;
    }
};

D3D9Frame& Frame()
{
    // The Direct3D 12 frame first, so that each device's capabilities are
    // its own.
    static const bool s_PeerFirst = []
    {
        std::string peerError;
        return RunD3D12CubeRawFrame(peerError);
    }();
    (void)s_PeerFirst;
    static D3D9Frame frame;
    return frame;
}

const bool s_Registered = []
{
    RegisterFrameRow<D3D9Frame>("cube frame, Direct3D 9: 2000 cubes, 20 materials (our layers over vkd3d on "
                                "lavapipe, headless 1024x768)",
                                "the Direct3D 12 row's direct vkd3d loop, same run", &Frame, &D3D9Frame::DeviceFrame,
                                &D3D9Frame::PeerFrame, "<= 2.5");
    return true;
}();
} // namespace
