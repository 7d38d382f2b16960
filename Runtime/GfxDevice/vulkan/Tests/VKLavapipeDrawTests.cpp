// Programs, draws and compute of the Vulkan device on Mesa's software device,
// each scenario in a child process of its own with the validation layer on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKLavapipeSupport.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKCaps.h"
#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
// Binds the one colour surface as the device's render target.
void BindColorTarget(GfxDeviceVK& device, RenderSurfaceVK& color)
{
    // Everything not set below stays zero, so the setup carries no depth surface. It holds only a
    // pointer to the surface, which the caller has to keep alive while it is the device's target.
    RenderTargetSetup setup = {};
    setup.colorCount = 1;
    setup.color[0] = &color;
    setup.cubemapFace = -1;
    setup.depthSlice = -1;
    device.SetRenderTargets(&setup);
}

using namespace VulkanEntryPoints;

// The arguments of the draws and vertex binds recorded, for the parent.
PFN_vkCmdDrawIndexed s_RealDrawIndexed = nullptr;
// These pointers are filled in by the child test before it puts the recorders in the table. A
// recorder called before that would jump through null.
PFN_vkCmdBindVertexBuffers s_RealBindVertexBuffers = nullptr;
PFN_vkCmdPipelineBarrier s_RealPipelineBarrier = nullptr;
// Each recorded call appends one entry with a trailing space, so two draws would read like "3/0
// 0/0 ". Nothing empties the strings by itself: a scenario clears them before the draw it wants to
// look at.
std::string s_Draws, s_Binds;
// Counts buffer barriers, not calls: one vkCmdPipelineBarrier with two matching buffers adds two.
int s_TransferToReadBarriers = 0;

// Stands in the entry point table in place of vkCmdDrawIndexed. It notes the first index and the
// vertex offset, then forwards the call unchanged, so the draw still happens and its pixels can be
// read back.
void RecordDrawIndexed(VkCommandBuffer commands, uint32_t count, uint32_t instances, uint32_t first, int32_t offset,
                       uint32_t firstInstance)
{
    s_Draws += std::to_string(first) + "/" + std::to_string(offset) + " ";
    s_RealDrawIndexed(commands, count, instances, first, offset, firstInstance);
}
void RecordBindVertexBuffers(VkCommandBuffer commands, uint32_t first, uint32_t count, const VkBuffer* buffers,
                             const VkDeviceSize* offsets)
{
    // Only the offset of the first buffer is noted, which is enough for draws with one stream. A
    // bind of several buffers would still give one entry.
    s_Binds += std::to_string(first) + "@" + std::to_string(offsets[0]) + " ";
    s_RealBindVertexBuffers(commands, first, count, buffers, offsets);
}
void RecordPipelineBarrier(VkCommandBuffer commands, VkPipelineStageFlags src, VkPipelineStageFlags dst,
                           VkDependencyFlags flags, uint32_t memoryCount, const VkMemoryBarrier* memory,
                           uint32_t bufferCount, const VkBufferMemoryBarrier* buffers, uint32_t imageCount,
                           const VkImageMemoryBarrier* images)
{
    // The masks are compared whole, so a barrier that combines these bits with others does not
    // count, and neither do global memory or image barriers. The comparison yields a bool, which
    // adds 0 or 1.
    for (uint32_t i = 0; i < bufferCount; ++i)
        s_TransferToReadBarriers += buffers[i].srcAccessMask == VK_ACCESS_TRANSFER_WRITE_BIT &&
                                    buffers[i].dstAccessMask == VK_ACCESS_SHADER_READ_BIT;
    s_RealPipelineBarrier(commands, src, dst, flags, memoryCount, memory, bufferCount, buffers, imageCount, images);
}

GfxDeviceVK* MakeDevice()
{
    // The cast is not checked at run time. A null result passes through it as null, which is why
    // the scenarios assert on the pointer before using it.
    return static_cast<GfxDeviceVK*>(CreateGfxDeviceVK({}));
}

void DestroyDevice(GfxDeviceVK* device)
{
    // The destructor is called by hand because the memory goes back through LabelFree under the
    // device's own label, not through delete. The order matters: the object must be torn down
    // while its memory is still held. The pointer must not be null.
    device->~GfxDeviceVK();
    LabelFree(device, kMemGfxDevice);
}

