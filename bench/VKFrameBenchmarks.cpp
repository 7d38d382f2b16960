// The cube frame (2,000 cubes, 20 materials) drawn through our Vulkan device
// on Mesa's software device into an off-screen 1024 x 768 target, against a
// raw Vulkan loop drawing the same cubes with the same pipeline, render pass
// and framebuffer: per cube one dynamic uniform offset and one indexed draw,
// one submit and one wait per frame. Both sides clear, draw and wait.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"
#include "bench/BenchSupport.h"
#include "bench/CubeFrameDevice.h"
#include "bench/CubeFrameGeometry.h"

namespace
{
using namespace VulkanEntryPoints;

using namespace CubeFrame;
// Draws the same cube scene through the engine's device and through hand-written Vulkan calls, and
// times a frame of each. One shared VKFrame sets up both sides: it draws a device frame first,
// keeps the pipeline, render pass and framebuffer which that frame used, and builds the raw loop
// around them. Each side's picture is read back and checked before any timing, and a failure is
// kept as text that the benchmarks report. Both sides wait for the GPU at the end of a frame, so
// the times include the drawing itself.
constexpr uint32_t kWidth = 1024, kHeight = 768;
// The unlit program's block: the world matrix, the view-projection, the colour.
constexpr uint32_t kBlockSize = 144;
// An eighth of the target, 1024 * 768 / 8 = 98,304 pixels, must differ from the background for a
// frame to count as drawn.
constexpr int kCoveredAtLeast = int(kWidth * kHeight / 8);

// The pipeline the device binds, seen through its entry point.
PFN_vkCmdBindPipeline s_RealBindPipeline = nullptr;
// The latest pipeline bound while the hook was in place. RawFrame uses this handle but does not
// own it, so the pipeline has to stay alive in the device.
VkPipeline s_Bound = VK_NULL_HANDLE;
// Stands in for the vkCmdBindPipeline entry point during one device frame. It must pass the call
// on, or the device's own draws would have no pipeline.
void CaptureBindPipeline(VkCommandBuffer commands, VkPipelineBindPoint point, VkPipeline pipeline)
{
    s_Bound = pipeline;
    s_RealBindPipeline(commands, point, pipeline);
}

// Everything both sides need, built once by the constructor in a fixed order. The device is given
// pointers to members such as parameters, color and depth, so the object must stay at one address.
struct VKFrame
{
    // Empty means the frame is ready to be timed; otherwise it holds the reason, and both
    // benchmarks fail with it.
    std::string error;
    GfxDeviceVK* device = nullptr;
    GpuProgramVK* program = nullptr;
    GpuProgramParameters parameters;
    RenderSurfaceVK color{}, depth{};
    CubeMesh mesh;
    // One packed value stream per material, indexed by material number in DeviceFrame.
    std::vector<std::vector<uint8_t>> materialValues;
    float viewProjection[16] = {};
    // The raw loop's own objects.
    VkRenderPass renderPass = VK_NULL_HANDLE;
    // This and the render pass belong to the device. DeviceFrame stores them anew on each call,
    // and RawFrame draws with the latest pair.
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    VKBuffer* uniforms = nullptr;
    // Bytes from one cube's block to the next in the uniform buffer; MakeRawLoop sets the final
    // value.
    uint32_t stride = 256;

    VKFrame()
    {
        // The Vulkan loader reads this variable to choose its driver, so it has to be set before
        // the device is created. The last argument replaces a value already in the environment.
        setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        BuildBuiltinShaderParamNames();
        device = static_cast<GfxDeviceVK*>(CreateGfxDeviceVK({}));
        if (device == nullptr)
        {
            error = "no Vulkan device (lavapipe)";
            return;
        }
        if (!MakeProgram() || !MakeTargetsAndCube())
            return;
        // The entry point is a variable, so it can be swapped for one frame. It is put back
        // straight afterwards, which keeps the hook out of the timed frames.
        s_RealBindPipeline = vkCmdBindPipeline;
        vkCmdBindPipeline = CaptureBindPipeline;
        DeviceFrame();
        vkCmdBindPipeline = s_RealBindPipeline;
        if (s_Bound == VK_NULL_HANDLE || renderPass == VK_NULL_HANDLE || framebuffer == VK_NULL_HANDLE)
            error = "the device bound no pipeline in a pass";
        else if (CoveredPixels() < kCoveredAtLeast)
            error = "the device's frame does not show the cubes";
        else
            MakeRawLoop();
        // MakeRawLoop can also set the error, so the test is made again before RawFrame uses what
        // it built.
        if (error.empty())
        {
            RawFrame();
            if (CoveredPixels() < kCoveredAtLeast)
                error = "the raw loop's frame does not show the cubes";
        }
    }

