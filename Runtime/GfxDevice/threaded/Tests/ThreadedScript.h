/*
 * Fills four byte blocks with index-derived patterns at construction, then issues one fixed,
 * ordered sequence of GfxDevice calls that draws on them. Run takes no input but the device, so
 * logs taken from different devices can be compared entry by entry. Handles and pointers returned
 * by early calls feed later ones, so order matters: the surfaces, the buffer and the compute
 * objects are released after their last use and before EndFrame.
 */
#pragma once

#include <vector>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"

// One frame's worth of device calls touching every kind of command: state
// objects, transforms, textures and uploads (16 bytes and 5 MiB), buffers and
// draws, render surfaces, compute and names. Run on a device directly or
// through a threaded client, it must give the same log.
struct ThreadedScript
{
    std::vector<uint8_t> small = std::vector<uint8_t>(16);
    std::vector<uint8_t> large = std::vector<uint8_t>(5 * 1024 * 1024);
    std::vector<uint8_t> vertices = std::vector<uint8_t>(256);
    // Serves twice: all 300 bytes as the compute program, and the first 32 as constant-buffer
    // data.
    std::vector<uint8_t> code = std::vector<uint8_t>(300);

    // Contents depend on the index alone, so two instances hold identical bytes and content
    // checksums agree between runs.
    ThreadedScript()
    {
        for (size_t i = 0; i < small.size(); ++i)
            small[i] = static_cast<uint8_t>(i * 7 + 1);
        // The cast keeps bits 13 to 20 of the product, so the bytes are the same for a 32-bit or
        // 64-bit size_t; index 1 gives 187. The pattern repeats every 2 MiB.
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = static_cast<uint8_t>(255 - i);
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = static_cast<uint8_t>(i ^ 0x5A);
    }

    // Many arguments point at locals of this function, so a device that defers its work must have
    // copied them before Run returns.
    void Run(GfxDevice& device)
    {
        device.BeginFrame();
        const ColorRGBA clearColor(0.25f, 0.5f, 0.75f, 1.0f);
        device.Clear(7, &clearColor, 1.0f, 0);

        BlendStateDesc blend;
        blend.rt[0].srcBlend = 5;
        const DeviceBlendState* blendState = device.CreateBlendState(blend);
        device.SetBlendState(blendState);
        device.SetDepthState(device.CreateDepthState(DepthStateDesc{}));
        device.SetStencilState(device.CreateStencilState(StencilStateDesc{}), 3);
        device.SetRasterState(device.CreateRasterState(RasterStateDesc{}));
        // Same pointer as the first bind, so the sequence includes a repeated set with no other
        // blend state in between.
        device.SetBlendState(blendState);
        device.SetSRGBWrite(true);
        device.SetWireframe(false);

        Matrix4x4f world;
        world.SetIdentity();
        world[12] = 2.0f;
        device.SetWorldMatrix(&world);
        // The matrix already passed as world is changed in place and reused: world had elements 12
        // and 13 as 2 and 0, view and projection get 2 and -1. A device that kept the pointer
        // would show -1 in all three.
        world[13] = -1.0f;
        device.SetViewMatrix(&world);
        device.SetProjectionMatrix(&world);
        const RectInt viewport{1, 2, 640, 360};
        device.SetViewport(&viewport);
        const RectInt scissor{4, 4, 32, 16};
        device.SetScissorRect(&scissor);
        device.DisableScissor();
        const Vector4f vector(1.0f, 2.0f, 3.0f, 4.0f);
        device.SetBuiltinVector(5, &vector);

        GfxTextureBinding bindings[2];
        // Gives registers 1 and 3, samplers 2 and 4, textures 7 and 8, so swapped fields or
        // entries show up.
        for (int i = 0; i < 2; ++i)
        {
            bindings[i].textureRegister = 1 + 2 * i;
            bindings[i].samplerIndex = 2 + 2 * i;
            bindings[i].texture = DeviceTextureId{7 + i};
        }
        device.SetTextures(2, 2, bindings);
        device.SetTextureParams(DeviceTextureId{7}, 2, 1, 0, 1, 0, true, 4, -0.5f);
        device.UploadTexture2D(DeviceTextureId{7}, 2, small.data(), small.size(), 2, 2, 4, 1, 0, 0, 0);
        // 1024 * 1280 * 4 is exactly the 5 MiB of the block, as 2 * 2 * 4 is the 16 bytes of the
        // small one; keep sizes and dimensions in step.
        device.UploadTexture2D(DeviceTextureId{8}, 2, large.data(), large.size(), 1024, 1280, 4, 1, 0, 0, 1);
        device.SetTextureName(DeviceTextureId{8}, "Large");

        GfxBufferDesc desc;
        desc.size = static_cast<uint32_t>(vertices.size());
        desc.target = 1;
        GfxBuffer* buffer = device.CreateBuffer(desc, vertices.data(), 1);
        device.SetBufferName(buffer, "Vertices");
        const VertexStreamSource stream{buffer, 16};
        DrawBuffersRange range;
        // 16 vertices times the 16 given in the stream equals the 256 bytes of the buffer.
        range.vertexCount = 16;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 1);
        device.DrawNullGeometry(0, 3, 1);
        device.DrawNullGeometryIndexed(1, buffer, 6, 1, 0);