// A blob whose vertex and fragment stages are the given codes.
std::vector<uint8_t> Blob(const std::vector<uint32_t>& vertex, const std::vector<uint32_t>& fragment)
{
    // Five stage slots, with the vertex stage first and the fragment stage second; null marks a
    // stage the program does not have. The slots point at the caller's vectors, which live through
    // the call.
    const std::vector<uint32_t>* stages[5] = {&vertex, &fragment, nullptr, nullptr, nullptr};
    return BuildVulkanProgramBlob(0, stages);
}

// Layouts: sets 0 and 2 used gives three layouts; a fragment stage that is no
// SPIR-V destroys the vertex module made before it.
void ProgramLayouts(VKContext& context)
{
    // Works in two halves: first a program without any stage code, so that only the parameters
    // decide its layouts, then a program whose second stage is refused, so that the cleanup can be
    // counted.
    GfxDeviceVK* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    const std::vector<uint8_t> empty(44, 0);
    GpuProgramParameters parameters;
    parameters.constantBuffers.resize(1);
    parameters.constantBuffers[0].size = 64;
    // The word packs the binding in the low bits, the set from bit 16 and the kind of binding from
    // bit 27. This one is set 0, binding 0, kind 1; the texture below is set 2, binding 1 and kind
    // 2, as 1 << 28 equals 2 << 27.
    parameters.constantBuffers[0].bindIndex = int32_t(0u | (1u << 27));
    parameters.textures.PushBack(TextureParameterInfo{-1, int32_t((2u << 16) | 1u | (1u << 28)), 1, 2});
    GpuProgramVK* program =
        CreateGpuProgramVK(context.device, device->GetReleaseQueue(), empty.data(), empty.size(), &parameters, nullptr);
    ASSERT_NE(program, nullptr);
    ReportGLChildValue("modules", program->HasStage(0) || program->HasStage(1) ? 1 : 0);
    ReportGLChildValue("sets", program->setCount);
    // A pipeline layout lists its set layouts by position, so set 2 can only be third in the list
    // if something stands at index 1.
    ReportGLChildValue("middle", program->setLayouts[1] != VK_NULL_HANDLE ? 1 : 0);
    ReportGLChildValue("layout", program->GetInterface().layout != VK_NULL_HANDLE ? 1 : 0);
    // Indexed by set and then by binding. The first two are the bindings declared above; the last
    // asks for a binding in the set that nothing uses.
    ReportGLChildValue("types", std::to_string(program->bindingTypes[0][0]) + " " +
                                    std::to_string(program->bindingTypes[2][1]) + " " +
                                    std::to_string(program->bindingTypes[1][0]));
    device->DestroyGpuProgram(program);

    const std::vector<uint32_t> vertex =
        CompileVulkanGLSL("#version 450\nvoid main() { gl_Position = vec4(0.0); }\n", "vert");
    // SPIR-V starts with the magic number 0x07230203, which these words lack, so the code can be
    // told from a real module by its first word.
    const std::vector<uint32_t> notSpirv(8, 0x12345678u);
    const std::vector<uint8_t> blob = Blob(vertex, notSpirv);
    // Reset after the first program is gone, so that the two counts below belong to the refused
    // creation alone.
    VKCallCounter::Reset();
    ReportGLChildValue("refused", CreateGpuProgramVK(context.device, device->GetReleaseQueue(), blob.data(),
                                                     blob.size(), nullptr, nullptr) == nullptr
                                      ? 1
                                      : 0);
    ReportGLChildValue("modulesMade", VKCallCounter::Count(VKCallCounter::k_vkCreateShaderModule));
    ReportGLChildValue("modulesDestroyed", VKCallCounter::Count(VKCallCounter::k_vkDestroyShaderModule));
    DestroyDevice(device);
}

// The packed values of a program with one constant buffer of one vector.
std::vector<uint8_t> ColorValues(const float color[4])
{
    // The result is 36 bytes: five words of 4 bytes and the 16 bytes of the vector. The order is
    // the format itself, as the reader can only tell the sections apart by the end markers between
    // them.
    std::vector<uint8_t> out;
    // Appends a word in the machine's own byte order. The parameter is a copy, so its address can
    // be taken even when a constant is passed.
    auto word = [&](uint32_t w)
    { out.insert(out.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4); };
    word(kPackedValueSectionEnd);
    word(0 | (1u << 16));
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(color), reinterpret_cast<const uint8_t*>(color) + 16);
    word(kPackedValueSectionEnd);
    word(0);
    word(kPackedBufferSectionEnd);
    return out;
}

