#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Camera;

// One eye texture to make: a render texture of the engine, hidden and never
// saved, marked as an eye texture.
struct VREyeTextureDescription
{
    int width = 0;
    int height = 0;
    int colorFormat = 0;
    // Render texture depth formats: 0 none, 1 16-bit, 2 24-bit with stencil.
    int depthFormat = 2;
    bool sRGB = false;
    int antiAliasing = 1;
    // 1 one texture per eye, 2 both eyes in one texture.
    int vrUsage = 1;
    bool optionByte = false;
    // A two-slice texture array instead of a plain 2D texture.
    bool isArray = false;
    // Made on the device's swap textures (the graphics device asks the VR
    // device for their colour surfaces).
    bool forDevice = false;
    const char* name = "";
    // Surfaces of another eye texture that this one renders into instead of
    // making its own (the engine's render surfaces; null: its own): the
    // device's stages share the first stage's surfaces of the eye.
    void* sharedColorSurface = nullptr;
    void* sharedDepthSurface = nullptr;
    // Told the texture's device texture id once the texture exists and
    // before its surfaces are made (device textures; may be null).
    void (*textureIdKnown)(void* context, int32_t textureId) = nullptr;
    void* textureIdContext = nullptr;
};

// One quad of the mirror view: a part of an eye texture (normalised texture
// coordinates; a slice of an array) drawn into a part of the window
// (normalised window coordinates).
struct VRDeviceViewQuad
{
    void* texture = nullptr;
    int slice = -1;
    Rectf source;
    Rectf target;
};

// The render textures and drawing the VR layer needs, installed by the
// rendering area when it registers. Textures are handed around as opaque
// pointers to the engine's render textures.
class VRRenderingInterface
{
public:
    // Null when the texture could not be made (also when its estimated
    // memory is 0).
    virtual void* CreateEyeTexture(const VREyeTextureDescription& description) = 0;
    virtual void DestroyEyeTexture(void* texture) = 0;
    // The surfaces of an eye texture that other eye textures may share: its
    // multisampled colour surface (null when its colour surface is its
    // texture itself) and its depth surface.
    virtual void GetShareableEyeSurfaces(void* texture, void** color, void** depth) = 0;
    // Estimated bytes of a texture so described, times its sample count.
    virtual int64_t EstimateEyeTextureMemory(const VREyeTextureDescription& description) = 0;
    // Clears colour, depth and stencil of each texture, then activates again
    // the render target that was active before.
    virtual void ClearEyeTextures(void* const* textures, int count) = 0;
    // A copy on the device; a slice of -1 names the texture as a whole, a
    // width of -1 the whole width (from x 0).
    virtual bool CopyEyeTexture(void* source, int sourceSlice, int sourceX, int width, void* destination,
                                int destinationSlice) = 0;
    // A blit of the source, its coordinates scaled and offset.
    virtual bool BlitEyeTexture(void* source, void* destination, const Vector2f& scale, const Vector2f& offset) = 0;
    // Draws the two eye textures into the left and right halves of the target.
    virtual bool DrawEyesIntoHalves(void* left, void* right, void* destination) = 0;
    // Draws the quads into the window's back buffer.
    virtual void DrawDeviceView(const VRDeviceViewQuad* quads, int count) = 0;
    virtual int GetTextureWidth(void* texture) = 0;
    virtual int GetTextureHeight(void* texture) = 0;
    // The camera renders into the texture and becomes the current camera.
    virtual void SetCameraTarget(Camera& camera, void* texture) = 0;
    // The single-pass kind of the player's stereo rendering path: 0
    // multi-pass, 1 double-wide, 2 instanced, 3 multi-view.
    virtual int GetSinglePassStereoKind() = 0;
    // The sample count of the current quality level; 1 below 1 or on the
    // deferred paths.
    virtual int GetEyeAntiAliasing() = 0;
    // Whether single-pass instanced stereo is asked for and possible.
    virtual bool UsesInstancedStereo() = 0;
    // Whether the graphics device renders both eyes in one pass now.
    virtual bool IsDeviceSinglePassStereo() = 0;
    // Draws an eye's hidden-area triangles (2D points in 0..1, count
    // indices) with colour 0 through the clear shader in an orthographic
    // projection. With a stereo eye (0, 1) that eye is made the device's
    // active one, given the orthographic projection and an identity view,
    // and the viewport (normalised, null: unchanged) scaled by the target.
    virtual void DrawOcclusionMesh(const float* vertices, const uint16_t* indices, int count, int stereoEye,
                                   const Rectf* viewport) = 0;
    // Both eyes active again after a per-eye draw.
    virtual void EndStereoOcclusion() = 0;
    // Clears the whole window: colour black, depth 1, stencil 0.
    virtual void ClearScreen() = 0;

protected:
    ~VRRenderingInterface() = default;
};

class NullVRRenderingInterface final : public VRRenderingInterface
{
public:
    void* CreateEyeTexture(const VREyeTextureDescription&) override { return nullptr; }
    void DestroyEyeTexture(void*) override {}
    void GetShareableEyeSurfaces(void*, void** color, void** depth) override { *color = *depth = nullptr; }
    int64_t EstimateEyeTextureMemory(const VREyeTextureDescription&) override { return 0; }
    void ClearEyeTextures(void* const*, int) override {}
    bool CopyEyeTexture(void*, int, int, int, void*, int) override { return false; }
    bool BlitEyeTexture(void*, void*, const Vector2f&, const Vector2f&) override { return false; }
    bool DrawEyesIntoHalves(void*, void*, void*) override { return false; }
    void DrawDeviceView(const VRDeviceViewQuad*, int) override {}
    int GetTextureWidth(void*) override { return 0; }
    int GetTextureHeight(void*) override { return 0; }
    void SetCameraTarget(Camera&, void*) override {}
    int GetSinglePassStereoKind() override { return 0; }
    int GetEyeAntiAliasing() override { return 1; }
    bool UsesInstancedStereo() override { return false; }
    bool IsDeviceSinglePassStereo() override { return false; }
    void DrawOcclusionMesh(const float*, const uint16_t*, int, int, const Rectf*) override {}
    void EndStereoOcclusion() override {}
    void ClearScreen() override {}
};

Seam<VRRenderingInterface>& VRRenderingSeam();
