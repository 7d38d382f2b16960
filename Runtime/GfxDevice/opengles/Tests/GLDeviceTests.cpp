// The OpenGL device on a real driver (Mesa's llvmpipe), each case in a child
// process of its own over EGL without a display.
#include <gtest/gtest.h>

#include "Tools/Testing/InactiveVRDevice.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <sstream>
#include <vector>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FixedGfxDeviceHost.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLCallCounter.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESCaps.def"
#include "Runtime/GfxDevice/Tests/CapsAnswerRows.h"

namespace
{
// An unset variable reads as empty, so a missing case name matches none of the cases and a missing
// API number becomes 0 through atoi.
const char* Env(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

// Applies a state twice and reports how many GL calls the second time made.
template <typename F> int64_t CallsOf(F&& f)
{
    // The counters are shared by the whole process, so this reset discards earlier counts. A
    // caller that still needs one has to report it first.
    GLCallCounter::Reset();
    f();
    return GLCallCounter::Total();
}

// Checks that repeated state costs no GL calls. Each of four state objects is applied for the
// first time, again, and after a plug-in call; the counts are reported under keys ending in First,
// Again and AfterPlugin. The later sections test the cached setters of the API table, framebuffer
// binds and debug markers.
void RunStateCase(GfxDeviceGLES& device)
{
    BlendStateDesc blendDesc;
    blendDesc.rt[0].srcBlend = 5;
    blendDesc.rt[0].dstBlend = 10;
    DepthStateDesc depthDesc{1, 4};
    StencilStateDesc stencilDesc;
    stencilDesc.enabled = 1;
    RasterStateDesc rasterDesc{1, 0, 0.0f};
    DeviceBlendState* blend = device.CreateBlendState(blendDesc);
    DeviceDepthState* depth = device.CreateDepthState(depthDesc);
    DeviceStencilState* stencil = device.CreateStencilState(stencilDesc);
    DeviceRasterState* raster = device.CreateRasterState(rasterDesc);
    // An equal description has to give back the existing object, not a second one.
    ReportGLChildValue("sameBlendObject", device.CreateBlendState(blendDesc) == blend);
    const auto applyAll = [&](const char* suffix)
    {
        ReportGLChildValue((std::string("blend") + suffix).c_str(), CallsOf([&] { device.SetBlendState(blend); }));
        ReportGLChildValue((std::string("depth") + suffix).c_str(), CallsOf([&] { device.SetDepthState(depth); }));
        ReportGLChildValue((std::string("stencil") + suffix).c_str(),
                           CallsOf([&] { device.SetStencilState(stencil, 1); }));
        ReportGLChildValue((std::string("raster") + suffix).c_str(), CallsOf([&] { device.SetRasterState(raster); }));
    };
    applyAll("First");
    applyAll("Again");
    // A plug-in may change GL state without the device knowing, so after this pair the same
    // objects have to reach GL again although the device applied them last.
    device.BeginNativePluginCall();
    device.EndNativePluginCall();
    applyAll("AfterPlugin");
    // A first target without colour writes means no colour writes at all.
    BlendStateDesc noWrite;
    // Clears the mask of target 0 alone and gives target 1 a setting of its own. The device must
    // still switch to its shared object without colour writes, which the pointer comparison below
    // shows.
    noWrite.rt[0].writeMask = 0;
    noWrite.rt[1].srcBlend = 5;
    device.SetBlendState(device.CreateBlendState(noWrite));
    ReportGLChildValue("noColorWriteUsed",
                       device.GetState().GetBlendState() == device.GetState().GetNoColorWriteBlendState());
    // A framebuffer of another context is bound as an invalid name.
    GLApi& cache = device.GetApi();
    GLCallCounter::Reset();
    // The object carries a handle one above the current context's, so it counts as foreign. The
    // bind still reaches GL once and raises GL_INVALID_OPERATION, which makes the mistake visible.
    cache.BindFramebuffer(0, GLContextObject{7, cache.GetContextHandle() + 1});
    ReportGLChildValue("foreignBindCalls", long(GLCallCounter::g_Counts[GLCallCounter::k_glBindFramebuffer]));
    // glGetError also clears the flag, so the deliberate error does not leak into later checks.
    ReportGLChildValue("foreignBindError", cache.glGetError() == GL_INVALID_OPERATION);
    // GL rejected the bind, so the cached binding may no longer match it. Forgetting the cached
    // state keeps the following checks from skipping calls on stale values.
    device.InvalidateState();
    // The setters of the cache skip values GL already has.
    GLApi& api = device.GetApi();
    // Just after the invalidation the first call has to go out; the second finds the capability
    // already on, so the count is 1.
    ReportGLChildValue("enableTwice", CallsOf(
                                          [&]
                                          {
                                              api.Enable(kGLCapScissorTest);
                                              api.Enable(kGLCapScissorTest);
                                          }));
    ReportGLChildValue("disableScissorOff", CallsOf(
                                                [&]
                                                {
                                                    device.DisableScissor();
                                                    device.DisableScissor();
                                                }));
    // A texture bound on a unit makes that unit active; binding it again there
    // is cached.
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    GLCallCounter::Reset();
    // Expected to cost one glActiveTexture and one glBindTexture. The queries below then ask GL
    // itself, so a cache that merely believes the bind happened does not pass.
    api.BindTextureOnUnit(3, texture, 2);
    ReportGLChildValue("unitBindActiveCalls", long(GLCallCounter::g_Counts[GLCallCounter::k_glActiveTexture]));
    ReportGLChildValue("unitBindTextureCalls", long(GLCallCounter::g_Counts[GLCallCounter::k_glBindTexture]));
    GLint active = 0, bound = 0;
    api.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    ReportGLChildValue("unitBindActive", active == GL_TEXTURE3);
    ReportGLChildValue("unitBindBound", GLuint(bound) == texture);
    ReportGLChildValue("unitBindAgain", CallsOf([&] { api.BindTextureOnUnit(3, texture, 2); }));
    api.DeleteTexture(texture);
    // Markers go out only where debug markers are on, as application
    // notification markers.
    static std::vector<std::string> s_Markers;
    const auto savedInsert = api.glDebugMessageInsert;
    // The entry is a plain function pointer, so the lambda that replaces it cannot capture; that
    // is why the vector it fills is static. It tags a message "marker" when source, type and
    // severity all match, and "other" if one differs.
    api.glDebugMessageInsert = [](GLenum source, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* text)
    {
        const bool kind = source == GL_DEBUG_SOURCE_APPLICATION && type == GL_DEBUG_TYPE_MARKER &&
                          severity == GL_DEBUG_SEVERITY_NOTIFICATION;
        s_Markers.push_back(std::string(kind ? "marker " : "other ") + text);
    };
    bool& markers = GetGraphicsCaps().gl.hasDebugMarkers;
    const bool savedMarkers = markers;
    for (bool on : {false, true})
    {
        // The off round comes first. If the switch were ignored, two messages would arrive and
        // both the count and the text "marker on" would be wrong.
        markers = on;
        api.InsertMarker(on ? "on" : "off");
    }
    // The capabilities and the API table stay in use until the device is deleted, so both go back
    // to what they were.
    markers = savedMarkers;
    api.glDebugMessageInsert = savedInsert;
    ReportGLChildValue("markersSent", long(s_Markers.size()));
    ReportGLChildValue("markerSentWhenOn", s_Markers.size() == 1 && s_Markers[0] == "marker on");
}

// A static buffer has to refuse a CPU write with null, while a dynamic one accepts 64 bytes at
// offset 256 and gives them back through a separate read mapping.
void RunBufferCase(GfxDeviceGLES& device)
{
    GfxBufferDesc staticDesc;
    staticDesc.size = 512;
    staticDesc.target = 1;
    staticDesc.mode = 0;
    GfxBuffer* fixed = device.CreateBuffer(staticDesc, nullptr, 0);
    ReportGLChildValue("staticWriteNull", device.BeginBufferWrite(fixed, 0, 0) == nullptr);
    GfxBufferDesc dynamicDesc = staticDesc;
    dynamicDesc.mode = 1;
    GfxBuffer* dynamic = device.CreateBuffer(dynamicDesc, std::vector<uint8_t>(512, 0).data(), 0);
    uint8_t* target = static_cast<uint8_t*>(device.BeginBufferWrite(dynamic, 256, 64));
    ReportGLChildValue("mapped", target != nullptr);
    // Writes 1 to 64, so none of the bytes equals the zeros the buffer was created with and a lost
    // write cannot go unnoticed.
    if (target != nullptr)
        for (int i = 0; i < 64; ++i)
            target[i] = uint8_t(i + 1);
    device.EndBufferWrite(dynamic, 64);
    DataBufferGLES* data = static_cast<GLBuffer*>(dynamic)->GetData();
    // Maps the buffer from its start, so finding the bytes at index 256 proves that the write
    // honoured its offset.
    const uint8_t* read = static_cast<const uint8_t*>(data->Map(0, 512, GL_MAP_READ_BIT));
    bool same = read != nullptr;
    for (int i = 0; same && i < 64; ++i)
        same = read[256 + i] == uint8_t(i + 1);
    ReportGLChildValue("writtenAt256", same);
    data->Unmap();
    device.DeleteBuffer(fixed);
    device.DeleteBuffer(dynamic);
}

// Tests first how much larger than the request a pooled buffer may be, then how long unused
// buffers are kept. The pool is a process-wide object, so each part starts by bringing it into a
// known condition.
void RunPoolCase()
{
    GLBufferPool& pool = GLBufferPool::Get();
    for (size_t size : {size_t(1499), size_t(1500)})
    {
        DataBufferGLES* pooled = pool.Acquire(size, kGLBufferVertexStatic, false);
        pooled->Upload(0, size, std::vector<uint8_t>(size, 1).data());
        // Unused since before the completed frame: straight into the pool.
        pool.Release(pooled);
        // A request for 1000 bytes accepts a pooled buffer of fewer than 1500, half as much again.
        // The 1499-byte buffer is therefore handed out and the 1500-byte one passed over.
        DataBufferGLES* again = pool.Acquire(1000, kGLBufferVertexStatic, false);
        ReportGLChildValue(size == 1499 ? "reused1499" : "reused1500", again == pooled);
        again->Release();
        if (again != pooled)
        {
            // Asking for the exact size must now return the buffer passed over, which shows that
            // it was in the pool and merely too large for the smaller request.
            DataBufferGLES* left = pool.Acquire(size, kGLBufferVertexStatic, false);
            ReportGLChildValue("leftIsPooled", left == pooled);
            left->Release();
        }
        // Empty the pool of this kind for the next size.
        for (int frame = 0; frame < 70; ++frame)
            pool.AdvanceFrame();
    }
    ReportGLChildValue("pooledAfterAging", long(pool.GetPooledCount(kGLBufferVertexStatic)));
    // A large buffer lives 9 unused frames, a small one 59.
    while (pool.GetCurrentFrame() % 10 != 1)
        pool.AdvanceFrame();
    // The frame number ends in 1 here, so nine advances reach a number ending in 0, such as 71 to
    // 80, where the trim is expected.
    DataBufferGLES* large = pool.Acquire(300000, kGLBufferVertexDynamic, false);
    DataBufferGLES* small = pool.Acquire(1000, kGLBufferVertexDynamic, false);
    large->Allocate(300000);
    small->Allocate(1000);
    // A use recorded in the current frame makes Release keep the buffers in flight, unlike the
    // buffer above that had not been used and was pooled at once.
    large->RecordUse();
    small->RecordUse();
    large->Release();
    small->Release();
    ReportGLChildValue("inFlightAfterRelease", long(pool.GetInFlightCount()));
    for (int frame = 0; frame < 9; ++frame)
        pool.AdvanceFrame();
    ReportGLChildValue("frameAtTrim", long(pool.GetCurrentFrame()));
    // The large buffer has reached its limit and the small one has not, so one of the two should
    // remain.
    ReportGLChildValue("pooledAfter9", long(pool.GetPooledCount(kGLBufferVertexDynamic)));
    // Sixty more frames take the small buffer past its 59 as well, and the pool of this kind ends
    // up empty.
    for (int frame = 0; frame < 60; ++frame)
        pool.AdvanceFrame();
    ReportGLChildValue("pooledAfter69", long(pool.GetPooledCount(kGLBufferVertexDynamic)));
}

// Puts a comma after each value, the last included, so that the texts of several pixels can be
// joined and compared directly. One opaque red pixel reads "255,0,0,255,".
std::string Pixels(const std::vector<uint8_t>& pixels)
{
    std::string text;
    for (uint8_t value : pixels)
        text += std::to_string(value) + ",";
    return text;
}

// Clears the back buffer to a single colour and reads it back in several layouts. The four channel
// values all differ, so a swapped channel shows in the result.
void RunClearCase(GfxDeviceGLES& device)
{
    device.BeginFrame();
    const ColorRGBA color(0.25f, 0.5f, 0.75f, 1.0f);
    device.Clear(1, &color, 1.0f, 0);
    const RenderSurface* back = device.GetFramebuffers().GetBackBufferColor();
    ReportGLChildValue("backWidth", back->width);
    ReportGLChildValue("backHeight", back->height);
    std::vector<uint8_t> pixels(size_t(back->width) * size_t(back->height) * 4);
    // The members are the memory, width, height, bytes per row and texture format. Formats used in
    // this case are 3 for RGB24, 4 for RGBA32 and 5 for ARGB32.
    GfxImageDestination image{pixels.data(), back->width, back->height, back->width * 4, 4};
    ReportGLChildValue("readback", device.ReadbackImage(&image, 0, 0, back->width, back->height, 0, 0));
    int worst = 0;
    // The clear colour times 255 is 63.75, 127.5, 191.25 and 255. Rounding may differ between
    // drivers, which is why the parent accepts a difference of one.
    const int expected[4] = {64, 128, 191, 255};
    for (size_t i = 0; i < pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(pixels[i]) - expected[i % 4]));
    ReportGLChildValue("worstDifference", worst);
    // The screenshot path has to give the same bytes as the readback of the same rectangle.
    std::vector<uint8_t> screenshot(pixels.size());
    ReportGLChildValue("capture", device.CaptureScreenshot(0, 0, back->width, back->height, screenshot.data()));
    ReportGLChildValue("captureEqual", screenshot == pixels);
    // ARGB32 is always converted; RGB24 as wide as the rectangle reads directly.
    uint8_t argb[4 * 4] = {};
    // Alpha comes first in this layout, so the pixel is expected as 255,64,128,191.
    GfxImageDestination argbImage{argb, 2, 2, 8, 5};
    ReportGLChildValue("argbReadback", device.ReadbackImage(&argbImage, 0, 0, 2, 2, 0, 0));
    ReportGLChildValue("argb", std::to_string(argb[0]) + "," + std::to_string(argb[1]) + "," + std::to_string(argb[2]) +
                                   "," + std::to_string(argb[3]));
    uint8_t rgb[3 * 3 * 3] = {};
    // The image is 3 x 3 with 9 bytes per row, and a 2 x 2 rectangle goes to position (1, 1). Its
    // first pixel lands at 1 * 9 + 1 * 3 = 12, so bytes 12 to 14 hold the colour while byte 0 has
    // to stay zero.
    GfxImageDestination rgbImage{rgb, 3, 3, 9, 3};
    GLCallCounter::Reset();
    // The image is wider than the rectangle, yet the parent expects a single glReadPixels and not
    // one for each row.
    ReportGLChildValue("rgbReadback", device.ReadbackImage(&rgbImage, 0, 0, 2, 2, 1, 1));
    ReportGLChildValue("rgbReads", long(GLCallCounter::g_Counts[GLCallCounter::k_glReadPixels]));
    ReportGLChildValue("rgbCorner", std::to_string(rgb[0]) + "," + std::to_string(rgb[12]) + "," +
                                        std::to_string(rgb[13]) + "," + std::to_string(rgb[14]));
    // Format 12 is not one that readback can deliver, so the call has to return false.
    GfxImageDestination unknownImage{rgb, 3, 3, 9, 12};
    ReportGLChildValue("unknownReadback", device.ReadbackImage(&unknownImage, 0, 0, 1, 1, 0, 0));
    device.EndFrame();
    device.PresentFrame();
}

// Makes a square, single-sampled 2D colour target with a texture ID of its own, so that it can be
// sampled as well as drawn into. The fourth argument is the sample count and the sixth the texture
// dimension, where other calls here pass 4 samples or 4 for a cube.
RenderSurface* MakeTarget(GfxDeviceGLES& device, int size)
{
    return device.CreateRenderColorSurface(device.AllocateTextureID(), size, size, 1, 1, 2, 0, 0).object;
}

// Value-initialisation clears the colour slots that are not set. A cubemapFace of -1 selects no
// face, and the cube case overwrites it. The setup refers to the surfaces without owning them, so
// it must not be used once they are destroyed.
RenderTargetSetup SetupOf(RenderSurface* color, RenderSurface* depth)
{
    RenderTargetSetup setup{};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    return setup;
}

// A VR device that makes no eye texture itself and counts what it is asked.
class EyeSurfaceCounter final : public InactiveVRDevice
{
public:
    // native points to a GL texture name that starts out as 0. Writing a name there and returning
    // true gives the eye a ready texture; returning false leaves the storage to the device. The
    // request is counted before that choice, so refusals count too.
    bool CreateEyeSurface(void*, void*, const VREyeSurfaceDescription& d, bool*, void* native) override
    {
        ++created;
        lastTextureId = d.textureId;
        nativeIsName = native != nullptr && *static_cast<GLuint*>(native) == 0;
        if (runtimeTexture == 0 || native == nullptr)
            return false;
        *static_cast<GLuint*>(native) = runtimeTexture;
        return true;
    }
    // Counts the request and leaves the texture alone; the test that made the texture deletes it.
    bool DestroyEyeSurface(void*) override
    {
        ++destroyed;
        return false;
    }
    int created = 0, destroyed = 0;
    int32_t lastTextureId = 0;
    bool nativeIsName = false;
    // A texture the "runtime" made, given as the eye's texture; 0: none.
    GLuint runtimeTexture = 0;
};

// A colour surface marked for VR use whose texture the VR device does not
// make is stored by the device: what is drawn into it samples back.
void RunVRSurfaceCase(GfxDeviceGLES& device)
{
    EyeSurfaceCounter vr;
    SetVRDeviceInterface(&vr);
    device.BeginFrame();
    const DeviceTextureId eyeId = device.AllocateTextureID();
    // The last argument is what sets this surface apart from those of MakeTarget and makes the
    // device ask the VR interface for a texture.
    RenderSurface* eye = device.CreateRenderColorSurface(eyeId, 4, 4, 1, 1, 2, 0, 0x400).object;
    RenderSurface* depth = device.CreateRenderDepthSurface(DeviceTextureId{}, 4, 4, 1, 1, 2, 0, 0x40).object;
    ReportGLChildValue("asked", vr.created);
    ReportGLChildValue("askedForTheEye", vr.lastTextureId == eyeId.m_ID);
    ReportGLChildValue("nativeIsName", vr.nativeIsName);
    const RenderTargetSetup eyeSetup = SetupOf(eye, depth);
    device.SetRenderTargets(&eyeSetup);
    const ColorRGBA green(0.0f, 1.0f, 0.0f, 1.0f);
    device.Clear(1, &green, 1.0f, 0);
    RenderSurface* target = MakeTarget(device, 4);
    const RenderTargetSetup targetSetup = SetupOf(target, depth);
    device.SetRenderTargets(&targetSetup);
    // Red fills the target before the blit, so the outcomes can be told apart: red means nothing
    // was drawn, black that the eye kept nothing, and green that its contents were sampled.
    const ColorRGBA red(1.0f, 0.0f, 0.0f, 1.0f);
    device.Clear(1, &red, 1.0f, 0);
    device.BlitTexture(eyeId, 0, 0, 4, 4, 0, 0, 4, 4);
    std::vector<uint8_t> pixels(4);
    GfxImageDestination image{pixels.data(), 1, 1, 4, 4};
    device.ReadbackImage(&image, 1, 1, 1, 1, 0, 0);
    ReportGLChildValue("sampled", Pixels(pixels));
    RenderSurfaceHandle eyeHandle{eye};
    device.DestroyRenderSurface(&eyeHandle);
    // The interface is told about the release although it had declined to make the texture, so the
    // count is already 1 here.
    ReportGLChildValue("released", vr.destroyed);

    // A texture the runtime makes: the eye renders into it, and it is the
    // runtime's to delete, so it outlives the surface.
    GLApi& api = device.GetApi();
    // The texture gets its name and its 4 x 4 storage before the eye surface exists, as one
    // supplied from outside would.
    api.glGenTextures(1, &vr.runtimeTexture);
    device.AllocateTextureStorage(vr.runtimeTexture, 2, api.GetEnumTables().RenderTextureRow(0, false), 1, 4, 4, 1);
    const DeviceTextureId runtimeEyeId = device.AllocateTextureID();
    RenderSurface* runtimeEye = device.CreateRenderColorSurface(runtimeEyeId, 4, 4, 1, 1, 2, 0, 0x400).object;
    // The surface's texture ID has to lead to the very name that was handed over, not to a copy or
    // to a new texture.
    const GLTextureRecord* record = device.FindTextureRecord(runtimeEyeId);
    ReportGLChildValue("usesRuntimeTexture", record != nullptr && record->name == vr.runtimeTexture);
    const RenderTargetSetup runtimeSetup = SetupOf(runtimeEye, depth);
    device.SetRenderTargets(&runtimeSetup);
    const ColorRGBA blue(0.0f, 0.0f, 1.0f, 1.0f);
    device.Clear(1, &blue, 1.0f, 0);
    // Moves rendering to another target first, so that destroying the eye does not go through the
    // fallback for a surface in use.
    device.SetRenderTargets(&targetSetup);
    RenderSurfaceHandle runtimeHandle{runtimeEye};
    device.DestroyRenderSurface(&runtimeHandle);
    ReportGLChildValue("releasedRuntime", vr.destroyed);
    std::vector<uint8_t> kept(4);
    // The surface that wrapped the texture is gone, so the check reads through a framebuffer of
    // its own. Finding the blue still there shows that the texture outlived the surface.
    const GLContextObject framebuffer = api.GenFramebuffer();
    api.BindFramebuffer(1, framebuffer);
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, vr.runtimeTexture, 0);
    api.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kept.data());
    api.DeleteFramebuffer(framebuffer, device.GetFramebuffers().GetDefaultFramebuffer());
    ReportGLChildValue("runtimeTextureKept", Pixels(kept));
    api.DeleteTexture(vr.runtimeTexture);

    RenderSurfaceHandle targetHandle{target};
    device.DestroyRenderSurface(&targetHandle);
    RenderSurfaceHandle depthHandle{depth};
    device.DestroyRenderSurface(&depthHandle);
    device.EndFrame();
    // The counter lives on this function's stack, so the process-wide pointer to it has to be
    // cleared before returning.
    SetVRDeviceInterface(nullptr);
}