// A program of our shader writer draws its constant colour into the left
// half of a target; indexed ranges start at their byte offset / 2, and with
// rebindForBaseVertex the base vertex moves the stream binding instead.
void DrawThroughThePrograms(VKContext& context)
{
    GfxDeviceVK* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    ShaderProgramText text;
    std::string error;
    ASSERT_TRUE(MakeVulkanProgram("#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0;\n"
                                  "void main() { gl_Position = vec4(in_POSITION0.xyz, 1.0); }\n#endif\n"
                                  "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 fragColor;\n"
                                  "void main() { fragColor = _Color; }\n#endif\n",
                                  text, &error))
        << error;
    GpuProgramParameters parameters;
    parameters.constantBuffers.resize(1);
    ConstantBufferParameters& cb = parameters.constantBuffers[0];
    // The size and the bind index come from the writer's output and not from fixed numbers, so the
    // parameters agree with the set and binding that the generated code really uses.
    cb.size = int32_t(text.constantBuffers[0].size);
    cb.bindIndex = text.bindings[0].index;
    cb.values.PushBack(ValueParameter{-1, 0, 0, 0, 1, 4, 0});
    // Called once all values are in the buffer and before the program is created from the
    // parameters.
    parameters.Finalize();
    // One entry for each vertex channel: channel 0, the position, feeds shader location 0, and -1
    // marks the channels this program does not read.
    const int32_t locations[8] = {0, -1, -1, -1, -1, -1, -1, -1};
    GpuProgramVK* program = CreateGpuProgramVK(context.device, device->GetReleaseQueue(),
                                               reinterpret_cast<const uint8_t*>(text.code.data()), text.code.size(),
                                               &parameters, locations);
    ASSERT_NE(program, nullptr);

    RenderSurfaceVK color{};
    color.width = 64;
    color.height = 32;
    color.samples = 1;
    color.colorSurface = 1;
    color.format = 1;
    color.ownImage =
        device->GetImageManager()->CreateColorTargetImage(kVKDimension2D, 1, {64, 32, 1}, 0, false, 1, 0, 1);
    BindColorTarget(*device, color);
    // The clear colour differs from the constant colour, so a pixel tells whether the triangle
    // covered it.
    const ColorRGBA red = {1, 0, 0, 1};
    device->Clear(1, &red, 1.0f, 0);

    // Vertex 100 onwards hold the same triangle as vertex 0 onwards.
    std::vector<float> vertices(128 * 8, 0.0f);
    // In clip space the slanted edge runs from (0, -1) to (-1, 3) and crosses the middle row at
    // about x = -0.25, near column 24 of 64. The pixel read at column 4 is therefore inside and
    // the one at column 60 outside.
    const float triangle[3][3] = {{-1, -1, 0}, {0, -1, 0}, {-1, 3, 0}};
    for (int base : {0, 100})
        for (int v = 0; v < 3; ++v)
            memcpy(&vertices[size_t(base + v) * 8], triangle[v], 12);
    // A vertex is 8 floats, or 32 bytes, of which the position fills the first 12 and the rest
    // stays zero. The buffer holds 128 of them, so the copy at 100 to 102 fits.
    GfxBufferDesc vertexDesc;
    vertexDesc.size = uint32_t(vertices.size() * 4);
    vertexDesc.target = 1;
    GfxBuffer* vertexBuffer = device->CreateBuffer(vertexDesc, vertices.data(), 0);
    // The first three indices repeat one vertex and cover no pixel. A draw that ignored the
    // range's byte offset would leave the target in the clear colour, so the pixel check would
    // notice it as well.
    const uint16_t indices[6] = {0, 0, 0, 0, 1, 2};
    GfxBufferDesc indexDesc;
    indexDesc.size = sizeof(indices);
    indexDesc.target = 2;
    GfxBuffer* indexBuffer = device->CreateBuffer(indexDesc, indices, 0);
    // The position: stream 0, offset 0, float, three components.
    uint8_t layout[8][4] = {{0, 0, 0, 3}};
    // The bytes are read as eight channels of four bytes each. The channels after the first are
    // all zero and so have no components.
    VertexDeclaration* declaration = device->GetVertexDeclaration(*reinterpret_cast<VertexChannelLayout*>(layout));

    const float green[4] = {0, 1, 0, 1};
    const std::vector<uint8_t> values = ColorValues(green);
    // The three arrays run in parallel: the program, its parameters and its packed values must
    // stand at the same index, here 1.
    GpuProgram* programs[6] = {nullptr, program};
    GpuProgramParameters* stageParameters[6] = {nullptr, &parameters};
    const uint8_t* stageValues[6] = {nullptr, values.data()};
    device->SetShaders(programs, stageParameters, stageValues);
    const VertexStreamSource stream{vertexBuffer, 32};
    DrawBuffersRange range;
    // The offset is in bytes: 6 bytes of 16-bit indices are 3 indices, so the draw starts at index
    // 3 and reads 0, 1, 2.
    range.firstIndexByte = 6;
    range.indexCount = 3;
    range.vertexCount = 3;
    s_Draws.clear();
    s_Binds.clear();
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
    ReportGLChildValue("draws", s_Draws);
    ReportGLChildValue("binds", s_Binds);
    // The flag sits in the process-wide caps, so it changes the next draw of the device already
    // made. It is put back after that draw, because the later ones expect the ordinary path.
    GetGraphicsCaps().vk.rebindForBaseVertex = true;
    // With a stride of 32 bytes, base vertex 100 becomes a stream offset of 100 * 32 = 3200, and
    // the draw's own vertex offset stays 0.
    range.baseVertex = 100;
    s_Draws.clear();
    s_Binds.clear();
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
    ReportGLChildValue("rebindDraws", s_Draws);
    ReportGLChildValue("rebindBinds", s_Binds);
    GetGraphicsCaps().vk.rebindForBaseVertex = false;
    // A projection set after the view reaches the view-projection at the draw.
    Matrix4x4f view, projection;
    view.SetIdentity();
    // Element 12 is the x translation and element 0 the x scale. Projection times view then has 2
    // * 1 = 2 at element 0 and 2 * 3 = 6 at element 12, while a product left over from before the
    // projection was set would not.
    view[12] = 3.0f;
    projection.SetIdentity();
    projection[0] = 2.0f;
    device->SetViewMatrix(&view);
    device->SetProjectionMatrix(&projection);
    // The last bind was at offset 3200, so going back to base vertex 0 has to bind the stream
    // again at 0. That makes this draw the counterpart of the repeated one below.
    range.baseVertex = 0;
    s_Binds.clear();
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
    // The brackets keep the reported value from being empty when no bind was recorded.
    ReportGLChildValue("changedBinds", "[" + s_Binds + "]");
    // The same geometry again keeps the command buffer's bindings.
    s_Binds.clear();
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
    ReportGLChildValue("repeatBinds", "[" + s_Binds + "]");
    const Matrix4x4f& viewProjection = device->GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection];
    // The elements are small whole numbers, so the cast to int loses nothing. The dirty bits are
    // read after the draw and show whether it left any transform work pending.
    ReportGLChildValue("viewProjection", std::to_string(int(viewProjection[0])) + " " +
                                             std::to_string(int(viewProjection[12])) + " " +
                                             std::to_string(device->GetTransformDirtyBits()));
    // Four draws have gone through the program by now with the same state and vertex layout, so
    // they should share one pipeline.
    ReportGLChildValue("pipelines", static_cast<long long>(program->GetPipelines().Size()));
    // The draws must have run on the device before the pixels are read.
    device->Finish();
    ReportGLChildValue("inside", static_cast<long long>(
                                     ReadTargetPixel(context, *device->GetBufferManager(), *color.ownImage, 4, 16)));
    ReportGLChildValue("outside", static_cast<long long>(
                                      ReadTargetPixel(context, *device->GetBufferManager(), *color.ownImage, 60, 16)));

    device->DeleteBuffer(vertexBuffer);
    device->DeleteBuffer(indexBuffer);
    BindColorTarget(*device, color);
    device->DestroyGpuProgram(program);
    device->Finish();
    // The scenario made this image itself and holds it in the surface, so it lets go of it here,
    // after the last work is finished and before the device and its image manager go away.
    color.ownImage->Release(false);
    color.ownImage = nullptr;
    DestroyDevice(device);
}