    // Turns the sample shader's GLSL into a Vulkan program, describes its constant block to the
    // device from the result, and packs one colour stream per material. Returns false with the
    // error set if the conversion or the program creation fails.
    bool MakeProgram()
    {
        const ShaderText text = MakeUnlitColorShaderText("Bench/Unlit Color");
        const std::string& glsl =
            text.subShaders.at(0).passes.at(0).stages[kShaderStageVertex].at(0).programs.at(kShaderPlatformGLCore).code;
        ShaderProgramText vulkan;
        if (!MakeVulkanProgram(glsl, vulkan, &error))
            return false;
        // Size and binding come from the converted program rather than from constants here, so the
        // device's description follows the shader.
        parameters.constantBuffers.resize(1);
        parameters.constantBuffers[0].size = int32_t(vulkan.constantBuffers.at(0).size);
        parameters.constantBuffers[0].bindIndex = vulkan.bindings.at(0).index;
        // The built-in matrices find their buffer by its name id (no property names here).
        parameters.constantBuffers[0].nameId = 1;
        for (const ShaderParameterText& p : vulkan.constantBuffers[0].parameters)
        {
            if (p.isMatrix)
                parameters.AddMatrixParam(p.name.c_str(), p.index, 0, 0, 4, 0, nullptr);
            else
                parameters.AddVectorParam(p.name.c_str(), p.index, 0, 0, p.columns, 0, nullptr);
        }
        parameters.Finalize();
        // Only the first of the eight entries gets a location, 0; the others are -1. The mesh
        // accordingly supplies a single vertex stream.
        const int32_t locations[8] = {0, -1, -1, -1, -1, -1, -1, -1};
        program = CreateGpuProgramVK(device->GetVkDevice(), device->GetReleaseQueue(),
                                     reinterpret_cast<const uint8_t*>(vulkan.code.data()), vulkan.code.size(),
                                     &parameters, locations);
        if (program == nullptr)
            error = "the unlit program could not be made";
        // The colour is the block's one vector.
        int colorIndex = -1;
        // Entries with the lowest flag bit set are passed over, which leaves the colour's index in
        // the list. If nothing is found the index stays -1 and the loop below packs nothing.
        const ValueParameterList& list = parameters.constantBuffers[0];
        for (size_t i = 0; i < list.values.Size(); ++i)
            if ((list.values[i].flags & 1) == 0)
                colorIndex = int(i);
        for (int m = 0; m < kMaterials && colorIndex >= 0; ++m)
        {
            float rgba[4];
            MaterialColour(m, rgba);
            std::vector<uint8_t> out;
            // Appends a 32-bit word as four bytes in the machine's own order, which is also how
            // the colour's floats are copied.
            auto word = [&](uint32_t w)
            { out.insert(out.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4); };
            // The stream opens by closing an empty section; the colour follows in the next one. In
            // all it is five words of structure and 16 bytes of colour, 36 bytes.
            word(kPackedValueSectionEnd);
            // The low 16 bits carry the value's index and bit 16 is set: index 2 would give
            // 0x00010002.
            word(uint32_t(colorIndex) | (1u << 16));
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(rgba), reinterpret_cast<const uint8_t*>(rgba) + 16);
            word(kPackedValueSectionEnd);
            word(0);
            word(kPackedBufferSectionEnd);
            materialValues.push_back(out);
        }
        return program != nullptr;
    }