// Follows one 4 x 4 target through blits, grabs, a multisample resolve, a shared surface record
// and its own destruction. The sections share the target, the depth surface and the setup, so
// their order matters: the last one destroys the target while it is being rendered to.
void RunBlitCase(GfxDeviceGLES& device)
{
    device.BeginFrame();
    const DeviceTextureId texture = device.AllocateTextureID();
    // Row 0 is red and green, row 1 blue and white. The expected pixels and the grabbed corner
    // both follow from this layout.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    device.UploadTexture2D(texture, 2, texels, sizeof(texels), 2, 2, 4, 1, 0, 0, 0);
    // Nearest filtering keeps the enlarged texels as solid 2 x 2 blocks; blending between them
    // would spoil the exact comparison.
    device.SetTextureParams(texture, 2, 0, 1, 1, 1, false, 0, 0.0f);
    RenderSurface* target = MakeTarget(device, 4);
    RenderSurface* depth = device.CreateRenderDepthSurface(DeviceTextureId{}, 4, 4, 1, 1, 2, 0, 0x40).object;
    const RenderTargetSetup setup = SetupOf(target, depth);
    // Three binds follow, the last through a different setup object with the same surfaces. One
    // new framebuffer is expected, so the lookup has to go by the surfaces and not by the address
    // of the setup.
    const size_t before = device.GetFramebuffers().GetFramebufferCount();
    device.SetRenderTargets(&setup);
    device.SetRenderTargets(&setup);
    const RenderTargetSetup copy = SetupOf(target, depth);
    device.SetRenderTargets(&copy);
    ReportGLChildValue("framebuffersMade", long(device.GetFramebuffers().GetFramebufferCount() - before));
    // A scissor of one pixel would cut the blit down to that pixel if it applied. The parent
    // expects all 16 pixels drawn and the scissor back afterwards, so the blit has to suspend and
    // restore it.
    const RectInt scissor{1, 1, 1, 1};
    device.SetScissorRect(&scissor);
    device.BlitTexture(texture, 0, 0, 2, 2, 0, 0, 4, 4);
    RectInt after;
    device.GetScissorRect(&after);
    ReportGLChildValue("scissorKept", device.IsScissorEnabled() && after.x == 1 && after.width == 1 &&
                                          device.GetApi().IsEnabled(kGLCapScissorTest));
    device.DisableScissor();
    // The source rectangle is the whole 2 x 2 texture, which gives offset 0, 0 and scale 1, 1.
    const float* uv = device.GetFramebuffers().GetBlitProgram().GetLastUVOffsetAndScale();
    ReportGLChildValue("uv", std::to_string(uv[0]) + "," + std::to_string(uv[1]) + "," + std::to_string(uv[2]) + "," +
                                 std::to_string(uv[3]));
    std::vector<uint8_t> pixels(4 * 4 * 4);
    GfxImageDestination image{pixels.data(), 4, 4, 16, 4};
    ReportGLChildValue("readback", device.ReadbackImage(&image, 0, 0, 4, 4, 0, 0));
    ReportGLChildValue("pixels", Pixels(pixels));

    // Texture round trip: upload then read the texture back through a framebuffer.
    std::vector<uint8_t> read(16);
    device.GetApi().BindFramebuffer(1, device.GetFramebuffers().GetFramebufferForSurface(
                                           static_cast<GLRenderSurface*>(MakeTarget(device, 2)), nullptr));
    const GLTextureRecord* record = device.FindTextureRecord(texture);
    const GLContextObject framebuffer = device.GetApi().GenFramebuffer();
    device.GetApi().BindFramebuffer(1, framebuffer);
    // Attaches the texture by its GL name, so the bytes come from its own storage and involve no
    // sampling.
    device.GetApi().glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    device.GetApi().glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    ReportGLChildValue("roundTrip", memcmp(read.data(), texels, 16) == 0);
    device.GetApi().DeleteFramebuffer(framebuffer, device.GetFramebuffers().GetDefaultFramebuffer());

    // Grabbing the top-right 2x2 of the target into another render texture.
    RenderSurface* grabbed = MakeTarget(device, 2);
    device.SetRenderTargets(&setup);
    // The rectangle starts at (2, 2), where the white texel covers the target up to (3, 3), so all
    // four grabbed pixels have to be white.
    device.GrabIntoRenderTexture(RenderSurfaceHandle{grabbed}, RenderSurfaceHandle{}, 2, 2, 2, 2);
    const RenderTargetSetup grabSetup = SetupOf(grabbed, depth);
    device.SetRenderTargets(&grabSetup);
    std::vector<uint8_t> grabPixels(16);
    GfxImageDestination grabImage{grabPixels.data(), 2, 2, 8, 4};
    device.ReadbackImage(&grabImage, 0, 0, 2, 2, 0, 0);
    ReportGLChildValue("grabbed", Pixels(grabPixels));
    // Rendering returns to the shared target before the grabbed surface, bound until now, is
    // destroyed.
    device.SetRenderTargets(&setup);
    RenderSurfaceHandle grabHandle{grabbed};
    device.DestroyRenderSurface(&grabHandle);

    // From a multisampled target of the same size and format: one resolve, no draw.
    RenderSurface* msaa = device.CreateRenderColorSurface(DeviceTextureId{}, 4, 4, 4, 1, 2, 0, 0).object;
    RenderSurface* resolved = MakeTarget(device, 4);
    const RenderTargetSetup msaaSetup = SetupOf(msaa, depth);
    device.SetRenderTargets(&msaaSetup);
    const ColorRGBA green(0.0f, 1.0f, 0.0f, 1.0f);
    device.Clear(1, &green, 1.0f, 0);
    // Resetting here leaves the clear out of the count, so the numbers below belong to the grab
    // alone.
    GLCallCounter::Reset();
    device.GrabIntoRenderTexture(RenderSurfaceHandle{resolved}, RenderSurfaceHandle{}, 0, 0, 4, 4);
    ReportGLChildValue("msaaBlits", long(GLCallCounter::g_Counts[GLCallCounter::k_glBlitFramebuffer]));
    ReportGLChildValue("msaaDraws", long(GLCallCounter::g_Counts[GLCallCounter::k_glDrawElements]));
    const RenderTargetSetup resolvedSetup = SetupOf(resolved, depth);
    device.SetRenderTargets(&resolvedSetup);
    std::vector<uint8_t> resolvedPixels(4 * 4 * 4);
    GfxImageDestination resolvedImage{resolvedPixels.data(), 4, 4, 16, 4};
    device.ReadbackImage(&resolvedImage, 0, 0, 4, 4, 0, 0);
    ReportGLChildValue("resolvedCorner",
                       Pixels(std::vector<uint8_t>(resolvedPixels.begin(), resolvedPixels.begin() + 4)));
    // A copy of the multisampled surface's record renders into the same
    // renderbuffer: what it clears the original holds, also after the copy is gone.
    RenderSurfaceHandle alias{device.CreateRenderSurfaceCopyWithTexture(DeviceTextureId{}, msaa)};
    const RenderTargetSetup aliasSetup = SetupOf(alias.object, depth);
    device.SetRenderTargets(&aliasSetup);
    // The original surface and its resolve both hold green by now. The second resolve can come out
    // red only if the clear through the copied record reached the shared storage.
    const ColorRGBA red(1.0f, 0.0f, 0.0f, 1.0f);
    device.Clear(1, &red, 1.0f, 0);
    // The copied record must not be the active target when it is destroyed, or the fallback to the
    // back buffer would run here.
    device.SetRenderTargets(&setup);
    device.DestroyRenderSurface(&alias);
    device.SetRenderTargets(&msaaSetup);
    device.GrabIntoRenderTexture(RenderSurfaceHandle{resolved}, RenderSurfaceHandle{}, 0, 0, 4, 4);
    device.SetRenderTargets(&resolvedSetup);
    device.ReadbackImage(&resolvedImage, 0, 0, 4, 4, 0, 0);
    ReportGLChildValue("aliasCorner", Pixels(std::vector<uint8_t>(resolvedPixels.begin(), resolvedPixels.begin() + 4)));
    device.SetRenderTargets(&setup);
    for (RenderSurface* surface : {msaa, resolved})
    {
        RenderSurfaceHandle h{surface};
        device.DestroyRenderSurface(&h);
    }

    // Destroying the surface being rendered to falls back to the back buffer.
    RenderSurfaceHandle handle{target};
    // The loop above ran with this target bound, so it is still the active one. Destroying it has
    // to log a warning and move both the pending setup and the GL binding to the default
    // framebuffer.
    device.DestroyRenderSurface(&handle);
    ReportGLChildValue("pendingIsBack", device.GetFramebuffers().GetPendingSetup().color[0] ==
                                            device.GetFramebuffers().GetBackBufferColor());
    ReportGLChildValue("boundIsDefault",
                       device.GetApi().GetFramebufferBinding(0) == device.GetFramebuffers().GetDefaultFramebuffer());
    device.EndFrame();
}