// The image view a draw binding of set 0 holds.
VkImageView BoundView(GfxDeviceVK& device, uint32_t binding)
{
    // The slot keeps its descriptor as raw bytes, and copying them out avoids reading them through
    // a pointer of another type. The slot's type is not checked, so the binding must be one that
    // holds an image.
    VkDescriptorImageInfo info;
    memcpy(&info, device.GetDrawDescriptorState().GetSet(0).slots[binding].payload, sizeof(info));
    return info.imageView;
}

// Textures bound for a draw: a known one samples its image; an unknown id
// and the texture of the target being rendered into sample the device's
// placeholder, with one warning for all.
void BindTexturesOfAPass()
{
    // The map belongs to the process. Only a scenario that found none creates one, and only then
    // does it destroy it, after the device whose texture records live in it.
    const bool ownMap = GetGfxResourceIdMap() == nullptr;
    if (ownMap)
        CreateGfxResourceIdMap();
    GfxDeviceVK* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    VKImageManager& images = *device->GetImageManager();
    ASSERT_NE(device->GetPlaceholderImage(), nullptr);
    // The checks below compare view handles, so they rely on GetView giving the same view again
    // for the same arguments.
    const VkImageView placeholder = device->GetPlaceholderImage()->GetView(kVKViewSampled, -1, -1, -1);
    VKImage* target =
        images.CreateColorTargetImage(kVKDimension2D, 1, {16, 16, 1}, 0, false, 1, VK_IMAGE_USAGE_SAMPLED_BIT, 1);
    VKImage* other =
        images.CreateColorTargetImage(kVKDimension2D, 1, {16, 16, 1}, 0, false, 1, VK_IMAGE_USAGE_SAMPLED_BIT, 1);
    ASSERT_TRUE(target != nullptr && other != nullptr);
    images.GetTexture(11)->SetImage(target);
    images.GetTexture(12)->SetImage(other);
    RenderSurfaceVK color{};
    color.width = color.height = 16;
    color.samples = 1;
    color.colorSurface = 1;
    color.format = 1;
    // The surface carries texture 11, whose image is the target, so binding id 11 later means
    // sampling what is being rendered into. Texture 12 has an image of its own and stays free to
    // sample.
    color.textureID = DeviceTextureId{11};
    color.texture = images.FindTexture(11);
    BindColorTarget(*device, color);
    const ColorRGBA black = {0, 0, 0, 1};
    device->Clear(1, &black, 1.0f, 0);
    // Set 0, binding 1, kind 2, in the same packing as the program parameters. Binding 1 is the
    // slot that BoundView reads.
    const int32_t word = int32_t(1u | (2u << 27));
    const GfxTextureBinding known[1] = {{word, 0, DeviceTextureId{12}}};
    const GfxTextureBinding attachment[1] = {{word, 0, DeviceTextureId{11}}};
    const GfxTextureBinding unknown[1] = {{word, 0, DeviceTextureId{42}}};
    device->SetTextures(1, 1, known);
    ReportGLChildValue("known", BoundView(*device, 1) == other->GetView(kVKViewSampled, -1, -1, -1) ? 1 : 0);
    device->SetTextures(1, 1, attachment);
    ReportGLChildValue("attachment", BoundView(*device, 1) == placeholder ? 1 : 0);
    // The attachment step has left the placeholder in the slot. Binding the known texture again
    // first makes sure that the unknown id really has to replace a view, and does not just find
    // the placeholder there.
    device->SetTextures(1, 1, known);
    device->SetTextures(1, 1, unknown);
    ReportGLChildValue("unknown", BoundView(*device, 1) == placeholder ? 1 : 0);

    // Moves the device to its back buffer, so that texture 11 is no longer the render target when
    // it is deleted below.
    RenderSurface* back = device->GetBackBufferColorSurface().object;
    RenderTargetSetup backSetup = {};
    backSetup.colorCount = 1;
    backSetup.color[0] = back;
    backSetup.depth = device->GetBackBufferDepthSurface().object;
    backSetup.cubemapFace = -1;
    backSetup.depthSlice = -1;
    device->SetRenderTargets(&backSetup);
    device->Finish();
    images.DeleteTexture(11);
    images.DeleteTexture(12);
    DestroyDevice(device);
    if (ownMap)
        DestroyGfxResourceIdMap();
}