    // Creates the colour and depth images, then the cube mesh and camera. The surface fields
    // repeat the size and sample count given to the images, so the two must be changed together.
    bool MakeTargetsAndCube()
    {
        VKImageManager& images = *device->GetImageManager();
        for (RenderSurfaceVK* surface : {&color, &depth})
        {
            surface->width = int32_t(kWidth);
            surface->height = int32_t(kHeight);
            surface->samples = 1;
            surface->depth = 1;
            surface->dim = 2;
        }
        color.colorSurface = 1;
        color.format = 1;
        color.ownImage = images.CreateColorTargetImage(kVKDimension2D, 1, {kWidth, kHeight, 1}, 0, false, 1, 0, 1);
        depth.format = 2;
        depth.ownImage = images.CreateDepthTargetImage(kVKDimension2D, 1, {kWidth, kHeight, 1}, 2, 1, 0, 1);
        if (color.ownImage == nullptr || depth.ownImage == nullptr)
        {
            error = "the off-screen target could not be made";
            return false;
        }
        const bool made = MakeCubeMeshAndCamera(*device, float(kWidth) / float(kHeight), mesh);
        // Has to follow the camera setup, which is what puts this matrix into the device. The 64
        // bytes are 16 floats, kept so that the raw loop sees the cubes from the same view.
        memcpy(viewProjection, device->GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection].m_Data, 64);
        return made;
    }

    // One frame through the device: targets, clear, per material its values,
    // per cube its world matrix and draw; then the device waits.
    void DeviceFrame()
    {
        RenderTargetSetup setup = {};
        setup.colorCount = 1;
        setup.color[0] = &color;
        setup.depth = &depth;
        setup.cubemapFace = -1;
        setup.depthSlice = -1;
        device->SetRenderTargets(&setup);
        const ColorRGBA background = {0.19f, 0.3f, 0.47f, 1};
        device->Clear(7, &background, 1.0f, 0);
        const VertexStreamSource stream{mesh.vertices, 12};
        DrawBuffersRange range;
        // 36 indices are the 12 triangles of a cube, two for each face, over its 8 shared corners.
        range.indexCount = 36;
        range.vertexCount = 8;
        for (int m = 0; m < kMaterials; ++m)
        {
            // The program, its parameters and its values must sit at the same index, here 1, in
            // all three arrays.
            GpuProgram* programs[6] = {nullptr, program};
            GpuProgramParameters* stageParameters[6] = {nullptr, &parameters};
            const uint8_t* values[6] = {nullptr, materialValues[size_t(m)].data()};
            device->SetShaders(programs, stageParameters, values);
            // Steps through the cubes of one material: material 3 draws cubes 3, 23, 43 and so on
            // to 1983. With 2,000 cubes and 20 materials that is 100 draws for each SetShaders
            // call.
            for (int i = m; i < kCubes; i += kMaterials)
            {
                Matrix4x4f world;
                CubeWorld(i, world.m_Data);
                device->SetWorldMatrix(&world);
                device->DrawBuffers(mesh.indices, &stream, 1, &range, 1, mesh.declaration, 1);
            }
        }
        // The pass and framebuffer the device drew with, for the raw loop.
        renderPass = device->GetRenderPassManager()->GetRenderPass();
        framebuffer = device->GetRenderPassManager()->GetFramebuffer().framebuffer;
        // Waits for the GPU, as the fence does in RawFrame; without it the two sides would not
        // time the same work.
        device->Finish();
    }

    // The target's pixels unlike its corner (the background) after a frame:
    // the cubes cover a good part of it.
    int CoveredPixels()
    {
        // Copies the colour image into a host-visible buffer and counts on the CPU. It uses its
        // own command buffer and submission, and is called only from the constructor, so it adds
        // nothing to the timings.
        VKContext& context = device->GetContext();
        VKBuffer* readback = device->GetBufferManager()->CreateBuffer(
            kWidth * kHeight * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        // Zero is below the coverage limit, so a missing buffer ends up as an error in the
        // constructor.
        if (readback == nullptr)
            return 0;
        VKCommandRecorder primary(context.device, context.queueFamilyIndex);
        primary.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
        VKImage& image = *color.ownImage;
        // The layout is remembered and restored after the copy, because the next render pass
        // expects the image as the device left it, and RawFrame records no transition of its own.
        const VkImageLayout before = image.layout;
        image.TransitionTo(&primary, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                           VK_PIPELINE_STAGE_TRANSFER_BIT);
        // Row length and image height stay zero, which in Vulkan means tightly packed rows: pixel
        // (x, y) lands at index y * 1024 + x.
        VkBufferImageCopy region = {};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {kWidth, kHeight, 1};
        primary.CopyImageToBuffer(image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback->buffer, 1, &region);
        image.TransitionTo(&primary, before, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
        const VkCommandBuffer recorded = primary.End();
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &recorded;
        vkQueueSubmit(context.queues[0], 1, &submit, VK_NULL_HANDLE);
        // The copy must be finished before the buffer is mapped, and before the recorder that owns
        // the commands goes out of scope.
        vkQueueWaitIdle(context.queues[0]);
        const uint32_t* pixels = static_cast<const uint32_t*>(readback->Map(kMemoryMapReadOnly));
        int covered = 0;
        // Pixel 0 is the reference, so a picture of one flat colour counts as 0, as does a failed
        // mapping.
        for (uint32_t i = 0; pixels != nullptr && i < kWidth * kHeight; ++i)
            covered += pixels[i] != pixels[0];
        readback->Unmap(kMemoryMapReadOnly);
        readback->Release(false);
        return covered;
    }

    // Makes the objects that RawFrame reuses each frame. It needs the program, and runs after the
    // first device frame has proved good.
    void MakeRawLoop()
    {
        const VkDevice vk = device->GetVkDevice();
        VkCommandPoolCreateInfo poolInfo = {};
        poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        // Lets vkBeginCommandBuffer reset the one command buffer implicitly, so RawFrame can
        // record it again each frame.
        poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        vkCreateCommandPool(vk, &poolInfo, nullptr, &pool);
        VkCommandBufferAllocateInfo allocate = {};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = pool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        vkAllocateCommandBuffers(vk, &allocate, &commands);
        // The fence starts unsignalled, as the first submit requires.
        VkFenceCreateInfo fenceInfo = {};
        fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        vkCreateFence(vk, &fenceInfo, nullptr, &fence);
        const VkDescriptorPoolSize size = {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1};
        VkDescriptorPoolCreateInfo descriptorInfo = {};
        descriptorInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        descriptorInfo.maxSets = 1;
        descriptorInfo.poolSizeCount = 1;
        descriptorInfo.pPoolSizes = &size;
        vkCreateDescriptorPool(vk, &descriptorInfo, nullptr, &descriptorPool);
        VkDescriptorSetAllocateInfo setInfo = {};
        setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        setInfo.descriptorPool = descriptorPool;
        setInfo.descriptorSetCount = 1;
        // Taking the layout from the program keeps the set compatible with the pipeline layout it
        // is bound with.
        setInfo.pSetLayouts = &program->setLayouts[0];
        vkAllocateDescriptorSets(vk, &setInfo, &set);
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (caps.vk.physicalDeviceLimits != nullptr)
            stride = uint32_t(
                std::max<VkDeviceSize>(caps.vk.physicalDeviceLimits->minUniformBufferOffsetAlignment, kBlockSize));
        stride = (kBlockSize + stride - 1) / stride * stride;
        // Each cube has a slot of its own because the GPU reads the blocks only after all of them
        // are written; a shared slot would show the last cube everywhere. Coherent memory makes
        // the writes visible without a flush.
        uniforms = device->GetBufferManager()->CreateBuffer(stride * kCubes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        if (uniforms == nullptr)
        {
            error = "the raw loop's uniform buffer could not be made";
            return;
        }
        // The set covers one 144-byte block at offset 0, and the dynamic offset given at bind time
        // moves that window. So the set is written once here and never updated per cube.
        const VkDescriptorBufferInfo buffer = {uniforms->buffer, 0, kBlockSize};
        VkWriteDescriptorSet write = {};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        write.pBufferInfo = &buffer;
        vkUpdateDescriptorSets(vk, 1, &write, 0, nullptr);
    }

    // One frame of the raw loop: the device's pass and framebuffer, the
    // pipeline it bound, per cube its block written and drawn at its offset.
    void RawFrame()
    {
        const VkDevice vk = device->GetVkDevice();
        uint8_t* data = static_cast<uint8_t*>(uniforms->Map(kMemoryMapWriteOnly));
        VkCommandBufferBeginInfo begin = {};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(commands, &begin);
        // Clear values go by attachment index, colour first and depth second. The colour repeats
        // DeviceFrame's background.
        VkClearValue clears[2] = {};
        clears[0].color = {{0.19f, 0.3f, 0.47f, 1}};
        clears[1].depthStencil = {0.0f, 0};
        VkRenderPassBeginInfo pass = {};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = renderPass;
        pass.framebuffer = framebuffer;
        pass.renderArea = {{0, 0}, {kWidth, kHeight}};
        pass.clearValueCount = 2;
        pass.pClearValues = clears;
        vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s_Bound);
        const VkViewport viewport = {0, 0, float(kWidth), float(kHeight), 0, 1};
        const VkRect2D scissor = {{0, 0}, {kWidth, kHeight}};
        // A new command buffer inherits no dynamic state, so viewport, scissor and stencil
        // reference are set again each frame.
        vkCmdSetViewport(commands, 0, 1, &viewport);
        vkCmdSetScissor(commands, 0, 1, &scissor);
        vkCmdSetStencilReference(commands, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
        const VkBuffer vertexBuffer = static_cast<BufferVK*>(mesh.vertices)->GetVkBuffer();
        const VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(commands, 0, 1, &vertexBuffer, &zero);
        vkCmdBindIndexBuffer(commands, static_cast<BufferVK*>(mesh.indices)->GetVkBuffer(), 0, VK_INDEX_TYPE_UINT16);
        // The same material and cube order as in DeviceFrame, so both sides submit their draws in
        // the same sequence.
        for (int m = 0; m < kMaterials; ++m)
        {
            float rgba[4];
            MaterialColour(m, rgba);
            for (int i = m; i < kCubes; i += kMaterials)
            {
                // The block is filled in the shader's order: world matrix at 0, view-projection at
                // 64, colour at 128, ending at 144. Changing the shader's block means changing
                // these offsets and kBlockSize.
                uint8_t* block = data + size_t(i) * stride;
                CubeWorld(i, reinterpret_cast<float*>(block));
                memcpy(block + 64, viewProjection, 64);
                memcpy(block + 128, rgba, 16);
                // With a stride of 256, cube 3 is read from byte 768. It must match the place the
                // block was written to just above.
                const uint32_t offset = uint32_t(i) * stride;
                vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, program->GetInterface().layout, 0, 1,
                                        &set, 1, &offset);
                vkCmdDrawIndexed(commands, 36, 1, 0, 0, 0);
            }
        }
        vkCmdEndRenderPass(commands);
        vkEndCommandBuffer(commands);
        uniforms->Unmap(kMemoryMapWriteOnly);
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        vkQueueSubmit(device->GetContext().queues[0], 1, &submit, fence);
        // After this wait the GPU is done with the command buffer and the uniforms, so the next
        // frame may overwrite both.
        vkWaitForFences(vk, 1, &fence, VK_TRUE, UINT64_MAX);
        // A fence must be unsignalled when it is submitted again, and waiting does not reset it.
        vkResetFences(vk, 1, &fence);
    }
};

// Built on the first call and shared by both benchmarks. A failed setup is not tried again; its
// error stays for the second one to report.
VKFrame& Frame()
{
    static VKFrame frame;
    return frame;
}

const bool s_Registered = []
{
    // The counts and the size in this name are plain text and do not follow the constants.
    const std::string name = "cube frame, Vulkan: 2000 cubes, 20 materials (lavapipe, off-screen 1024x768)";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        // The first call does the whole setup, so it stays ahead of the timed
                        // loop.
                        VKFrame& frame = Frame();
                        if (!frame.error.empty())
                            return Bench::Fail(state, frame.error);
                        for (auto _ : state)
                            frame.DeviceFrame();
                    });
    Bench::Register(
        name, "raw Vulkan loop: a dynamic uniform offset and an indexed draw per cube",
        [](benchmark::State& state)
        {
            VKFrame& frame = Frame();
            if (!frame.error.empty())
                return Bench::Fail(state, frame.error);
            for (auto _ : state)
                frame.RawFrame();
        },
        "<= 1.5");
    // The driver rasterises on threads of its own.
    Bench::MarkParallel(name);
    return true;
}();
} // namespace