// A cube render texture copied whole: each of the six faces, cleared to a
// colour of its own, arrives in the face of the same index.
void RunCubeCopyCase(GfxDeviceGLES& device)
{
    device.BeginFrame();
    const DeviceTextureId sourceID = device.AllocateTextureID(), destinationID = device.AllocateTextureID();
    RenderSurface* source = device.CreateRenderColorSurface(sourceID, 4, 4, 1, 1, 4, 0, 0).object;
    RenderSurface* destination = device.CreateRenderColorSurface(destinationID, 4, 4, 1, 1, 4, 0, 0).object;
    RenderTargetSetup setup = SetupOf(source, nullptr);
    for (int face = 0; face < 6; ++face)
    {
        // One setup object serves all the faces and nothing but this field changes, so the device
        // has to treat the face as part of the target.
        setup.cubemapFace = face;
        device.SetRenderTargets(&setup);
        // Red rises and green falls by a fifth from face to face. Face 2 is (0.4, 0.6, 0, 1), for
        // example, and no two faces match, so a copy to the wrong face shows.
        const ColorRGBA color(float(face) / 5.0f, 1.0f - float(face) / 5.0f, 0.0f, 1.0f);
        device.Clear(1, &color, 1.0f, 0);
    }
    device.CopyTexture(sourceID, destinationID);
    std::string faces;
    setup.color[0] = destination;
    for (int face = 0; face < 6; ++face)
    {
        setup.cubemapFace = face;
        device.SetRenderTargets(&setup);
        std::vector<uint8_t> pixel(4);
        // One pixel is enough, since each face was cleared to a single colour.
        GfxImageDestination image{pixel.data(), 1, 1, 4, 4};
        device.ReadbackImage(&image, 2, 2, 1, 1, 0, 0);
        faces += Pixels(pixel);
    }
    ReportGLChildValue("copiedFaces", faces);
    // Leaves both cube surfaces before they are destroyed, so neither is the active target by
    // then.
    const RenderTargetSetup back = SetupOf(nullptr, nullptr);
    device.SetRenderTargets(&back);
    for (RenderSurface* surface : {source, destination})
    {
        RenderSurfaceHandle handle{surface};
        device.DestroyRenderSurface(&handle);
    }
    device.EndFrame();
}