ComputeBufferHandle Id(int32_t id)
{
    // The handle is just the number carried in a pointer; it points at nothing and must not be
    // dereferenced.
    return ComputeBufferHandle{reinterpret_cast<void*>(uintptr_t(id))};
}

// Dispatches read a buffer written by the device (one barrier for both) and
// write another, which reads back what the kernel wrote; random-write
// bindings name images by their top bit and buffers with their counters.
void ComputeOnTheDevice()
{
    // Texture records live in the process's resource id map.
    const bool ownMap = GetGfxResourceIdMap() == nullptr;
    if (ownMap)
        CreateGfxResourceIdMap();
    GfxDeviceVK* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    ComputeConstantBufferHandle constants[3];
    device->CreateComputeConstantBuffers(3, nullptr, constants);
    // The handles are numbers in pointer form, so they can be printed as such. Three buffers made
    // in one call are expected to be numbered in order from 1.
    ReportGLChildValue("constantIds", std::to_string(uintptr_t(constants[0].object)) + " " +
                                          std::to_string(uintptr_t(constants[1].object)) + " " +
                                          std::to_string(uintptr_t(constants[2].object)));
    // One group of four invocations covers the four elements, so a dispatch of 1, 1, 1 is enough.
    // Each value becomes twice itself plus one: 1 2 3 4 gives 3 5 7 9.
    const std::vector<uint32_t> kernel =
        CompileVulkanGLSL("#version 450\nlayout(local_size_x = 4) in;\n"
                          "layout(set = 0, binding = 0) buffer Input { uint values[]; } source;\n"
                          "layout(set = 0, binding = 1) buffer Output { uint values[]; } target;\n"
                          "void main() { uint i = gl_GlobalInvocationID.x;\n"
                          "    target.values[i] = source.values[i] * 2u + 1u; }\n",
                          "comp");
    ASSERT_FALSE(kernel.empty());
    // The compiler returns 32-bit words while the device takes a size in bytes, hence the factor
    // of 4.
    ComputeProgramHandle program =
        device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kernel.data()), kernel.size() * 4);
    ASSERT_NE(program.object, nullptr);
    device->CreateComputeBuffer(Id(1), 4, 4, 0);
    device->CreateComputeBuffer(Id(2), 4, 4, 0);
    const uint32_t input[4] = {1, 2, 3, 4};
    device->SetComputeBufferData(Id(1), input, sizeof(input));
    // Entries at the same index belong together: buffer 1 goes to binding 0 with flag 1, buffer 2
    // to binding 1 with flag 0.
    const int32_t ids[2] = {1, 2}, bindings[2] = {0, 1}, flags[2] = {1, 0};
    // Zeroed after the upload, so that barriers recorded before the dispatches stay out of the
    // count.
    s_TransferToReadBarriers = 0;
    // The first dispatch has to wait for the upload to the input buffer. By the second the buffer
    // is readable already and nothing has written it since, so the count must stay at one.
    for (int dispatch = 0; dispatch < 2; ++dispatch)
    {
        device->SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 2, ids,
                                    bindings, nullptr, flags, nullptr);
        device->DispatchComputeProgram(program, 1, 1, 1);
    }
    uint32_t output[4] = {};
    device->GetComputeBufferData(Id(2), output, sizeof(output));
    // Reported after the read-back, so a matching barrier recorded there would count too.
    ReportGLChildValue("barriers", s_TransferToReadBarriers);
    ReportGLChildValue("output", std::to_string(output[0]) + " " + std::to_string(output[1]) + " " +
                                     std::to_string(output[2]) + " " + std::to_string(output[3]));

    // A storage image at 0x80000003; a counted buffer at 3 with its counter at 4.
    VKImage* image = device->GetImageManager()->CreateImage(kVKDimension2D, 1, {4, 4, 1}, VK_FORMAT_R8G8B8A8_UNORM, 1,
                                                            VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, 1,
                                                            false, VK_FORMAT_UNDEFINED);
    ASSERT_NE(image, nullptr);
    device->GetImageManager()->GetTexture(7)->SetImage(image);
    device->CreateComputeBuffer(Id(3), 4, 4, 0x2);
    // The top bit says that the id names a texture, and the bits below it give binding 3. Without
    // that bit, id 7 would be looked up as a compute buffer.
    const int32_t imageIds[1] = {7}, imageBindings[1] = {int32_t(0x80000003u)};
    device->SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, imageIds,
                                imageBindings, nullptr, nullptr, nullptr);
    ReportGLChildValue("imageSlot", device->GetComputeDescriptorState().GetSet(0).slots[3].type);
    // Uses binding 3 again, now without the top bit, so the buffer has to replace the image in
    // that slot, and its counter takes the next one.
    const int32_t bufferIds[1] = {3}, bufferBindings[1] = {3};
    device->SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, bufferIds,
                                bufferBindings, nullptr, nullptr, nullptr);
    const DescriptorSetState& set = device->GetComputeDescriptorState().GetSet(0);
    // Shifting the mask by 3 and keeping two bits leaves slots 3 and 4, so 3 means that both are
    // bound.
    ReportGLChildValue("bufferSlots", std::to_string(set.slots[3].type) + " " + std::to_string(set.slots[4].type) +
                                          " " + std::to_string((set.boundMask >> 3) & 3));
    // Slot 8 does not exist.
    device->SetRandomWriteTargetTexture(8, DeviceTextureId{7});
    ReportGLChildValue("randomWrites", device->HasRandomWriteTargets() ? 1 : 0);

    // The dispatches must be done before the buffers, the program and the image they may use are
    // destroyed.
    device->Finish();
    for (int id : {1, 2, 3})
        device->DestroyComputeBuffer(Id(id));
    device->DestroyComputeProgram(&program);
    device->GetImageManager()->DeleteTexture(7);
    DestroyDevice(device);
    if (ownMap)
        DestroyGfxResourceIdMap();
}
} // namespace