        RenderSurface* color = device.AllocRenderSurface(true);
        // The platform create call takes no dimensions, so they are written into the surface
        // first.
        color->width = 128;
        color->height = 64;
        device.CreateColorRenderSurfacePlatform(color, 4);
        RenderSurface* depth = device.AllocRenderSurface(false);
        depth->width = 128;
        depth->height = 64;
        device.CreateDepthRenderSurfacePlatform(depth, 1);
        RenderTargetSetup setup{};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        device.SetRenderTargets(&setup);
        device.SetRenderSurfaceName(color, "Target");
        device.DiscardRenderSurface(RenderSurfaceHandle{color});
        device.ResolveColorSurface(RenderSurfaceHandle{color}, RenderSurfaceHandle{depth});

        ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size());
        const uint32_t sizes[2] = {16, 16};
        ComputeConstantBufferHandle constants[2] = {};
        device.CreateComputeConstantBuffers(2, sizes, constants);
        // Splits the 32 bytes in two: buffer 0 takes bytes 0 to 15, buffer 1 bytes 16 to 31. Mask
        // 3 has a bit set for each.
        const uint32_t offsets[2] = {0, 16};
        const int32_t bindPoints[2] = {0, -1};
        device.UpdateComputeConstantData(2, constants, 3u, 32, code.data(), sizes, offsets, bindPoints);
        const DeviceTextureId computeTexture{21};
        const int32_t one[1] = {1}, two[1] = {2}, three[1] = {3};
        const uint64_t pairs[1] = {0x1122334455667788ull};
        // Neighbouring arguments differ so that a mix-up is visible; TestRealDevice records
        // t21/1/2, b3, then s2/1 and u3/2/1/2, each followed by the 64-bit pair.
        device.SetComputeResources(1, &computeTexture, one, two, 1, three, 1, two, one, pairs, 1, three, two, one, two,
                                   pairs);
        device.DispatchComputeProgram(program, 8, 4, 1);
        device.DestroyComputeConstantBuffers(2, constants);
        device.DestroyComputeProgram(&program);

        device.ImmediateBegin(0, 1);
        device.ImmediateVertex(1.0f, 2.0f, 3.0f);
        device.ImmediateEnd();

        device.DestroyRenderSurfacePlatform(color);
        device.DeallocRenderSurface(color);
        device.DestroyRenderSurfacePlatform(depth);
        device.DeallocRenderSurface(depth);
        device.DeleteBuffer(buffer);
        device.EndFrame();
        device.PresentFrameEx(1);
        device.Finish();
    }
};