// Uploads textures of several kinds and inspects the stored record, the number of upload calls and
// the sampling parameters. Most of the data is plain zeros, because the checks are about sizes and
// levels and not about contents.
void RunTextureCase(GfxDeviceGLES& device)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int etc2 = 45;
    ReportGLChildValue("etc2Supported", caps.supportsTextureFormat[etc2]);
    std::vector<uint8_t> data(256 * 256);
    const DeviceTextureId texture = device.AllocateTextureID();
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 256, 256, etc2, 9, 0, 0, 0);
    const GLTextureRecord* record = device.FindTextureRecord(texture);
    ReportGLChildValue("etc2Mips", record != nullptr ? record->mipCount : -1);
    // S3TC rows have no clamp: all 9 levels stay.
    const DeviceTextureId dxt = device.AllocateTextureID();
    // DXT1 takes 8 bytes for a 4 x 4 block, so the nine levels need 32768 + 8192 + 2048 + 512 +
    // 128 + 32 + 8 + 8 + 8 = 43704 bytes. The 65536 given cover that; a shorter buffer would be
    // refused.
    std::vector<uint8_t> dxtData(256 * 256);
    device.UploadTexture2D(dxt, 2, dxtData.data(), dxtData.size(), 256, 256, 10, 9, 0, 0, 0);
    ReportGLChildValue("dxtMips",
                       device.FindTextureRecord(dxt) != nullptr ? device.FindTextureRecord(dxt)->mipCount : -1);
    // A cube: 6 faces of 7 levels, face after face.
    const DeviceTextureId cube = device.AllocateTextureID();
    // One face holds the levels 64, 32, 16, 8, 4, 2 and 1, which is 5461 texels or 21844 bytes.
    // The upload also takes this number as the distance from one face to the next.
    size_t faceBytes = 0;
    for (int m = 0; m < 7; ++m)
        faceBytes += size_t(64 >> m) * size_t(64 >> m) * 4;
    std::vector<uint8_t> cubeData(faceBytes * 6);
    GLCallCounter::Reset();
    device.UploadTextureCube(cube, cubeData.data(), cubeData.size(), faceBytes, 64, 4, 7, 0, 0);
    // Adds up both entry points, since levels may be written into existing storage or define it
    // themselves. Either way six faces of seven levels make 42 calls.
    ReportGLChildValue("cubeLevelCalls", long(GLCallCounter::g_Counts[GLCallCounter::k_glTexSubImage2D] +
                                              GLCallCounter::g_Counts[GLCallCounter::k_glTexImage2D]));
    ReportGLChildValue("cubeDepth", device.FindTextureRecord(cube)->depth);
    // A 2D array of 4 slices: one call per slice and level.
    const DeviceTextureId array = device.AllocateTextureID();
    // A slice holds 16 x 16 and 8 x 8 texels, 320 in all, or 1280 bytes; the last factor is the
    // four slices. The upload below gets those 1280 bytes as its slice distance.
    std::vector<uint8_t> arrayData((16 * 16 + 8 * 8) * 4 * 4);
    GLCallCounter::Reset();
    device.UploadTexture2DArray(array, arrayData.data(), (16 * 16 + 8 * 8) * 4, 16, 16, 4, 4, 2, 0, 0);
    ReportGLChildValue("arraySliceCalls", long(GLCallCounter::g_Counts[GLCallCounter::k_glTexSubImage3D]));
    // ARGB32 uploads as RGBA32.
    const DeviceTextureId argb = device.AllocateTextureID();
    // The 64 bytes are exactly 4 x 4 texels of four bytes, the least this upload accepts.
    device.UploadTexture2D(argb, 2, data.data(), 64, 4, 4, 5, 1, 0, 0, 0);
    ReportGLChildValue("argbUploadsAsRGBA", device.FindTextureRecord(argb)->formatRow ==
                                                device.GetApi().GetEnumTables().FormatRow(4, false));
    // Data shorter than the chain is refused.
    const DeviceTextureId shortTexture = device.AllocateTextureID();
    // A 16 x 16 image of four bytes per texel needs 1024 bytes. With 100 the upload has to stop
    // before it makes a record.
    device.UploadTexture2D(shortTexture, 2, data.data(), 100, 16, 16, 4, 1, 0, 0, 0);
    ReportGLChildValue("shortRefused", device.FindTextureRecord(shortTexture) == nullptr);

    const DeviceTextureId plain = device.AllocateTextureID();
    device.UploadTexture2D(plain, 2, data.data(), 64, 4, 4, 4, 1, 0, 0, 0);
    // Asks for trilinear filtering on a texture with a single level. There is no second level to
    // blend with, so the minifying filter has to become GL_LINEAR and not a mipmap filter.
    device.SetTextureParams(plain, 2, 2, 0, 0, 0, false, 0, 0.0f);
    GLint minFilter = 0, magFilter = 0;
    // GL answers for the texture bound to the active unit, so this relies on SetTextureParams
    // having left the texture bound there.
    device.GetApi().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    device.GetApi().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    ReportGLChildValue("trilinearNoMipsLinear", minFilter == GL_LINEAR && magFilter == GL_LINEAR);
    // Copied before the deletion, because the record that holds the name is gone afterwards.
    const GLuint name = device.FindTextureRecord(plain)->name;
    device.DeleteTexture(plain);
    ReportGLChildValue("deleted", device.FindTextureRecord(plain) == nullptr);
    // GL may hand out a deleted name again. If the cache still listed it on the unit, the bind of
    // the new texture would be skipped as already done.
    ReportGLChildValue("unitForgotten", device.GetApi().GetBoundTexture(0) != name);
}