// The child's side of every scenario. The DISABLED_ prefix keeps gtest from running it in an
// ordinary run, where no scenario is set; the parent starts it by its full name.
TEST(VulkanDrawChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    // A name that matches none of the branches below runs nothing and reports nothing, which the
    // parent notices by the value it asserts on first.
    const char* scenario = getenv("SORVI_VK_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    // Declared before the install that points at it, so it is destroyed after it. Both come before
    // the context, as the hook has to be in place when the instance is created.
    ValidationMessenger messenger;
    ScopedSeamInstall<VKInstanceHookInterface> install(VKInstanceHookSeam(), &messenger);
    VKContext* context = CreateVKContext();
    ASSERT_NE(context, nullptr);
    ReadVulkanCaps(GetGraphicsCaps(), *context);
    ScopedVulkanEntryPoints table;
    // Installed before the recorders, so the pointers they save are the ones the counter left in
    // the table, and their forwarded calls go on through those.
    VKCallCounter::Install();
    // Each pointer is saved before it is replaced. The other way round, a recorder would save
    // itself and call itself without end.
    s_RealDrawIndexed = vkCmdDrawIndexed;
    vkCmdDrawIndexed = RecordDrawIndexed;
    s_RealBindVertexBuffers = vkCmdBindVertexBuffers;
    vkCmdBindVertexBuffers = RecordBindVertexBuffers;
    s_RealPipelineBarrier = vkCmdPipelineBarrier;
    vkCmdPipelineBarrier = RecordPipelineBarrier;
    if (strcmp(scenario, "layouts") == 0)
        ProgramLayouts(*context);
    else if (strcmp(scenario, "draws") == 0)
        DrawThroughThePrograms(*context);
    else if (strcmp(scenario, "compute") == 0)
        ComputeOnTheDevice();
    else if (strcmp(scenario, "textures") == 0)
        BindTexturesOfAPass();
    // A failed ASSERT in a scenario only returns from that function, so control still gets here.
    // Waiting for the device first lets messages about running work arrive before they are
    // counted.
    vkDeviceWaitIdle(context->device);
    EXPECT_EQ(ValidationMessenger::count.load(), 0);
}

// The parent's side: it starts one child for each scenario and compares the strings that the child
// reported. The test process itself makes no Vulkan device, so a crash in a scenario shows up as a
// bad exit code.
class VulkanDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LavapipeInstalled() || !VulkanCompilerAvailable())
            GTEST_SKIP() << "lavapipe, the validation layer or glslangValidator is not installed";
        // The process id keeps test processes that run at the same time in separate folders. The
        // removal below clears what an earlier process with the same id may have left.
        g_ChildTemporaryFolder =
            (std::filesystem::temp_directory_path() / ("sorvi-vkdraw-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(g_ChildTemporaryFolder);
        std::filesystem::create_directories(g_ChildTemporaryFolder);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no folder was chosen and the path may be
        // empty.
        if (!g_ChildTemporaryFolder.empty())
            std::filesystem::remove_all(g_ChildTemporaryFolder);
        g_ChildTemporaryFolder.clear();
    }
    // The child's values; its exit and the validation layer's silence are checked.
    GLChildResult Run(const char* scenario)
    {
        GLChildResult r = RunGLChildTest("VulkanDrawChild.DISABLED_Scenario", LavapipeEnvironment(scenario));
        // These are EXPECT and not ASSERT because a function that returns a value cannot use
        // ASSERT. The result comes back even after a failure, so the tests first assert that a
        // late value is present before they read others with at(), which throws on an absent key.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.output;
        return r;
    }
};