// A block-compressed format the context is told it cannot sample is
// decompressed on the CPU and uploaded as RGBA32.
void RunDecompressCase(GfxDeviceGLES& device)
{
    // A reference to the live capabilities, not a copy: the change below steers the upload and has
    // to be undone at the end.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supportsTextureFormat[10];
    caps.supportsTextureFormat[10] = false;
    // Four red DXT1 blocks of a 6 x 6 image.
    uint8_t blocks[4 * 8] = {};
    // Bytes 1 and 3 are the high bytes of a DXT1 block's two 5:6:5 colours, so both become 0xF800,
    // pure red. The index bytes stay zero and pick the first colour. A 6 x 6 image rounds up to 2
    // x 2 blocks, hence four of them.
    for (int b = 0; b < 4; ++b)
        blocks[8 * b + 1] = blocks[8 * b + 3] = 0xF8;
    const DeviceTextureId texture = device.AllocateTextureID();
    device.UploadTexture2D(texture, 2, blocks, sizeof(blocks), 6, 6, 10, 1, 0, 0, 0);
    const GLTextureRecord* record = device.FindTextureRecord(texture);
    ReportGLChildValue("decompressedAsRGBA",
                       record != nullptr && record->formatRow == device.GetApi().GetEnumTables().FormatRow(4, false));
    device.DeleteTexture(texture);
    // The capabilities are shared by the whole process, so the device is deleted with the original
    // answer in place.
    caps.supportsTextureFormat[10] = saved;
}

// Checks at which bytes the stereo matrices land, that the constant buffer mirrors them, and how
// the viewport behaves while the eyes alternate. Block 1 holds the matrices of the two eyes and
// block 0 those used without stereo.
void RunStereoCase(GfxDeviceGLES& device)
{
    Matrix4x4f view;
    // Sixteen different values make a transposed, shifted or partly copied matrix visible.
    for (int i = 0; i < 16; ++i)
        view.m_Data[i] = float(i + 1);
    device.SetStereoMatrix(1, 1, &view);
    const uint8_t* block = device.GetStereoBlock(1);
    ReportGLChildValue("viewAt192", memcmp(block + 192, view.m_Data, 64) == 0);
    Matrix4x4f projection, viewProjection;
    // No projection was set here, so the one the block already holds for the right eye is used.
    // The product must match byte for byte, which needs the same multiplication order as the
    // device's.
    memcpy(&projection, block + 64, 64);
    MultiplyMatrices4x4(projection, view, viewProjection);
    ReportGLChildValue("viewProjectionAt448", memcmp(block + 448, viewProjection.m_Data, 64) == 0);
    const GLConstantBufferCache::Record* record = device.GetConstantBuffers().GetRecord(device.GetStereoBufferIndex(1));
    ReportGLChildValue("bufferMatches", record != nullptr && memcmp(record->data + 192, view.m_Data, 64) == 0);
    // The same matrix again leaves the buffer clean.
    device.GetConstantBuffers().UploadAndBind(2, false);
    // The upload has just cleared the dirty mark. It stays clear only if setting an equal matrix
    // is recognised as no change.
    device.SetStereoMatrix(1, 1, &view);
    ReportGLChildValue("cleanAfterSame", record != nullptr && !record->dirty);

    // Both eyes at once: the mono block's view and view-projection, not its inverse view.
    std::vector<uint8_t> inverseBefore(device.GetStereoBlock(0) + 256, device.GetStereoBlock(0) + 320);
    // Eye 2 addresses both eyes. The 64 bytes of the mono inverse view were copied just before, so
    // an unwanted update of them can be detected.
    device.SetStereoMatrix(2, 1, &view);
    ReportGLChildValue("monoViewAt128", memcmp(device.GetStereoBlock(0) + 128, view.m_Data, 64) == 0);
    ReportGLChildValue("monoInverseUntouched", memcmp(device.GetStereoBlock(0) + 256, inverseBefore.data(), 64) == 0);
    device.SetStereoMatrix(1, 5, &view);
    // Elements 12 to 14 of the matrix are 13, 14 and 15. The fourth component is expected as 1 and
    // not as the matrix's own 16, so the position is not a plain copy of four elements.
    const float translation[4] = {13, 14, 15, 1};
    ReportGLChildValue("translationAt1040", memcmp(device.GetStereoBlock(1) + 1040, translation, 16) == 0);
    // Keeps the block as it is before a call with kind 9, which does not exist. That call has to
    // log an error and change none of these bytes.
    std::vector<uint8_t> leftRight(device.GetStereoBlock(1), device.GetStereoBlock(1) + 1088);
    device.SetStereoMatrix(0, 9, &view);
    ReportGLChildValue("invalidKindUnchanged", memcmp(device.GetStereoBlock(1), leftRight.data(), 1088) == 0);

    // Stereo mode 1: the viewport only reaches GL when the mode returns to 0.
    const int32_t leftEye[4] = {0, 0, 16, 32}, rightEye[4] = {16, 0, 16, 32};
    Vector4f left, right;
    // The rectangles are integers carried in the bits of a float vector, so the bytes are copied
    // as they are; converting them to float would change them.
    memcpy(&left, leftEye, 16);
    memcpy(&right, rightEye, 16);
    device.SetBuiltinVector(0, &left);
    device.SetBuiltinVector(1, &right);
    device.GetFramebuffers().ApplyPending();
    device.SetSinglePassStereo(1);
    GLint viewport[4] = {};
    device.GetApi().glGetIntegerv(GL_VIEWPORT, viewport);
    ReportGLChildValue("leftEyeViewport", viewport[0] == 0 && viewport[2] == 16 && device.GetCurrentEye() == 0);
    const RectInt rect{1, 2, 3, 4};
    GLCallCounter::Reset();
    // In stereo mode the rectangle is only remembered, so no glViewport is expected. It comes into
    // force once the mode returns to 0.
    device.SetViewport(&rect);
    ReportGLChildValue("viewportCallsInStereo", long(GLCallCounter::g_Counts[GLCallCounter::k_glViewport]));
    // Switching goes from the left eye to the right and, on the second call below, back again.
    // Each time the viewport set for that eye has to reach GL.
    device.SwitchStereoEye();
    device.GetApi().glGetIntegerv(GL_VIEWPORT, viewport);
    ReportGLChildValue("rightEyeViewport", viewport[0] == 16 && device.GetCurrentEye() == 1);
    device.SwitchStereoEye();
    device.GetApi().glGetIntegerv(GL_VIEWPORT, viewport);
    ReportGLChildValue("backToLeft", viewport[0] == 0 && device.GetCurrentEye() == 0);
    // Leaving stereo applies the remembered rectangle 1, 2, 3, 4 and sets the current eye to 2,
    // which is neither left nor right.
    device.SetSinglePassStereo(0);
    device.GetApi().glGetIntegerv(GL_VIEWPORT, viewport);
    ReportGLChildValue("viewportAfterMono", viewport[0] == 1 && viewport[1] == 2 && viewport[2] == 3 &&
                                                viewport[3] == 4 && device.GetCurrentEye() == 2);
}
} // namespace

namespace
{
// A skinning object of another device's kind: destroyed through its virtual
// destructor and freed under the graphics-device label.
struct CountedSkinningInfo : GpuSkinningInfo
{
    // Keeps a pointer to the caller's counter, which must outlive the object because the
    // destructor writes to it.
    explicit CountedSkinningInfo(int* destroyed) : m_Destroyed(destroyed) {}
    ~CountedSkinningInfo() override { ++*m_Destroyed; }
    int32_t GetBoneCount() const override { return 0; }
    int* m_Destroyed;
};

// The device makes no skinning objects of its own and returns null. It still has to destroy one
// that it is given, exactly once, and accept null without effect.
void RunSkinningCase(GfxDeviceGLES& device)
{
    ReportGLChildValue("created", device.CreateGpuSkinningInfo() != nullptr);
    int destroyed = 0;
    device.DeleteGpuSkinningInfo(NewLabelled<CountedSkinningInfo>(kMemGfxDevice, &destroyed));
    device.DeleteGpuSkinningInfo(nullptr);
    ReportGLChildValue("destroyed", destroyed);
}
} // namespace

namespace
{
// The threads of this process now.
long CountProcessThreads()
{
    // Linux lists one directory here for each thread of the process. The calling thread is among
    // them, so callers compare two counts and do not read one by itself.
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}
} // namespace

// What the device's list answers of each capability, for the check that its
// start-up keeps every default the list leaves.
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWER_ROW(GFX_GLES_CAPS_, name)
// The macro above turns each entry of the capability list into a row, so a capability added to
// that list joins the check without a change here.
const CapsAnswerRow kGLESCapsAnswers[] = {
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"
};

// The child side of the device tests, with the case named by SORVI_GL_CASE. "threads" and "select"
// start the device through the device layer and return early. The rest create it directly and
// share the teardown at the end; a name that matches no branch, such as "init", just creates and
// deletes the device.
TEST(GLDeviceChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    // "default": the device installs the player's platform (GLX under X11).
    const bool defaultPlatform = std::string(Env("SORVI_GL_BACKEND")) == "default";
    // With the default backend the platform stays null, so that the device layer has to install
    // one itself.
    GLContextPlatform* platform = defaultPlatform ? nullptr : CreateEGLContextPlatform();
    ASSERT_TRUE(defaultPlatform || platform != nullptr);
    const ScopedSeamInstall<GLContextPlatform, ModuleInterfaceSeam> installedPlatform(GLContextPlatformSeam(),
                                                                                      platform);
    // The selection is read after the child's command line has been set up, so that switches such
    // as -force-glcore count.
    ResetGfxDeviceSelection();
    ParseGfxDeviceCommandLine();
    const std::string what = Env("SORVI_GL_CASE");
    if (what == "threads")
    {
        // The player's headless device: it installs EGL itself and ends it.
        const long before = CountProcessThreads();
        const FixedGfxDeviceHost host({kGfxApiOpenGLCore});
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(device, nullptr);
        device->BeginFrame();
        device->EndFrame();
        // The count goes down as a difference from the start, so threads that existed before the
        // device do not matter.
        ReportGLChildValue("threadsWhileRendering", CountProcessThreads() - before);
        DestroyGfxDevice();
        ReportGLChildValue("platformAfterDestroy", GetGLContextPlatform() != nullptr);
        // Zero or less means that the threads which came with the device and its driver have
        // ended.
        ReportGLChildValue("threadsAfterDestroy", CountProcessThreads() - before);
        return;
    }
    if (what == "select")
    {
        // The device layer's own choice, from the command line, for a build of OpenGL Core.
        const FixedGfxDeviceHost host({kGfxApiOpenGLCore});
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(device, nullptr);
        ReportGLChildValue("renderer", device->GetRenderer());
        // Device creation may put its client in front of the OpenGL device.
        ReportGLChildValue("isGL", dynamic_cast<GfxDeviceGLES*>(GetRealGfxDevice()) != nullptr);
        device->BeginFrame();
        const ColorRGBA color(1.0f, 0.0f, 0.0f, 1.0f);
        device->Clear(1, &color, 1.0f, 0);
        uint8_t pixel[4] = {};
        // Captured before the frame is ended and presented, while the back buffer still holds the
        // clear colour.
        device->CaptureScreenshot(0, 0, 1, 1, pixel);
        ReportGLChildValue("pixel", std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," +
                                        std::to_string(pixel[2]) + "," + std::to_string(pixel[3]));
        device->EndFrame();
        device->PresentFrame();
        ReportGLChildValue("platform", GetGLContextPlatform()->GetName());
        DestroyGfxDevice();
        ReportGLChildValue("masterAfterDestroy", HasMasterGraphicsContext());
        DestroyGLContextPlatform(GetGLContextPlatform());
        return;
    }
    // Without the device layer the test provides the resource map itself. It has to exist before
    // the device and outlast it, so that the live records can be counted after the device is gone.
    CreateGfxResourceIdMap();
    GfxDevice* created = CreateGfxDeviceGLES(atoi(Env("SORVI_GL_API")));
    ASSERT_NE(created, nullptr);
    GfxDeviceGLES& device = *static_cast<GfxDeviceGLES*>(created);
    ReportGLChildValue("renderer", device.GetRenderer());
    // Taken straight after creation, before a case changes a capability for its own purposes.
    ReportGLChildValue("writtenDefaults", CapsWrittenDespiteDefault(kGLESCapsAnswers, GetGraphicsCaps()));
    // Installed after creation, so the calls made during start-up are not counted.
    GLCallCounter::Install(device.GetApi());
    if (what == "state")
        RunStateCase(device);
    else if (what == "pool")
    {
        RunBufferCase(device);
        RunPoolCase();
    }
    else if (what == "clear")
        RunClearCase(device);
    else if (what == "blit")
        RunBlitCase(device);
    else if (what == "vrsurface")
        RunVRSurfaceCase(device);
    else if (what == "cubecopy")
        RunCubeCopyCase(device);
    else if (what == "texture")
    {
        RunTextureCase(device);
        RunDecompressCase(device);
    }
    else if (what == "stereo")
        RunStereoCase(device);
    else if (what == "skinning")
        RunSkinningCase(device);
    // Order matters from here on: the device first, then the two checks for leftovers, then the
    // map, and last the platform that the contexts depended on.
    DeleteGfxDevice(created);
    ReportGLChildValue("masterAfterDestroy", HasMasterGraphicsContext());
    ReportGLChildValue("recordsAfterDestroy", long(GetGfxResourceIdMap()->GetLiveCount()));
    DestroyGfxResourceIdMap();
    DestroyGLContextPlatform(platform);
}