TEST_F(VulkanDrawTest, ProgramsGetALayoutPerUsedSetAndFailedStagesLeaveNoModules)
{
    const GLChildResult r = Run("layouts");
    ASSERT_TRUE(r.Has("refused"));
    EXPECT_EQ(r.values.at("modules"), "0");
    EXPECT_EQ(r.values.at("layout"), "1");
    EXPECT_EQ(r.values.at("sets"), "3");
    EXPECT_EQ(r.values.at("middle"), "1") << "the unused set between gets an empty layout";
    // A dynamic uniform buffer in set 0, an image sampler in set 2, nothing in set 1.
    EXPECT_EQ(r.values.at("types"), "8 1 -1");
    EXPECT_EQ(r.values.at("refused"), "1");
    // Equal counts alone would also hold if nothing had been made. Together with the 1 below they
    // show that the vertex module was created and destroyed, and that no module was attempted for
    // the fragment code.
    EXPECT_EQ(r.values.at("modulesMade"), r.values.at("modulesDestroyed"));
    EXPECT_EQ(r.values.at("modulesMade"), "1");
}

TEST_F(VulkanDrawTest, ProgramsDrawTheirConstantsAndRangesStartWhereTheirOffsetsSay)
{
    const GLChildResult r = Run("draws");
    ASSERT_TRUE(r.Has("outside"));
    // First index 3 and vertex offset 0; the trailing space comes from the recorder.
    EXPECT_EQ(r.values.at("draws"), "3/0 ");
    EXPECT_EQ(r.values.at("binds"), "0@0 ");
    EXPECT_EQ(r.values.at("rebindDraws"), "3/0 ");
    EXPECT_EQ(r.values.at("rebindBinds"), "0@3200 ");
    EXPECT_EQ(r.values.at("pipelines"), "1");
    EXPECT_EQ(r.values.at("changedBinds"), "[0@0 ]");
    EXPECT_EQ(r.values.at("repeatBinds"), "[]");
    EXPECT_EQ(r.values.at("viewProjection"), "2 6 0") << "recomputed from the new projection before the draw";
    // The pixel is reported as a decimal number with red in the lowest byte, so green is 0x00FF00,
    // or 65280, and the red of the clear is 0x0000FF, or 255.
    EXPECT_EQ(r.values.at("inside"), std::to_string(0x00FF00)) << "the constant colour";
    EXPECT_EQ(r.values.at("outside"), std::to_string(0x0000FF)) << "the clear";
}