namespace
{
// Runs one case in a child process and checks what the cases have in common: a clean exit, no
// master context left and, where it is reported, no live resource record. Without a display the
// child uses EGL with no surface; with one, the device chooses its default platform there.
GLChildResult RunDevice(const std::string& what, int api, const std::string& arguments = "",
                        const std::string& display = "")
{
    std::vector<std::string> environment = {"SORVI_GL_CASE=" + what, "SORVI_GL_API=" + std::to_string(api),
                                            "SORVI_GL_ARGS=" + arguments};
    if (display.empty())
        environment.push_back("EGL_PLATFORM=surfaceless");
    else
    {
        environment.push_back("DISPLAY=" + display);
        environment.push_back("SORVI_GL_BACKEND=default");
    }
    GLChildResult result = RunGLChildTest("GLDeviceChild.DISABLED_Scenario", environment);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // A case that goes through this helper has to report this key, which the "threads" case does
    // not do.
    EXPECT_EQ(result.GetInt("masterAfterDestroy"), 0);
    // Textures a case leaves alive lose their records with the device.
    if (result.Has("recordsAfterDestroy"))
    {
        EXPECT_EQ(result.GetInt("recordsAfterDestroy"), 0) << what;
    }
    return result;
}

// Accepts a match at the start of a line only, so the same words in the middle of another message
// do not count.
bool HasLine(const std::string& output, const std::string& start)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, start.size(), start) == 0)
            return true;
    return false;
}
} // namespace

TEST(GLDevice, InitPrintsTheLevelAndTheApiFollowsTheLevelObtained)
{
    // No branch of the child is called "init", so the output holds only what creation and deletion
    // print.
    const GLChildResult core = RunDevice("init", kGfxApiOpenGLCore);
    EXPECT_EQ(core.GetInt("renderer"), kGfxApiOpenGLCore);
    // The expected text stops before the context handle, whose value differs from run to run.
    EXPECT_TRUE(HasLine(core.output, "OPENGL LOG: Creating OpenGL 4.5 graphics device ; Context level  <OpenGL 4.5> ; "
                                     "Context handle "))
        << core.output;

    const GLChildResult clamped = RunDevice("init", kGfxApiOpenGLCore, "-force-clamped");
    EXPECT_TRUE(HasLine(clamped.output, "OPENGL LOG: Creating OpenGL 4.5 graphics device ; Context level  <OpenGL 4.5 "
                                        "(no extensions)> ; Context handle "))
        << clamped.output;

    // Asked for ES 2 with a forced ES 3.1 level: the device is an ES 3 one.
    const GLChildResult es = RunDevice("init", kGfxApiOpenGLES2, "-force-gles31");
    EXPECT_EQ(es.GetInt("renderer"), kGfxApiOpenGLES3);
    // The minor version is left open, because the driver may create a later ES 3 context than the
    // one asked for. The level name is therefore looked up separately, anywhere in the output.
    EXPECT_TRUE(HasLine(es.output, "OPENGL LOG: Creating OpenGL ES 3.")) << es.output;
    EXPECT_NE(es.output.find("graphics device ; Context level  <OpenGL ES 3.1> ; Context handle "), std::string::npos)
        << es.output;
}

// What GfxDeviceGLESCaps.def leaves at its default keeps it through the
// device's creation, on OpenGL Core and OpenGL ES.
TEST(GLDevice, CreationKeepsTheDefaultOfEveryCapabilityItsListLeaves)
{
    for (const int api : {kGfxApiOpenGLCore, kGfxApiOpenGLES2})
    {
        const GLChildResult r = RunDevice("created", api);
        EXPECT_EQ(r.Get("writtenDefaults"), "none") << api << r.output;
    }
}

// The first application has to reach GL, the repeat must not, and after a plug-in call the same
// objects have to go out once more.
TEST(GLDevice, StateObjectsAppliedTwiceIssueNoCallUntilAPlugInCall)
{
    const GLChildResult r = RunDevice("state", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("sameBlendObject"), 1);
    for (const char* kind : {"blend", "depth", "stencil", "raster"})
    {
        EXPECT_GT(r.GetInt(std::string(kind) + "First"), 0) << kind;
        EXPECT_EQ(r.GetInt(std::string(kind) + "Again"), 0) << kind;
        EXPECT_GT(r.GetInt(std::string(kind) + "AfterPlugin"), 0) << kind;
    }
    EXPECT_EQ(r.GetInt("noColorWriteUsed"), 1);
    EXPECT_EQ(r.GetInt("foreignBindCalls"), 1);
    EXPECT_EQ(r.GetInt("foreignBindError"), 1);
    EXPECT_EQ(r.GetInt("enableTwice"), 1);
    EXPECT_EQ(r.GetInt("disableScissorOff"), 0);
    EXPECT_EQ(r.GetInt("unitBindActiveCalls"), 1);
    EXPECT_EQ(r.GetInt("unitBindTextureCalls"), 1);
    EXPECT_EQ(r.GetInt("unitBindActive"), 1);
    EXPECT_EQ(r.GetInt("unitBindBound"), 1);
    EXPECT_EQ(r.GetInt("unitBindAgain"), 0);
    EXPECT_EQ(r.GetInt("markersSent"), 1);
    EXPECT_EQ(r.GetInt("markerSentWhenOn"), 1);
}

// The reuse limit is half as much again as the request: for 1000 bytes, 1499 still fits and 1500
// does not.
TEST(GLDevice, BufferPoolReusesWithinHalfAgainAndTrimsLargeBuffersFirst)
{
    const GLChildResult r = RunDevice("pool", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("staticWriteNull"), 1);
    EXPECT_EQ(r.GetInt("mapped"), 1);
    EXPECT_EQ(r.GetInt("writtenAt256"), 1);
    EXPECT_EQ(r.GetInt("reused1499"), 1);
    EXPECT_EQ(r.GetInt("reused1500"), 0);
    EXPECT_EQ(r.GetInt("leftIsPooled"), 1);
    EXPECT_EQ(r.GetInt("inFlightAfterRelease"), 2);
    // Guards the child's frame arithmetic. If its nine frames did not end on a multiple of ten,
    // the two counts that follow would prove nothing about trimming.
    EXPECT_EQ(r.GetInt("frameAtTrim") % 10, 0);
    EXPECT_EQ(r.GetInt("pooledAfter9"), 1);
    EXPECT_EQ(r.GetInt("pooledAfter69"), 0);
}

TEST(GLDevice, ClearThenReadbackGivesTheClearColourInEveryPixel)
{
    const GLChildResult r = RunDevice("clear", kGfxApiOpenGLCore);
    EXPECT_GT(r.GetInt("backWidth"), 0);
    EXPECT_EQ(r.GetInt("readback"), 1);
    // The largest deviation over all channels of all pixels; one step is allowed for rounding.
    EXPECT_LE(r.GetInt("worstDifference"), 1);
    EXPECT_EQ(r.GetInt("capture"), 1);
    EXPECT_EQ(r.GetInt("captureEqual"), 1);
    EXPECT_EQ(r.GetInt("argbReadback"), 1);
    EXPECT_EQ(r.Get("argb"), "255,64,128,191");
    EXPECT_EQ(r.GetInt("rgbReadback"), 1);
    EXPECT_EQ(r.GetInt("rgbReads"), 1);
    // The first number is the untouched byte 0 of the image, the other three are the colour at
    // bytes 12 to 14.
    EXPECT_EQ(r.Get("rgbCorner"), "0,64,128,191");
    EXPECT_EQ(r.GetInt("unknownReadback"), 0);
}

TEST(GLDevice, TextureBlitIntoARenderTextureReadsBackNearestTexels)
{
    const GLChildResult r = RunDevice("blit", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("framebuffersMade"), 1);
    EXPECT_EQ(r.Get("uv"), "0.000000,0.000000,1.000000,1.000000");
    EXPECT_EQ(r.GetInt("readback"), 1);
    // Each texel covers a 2x2 block of the 4x4 target.
    const char* R = "255,0,0,255,";
    const char* G = "0,255,0,255,";
    const char* B = "0,0,255,255,";
    const char* W = "255,255,255,255,";
    // Rows come in the order of the texture data, so the red and green texels fill the first two
    // rows and the blue and white ones the last two.
    const std::string rowLow = std::string(R) + R + G + G;
    const std::string rowHigh = std::string(B) + B + W + W;
    EXPECT_EQ(r.Get("pixels"), rowLow + rowLow + rowHigh + rowHigh);
    EXPECT_EQ(r.GetInt("roundTrip"), 1);
    EXPECT_EQ(r.GetInt("scissorKept"), 1);
    EXPECT_EQ(r.GetInt("msaaBlits"), 1);
    EXPECT_EQ(r.GetInt("msaaDraws"), 0);
    EXPECT_EQ(r.Get("resolvedCorner"), "0,255,0,255,");
    EXPECT_EQ(r.Get("aliasCorner"), "255,0,0,255,");
    EXPECT_EQ(r.Get("grabbed"), std::string(W) + W + W + W);
    EXPECT_EQ(r.GetInt("pendingIsBack"), 1);
    EXPECT_EQ(r.GetInt("boundIsDefault"), 1);
    // The message belongs to the final step of the case, where the active target is destroyed.
    EXPECT_NE(r.output.find("RenderTexture warning: Destroying active render texture. Switching to main context."),
              std::string::npos);
}

// Covers both answers of the VR interface. When it declines, the device stores the eye itself;
// when it supplies a texture, the device renders into that one and leaves its deletion to the
// owner.
TEST(GLDevice, AnEyeTextureIsTheRuntimesWhenItMakesOneElseTheDeviceStoresIt)
{
    const GLChildResult r = RunDevice("vrsurface", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("asked"), 1);
    EXPECT_EQ(r.GetInt("askedForTheEye"), 1);
    EXPECT_EQ(r.GetInt("nativeIsName"), 1) << "the runtime may write a texture name";
    EXPECT_EQ(r.Get("sampled"), "0,255,0,255,") << "not black, not the target's red";
    EXPECT_EQ(r.GetInt("released"), 1);
    EXPECT_EQ(r.GetInt("usesRuntimeTexture"), 1);
    // The counter runs on through the case, so the second release brings it to 2.
    EXPECT_EQ(r.GetInt("releasedRuntime"), 2);
    EXPECT_EQ(r.Get("runtimeTextureKept"), "0,0,255,255,") << "drawn into, and not deleted with the surface";
}

TEST(GLDevice, ACubeRenderTextureCopiesAllSixFaces)
{
    // A fifth of 255 is 51, so red climbs 0, 51, 102 up to 255 from face to face while green falls
    // by the same steps.
    const GLChildResult r = RunDevice("cubecopy", kGfxApiOpenGLCore);
    // Face f was cleared to (f / 5, 1 - f / 5, 0, 1).
    EXPECT_EQ(r.Get("copiedFaces"), "0,255,0,255,51,204,0,255,102,153,0,255,153,102,0,255,204,51,0,255,255,0,0,255,");
}

TEST(GLDevice, TextureStorageAndSamplingParameters)
{
    const GLChildResult r = RunDevice("texture", kGfxApiOpenGLCore);
    if (r.GetInt("etc2Supported") == 1)
    {
        // A 256 x 256 image has nine levels, and seven are expected to stay: 256 down to 4. The
        // two levels smaller than a 4 x 4 block are dropped. The check runs only where the driver
        // can sample the format.
        EXPECT_EQ(r.GetInt("etc2Mips"), 7);
    }
    EXPECT_EQ(r.GetInt("dxtMips"), 9);
    EXPECT_EQ(r.GetInt("cubeLevelCalls"), 42);
    EXPECT_EQ(r.GetInt("cubeDepth"), 6);
    EXPECT_EQ(r.GetInt("arraySliceCalls"), 8);
    EXPECT_EQ(r.GetInt("argbUploadsAsRGBA"), 1);
    EXPECT_EQ(r.GetInt("shortRefused"), 1);
    EXPECT_EQ(r.GetInt("trilinearNoMipsLinear"), 1);
    EXPECT_EQ(r.GetInt("deleted"), 1);
    EXPECT_EQ(r.GetInt("unitForgotten"), 1);
    EXPECT_EQ(r.GetInt("decompressedAsRGBA"), 1);
    // The decompression must really have happened; this message would mean that the upload gave
    // up.
    EXPECT_EQ(r.output.find("the format cannot be sampled and cannot be decompressed here"), std::string::npos);
}

// The right eye's matrices sit 64 bytes after the left eye's, which gives 64 for the projection,
// 192 for the view and 448 for their product.
TEST(GLDevice, StereoViewMatrixOfTheRightEyeLandsAt192And448)
{
    const GLChildResult r = RunDevice("stereo", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("viewAt192"), 1);
    EXPECT_EQ(r.GetInt("viewProjectionAt448"), 1);
    EXPECT_EQ(r.GetInt("bufferMatches"), 1);
    EXPECT_EQ(r.GetInt("cleanAfterSame"), 1);
    EXPECT_EQ(r.GetInt("monoViewAt128"), 1);
    EXPECT_EQ(r.GetInt("monoInverseUntouched"), 1);
    EXPECT_EQ(r.GetInt("translationAt1040"), 1);
    EXPECT_EQ(r.GetInt("invalidKindUnchanged"), 1);
    EXPECT_NE(r.output.find("Invalid param to SetStereoMatrix()"), std::string::npos);
    EXPECT_EQ(r.GetInt("leftEyeViewport"), 1);
    EXPECT_EQ(r.GetInt("viewportCallsInStereo"), 0);
    EXPECT_EQ(r.GetInt("rightEyeViewport"), 1);
    EXPECT_EQ(r.GetInt("backToLeft"), 1);
    EXPECT_EQ(r.GetInt("viewportAfterMono"), 1);
}

// Lets the command line choose the device, as a player would, and draws one red frame. The API
// number passed to RunDevice has no effect here, as this case never reads it.
TEST(GLDevice, ForceGLCoreSelectsTheOpenGLDeviceThatDrawsFrames)
{
    const auto check = [](const GLChildResult& r, const char* platform)
    {
        EXPECT_EQ(r.Get("platform"), platform);
        EXPECT_EQ(r.GetInt("renderer"), kGfxApiOpenGLCore);
        EXPECT_EQ(r.GetInt("isGL"), 1);
        EXPECT_EQ(r.Get("pixel"), "255,0,0,255");
    };
    // The run without a display comes first, so it is still checked on a machine where the second
    // half has to be skipped.
    check(RunDevice("select", 0, "-force-glcore"), "EGL");
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb is not available";
    check(RunDevice("select", 0, "-force-glcore", xvfb.Display()), "GLX");
}

// The headless device ends the EGL display it opened: the driver's threads
// end with it.
TEST(GLDevice, TheHeadlessDeviceEndsItsDisplayAndTheDriversThreads)
{
    // Started directly and not through RunDevice, because this case reports no master context and
    // needs the default backend with an empty display.
    const GLChildResult r = RunGLChildTest("GLDeviceChild.DISABLED_Scenario",
                                           {"SORVI_GL_CASE=threads", "SORVI_GL_ARGS=-force-glcore",
                                            "EGL_PLATFORM=surfaceless", "SORVI_GL_BACKEND=default", "DISPLAY="});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.GetInt("platformAfterDestroy"), 0);
    // Not an exact zero, since a thread counted at the start may have ended in the meantime.
    EXPECT_LE(r.GetInt("threadsAfterDestroy"), 0) << "while rendering: " << r.GetInt("threadsWhileRendering");
}

TEST(GLDevice, NoSkinningObjectsAndAGivenOneIsDestroyed)
{
    const GLChildResult r = RunDevice("skinning", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("created"), 0) << r.output;
    EXPECT_EQ(r.GetInt("destroyed"), 1);
}

// Looks up the registered creators in this process, with no child and no context; an API without a
// creator would give null.
TEST(GLDevice, CreatorIsRegisteredForTheThreeOpenGLApis)
{
    for (GraphicsApiKind api : {kGfxApiOpenGLES2, kGfxApiOpenGLES3, kGfxApiOpenGLCore})
        EXPECT_NE(GetRealGfxDeviceCreator(api), nullptr) << api;
}