TEST_F(VulkanDrawTest, DispatchesReadWrittenBuffersAfterOneBarrierAndBindImagesAndCounters)
{
    const GLChildResult r = Run("compute");
    ASSERT_TRUE(r.Has("randomWrites"));
    EXPECT_EQ(r.values.at("constantIds"), "1 2 3");
    EXPECT_EQ(r.values.at("barriers"), "1");
    EXPECT_EQ(r.values.at("output"), "3 5 7 9");
    EXPECT_EQ(r.values.at("imageSlot"), std::to_string(VK_DESCRIPTOR_TYPE_STORAGE_IMAGE));
    // Type 7 is VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, once for the buffer and once for its counter;
    // the 3 is the mask of the two slots.
    EXPECT_EQ(r.values.at("bufferSlots"), "7 7 3");
    EXPECT_EQ(r.values.at("randomWrites"), "0");
    // The index past the end must be reported in the log as well as leave no random-write target
    // set.
    EXPECT_NE(r.output.find("Random write target index out of bounds"), std::string::npos) << r.output;
}

TEST_F(VulkanDrawTest, TexturesUnknownOrRenderedIntoSampleThePlaceholderWithOneWarning)
{
    const GLChildResult r = Run("textures");
    ASSERT_TRUE(r.Has("unknown")) << r.output;
    EXPECT_EQ(r.values.at("known"), "1");
    EXPECT_EQ(r.values.at("attachment"), "1") << "the target's own texture is not sampled while rendered into";
    EXPECT_EQ(r.values.at("unknown"), "1") << "the binding does not keep the earlier texture";
    const std::string warning = "is unknown to the device or is being rendered into";
    const size_t first = r.output.find(warning);
    EXPECT_NE(first, std::string::npos) << r.output;
    // The search goes on one character after the first match, so a second warning would be found.
    // If there was no first match, the position wraps round to 0 and this check passes, but the
    // one above has failed by then.
    EXPECT_EQ(r.output.find(warning, first + 1), std::string::npos) << "one warning";
}
