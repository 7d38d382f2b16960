/*
 * Stands in for the VR layer's rendering backend so that tests can read back what the layer asked
 * for. Creating a texture makes a heap record whose address is the opaque handle, and later calls
 * look a handle up by comparing addresses, never by dereferencing it. Copies, blits and occlusion
 * draws append to one list of strings, which also keeps their order, while clears only raise
 * counters. Other public fields are answers a test sets before the layer asks.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/VRRenderingInterface.h"

// Eye textures as plain records, and every copy and draw the layer asks for
// written down as text.
class FakeVRRendering final : public VRRenderingInterface
{
public:
    struct Texture
    {
        VREyeTextureDescription description;
        std::string name;
        int32_t textureId = 0;
        int colorSurface = 0;
        int depthSurface = 0;
    };

    void* CreateEyeTexture(const VREyeTextureDescription& d) override
    {
        // A refused creation takes no id, stores no record and reports nothing to the callback.
        if (failCreation)
            return nullptr;
        // Ids count from 1, since the counter is raised before use. The name must not be null,
        // because a std::string is built from it.
        textures.push_back(std::make_unique<Texture>(Texture{d, d.name, ++lastTextureId}));
        // Points at the record's own string, so the caller's buffer may go away. This has to
        // follow the move into the heap record: a short string lives inside its object, and a
        // pointer taken earlier would be left behind.
        textures.back()->description.name = textures.back()->name.c_str();
        // The stored copy drops the callback, so the id is reported once, from the caller's
        // description below.
        textures.back()->description.textureIdKnown = nullptr;
        textures.back()->description.textureIdContext = nullptr;
        if (d.textureIdKnown != nullptr)
            d.textureIdKnown(d.textureIdContext, lastTextureId);
        return textures.back().get();
    }
    void DestroyEyeTexture(void* texture) override
    {
        for (auto it = textures.begin(); it != textures.end(); ++it)
            if (it->get() == texture)
            {
                textures.erase(it);
                return;
            }
        // A handle destroyed twice, or null, ends here and shows up in the list a test compares.
        calls.push_back("destroyed an unknown texture");
    }
    // Each texture's surfaces are its own record's two words.
    void GetShareableEyeSurfaces(void* texture, void** color, void** depth) override
    {
        Texture* t = Find(texture);
        *color = t != nullptr ? &t->colorSurface : nullptr;
        *depth = t != nullptr ? &t->depthSurface : nullptr;
    }
    int64_t EstimateEyeTextureMemory(const VREyeTextureDescription& d) override
    {
        // Widened before multiplying, so large sizes don't overflow an int.
        const int64_t pixels = int64_t(d.width) * d.height * (d.isArray ? 2 : 1);
        // The limit is held against the pixel count, not the result. A 64 by 32 array with 2
        // samples has 4096 pixels and gives 4096 * 4 * 2 = 32768.
        return pixels > memoryLimit ? 0 : pixels * 4 * (d.antiAliasing < 1 ? 1 : d.antiAliasing);
    }
    void ClearEyeTextures(void* const*, int count) override { cleared += count; }
    bool CopyEyeTexture(void* source, int sourceSlice, int sourceX, int width, void* destination,
                        int destinationSlice) override
    {
        calls.push_back("copy " + Name(source) + "[" + std::to_string(sourceSlice) + "] x" + std::to_string(sourceX) +
                        " w" + std::to_string(width) + " -> " + Name(destination) + "[" +
                        std::to_string(destinationSlice) + "]");
        return true;
    }
    bool BlitEyeTexture(void* source, void* destination, const Vector2f& scale, const Vector2f& offset) override
    {
        calls.push_back("blit " + Name(source) + " -> " + Name(destination) + " scale " + Number(scale.x) + " " +
                        Number(scale.y) + " offset " + Number(offset.x) + " " + Number(offset.y));
        return true;
    }
    bool DrawEyesIntoHalves(void* left, void* right, void* destination) override
    {
        calls.push_back("halves " + Name(left) + " " + Name(right) + " -> " + Name(destination));
        return true;
    }
    // Keeps the quads of the latest call only.
    void DrawDeviceView(const VRDeviceViewQuad* q, int count) override { quads.assign(q, q + count); }
    int GetTextureWidth(void* texture) override { return Find(texture) ? Find(texture)->description.width : 0; }
    int GetTextureHeight(void* texture) override { return Find(texture) ? Find(texture)->description.height : 0; }
    void SetCameraTarget(Camera&, void* texture) override { cameraTarget = texture; }
    int GetSinglePassStereoKind() override { return stereoKind; }
    int GetEyeAntiAliasing() override { return antiAliasing; }
    bool UsesInstancedStereo() override { return instanced; }
    bool IsDeviceSinglePassStereo() override { return singlePassNow; }
    void DrawOcclusionMesh(const float*, const uint16_t*, int count, int stereoEye, const Rectf* viewport) override
    {
        calls.push_back("occlusion " + std::to_string(count) + " eye " + std::to_string(stereoEye) +
                        (viewport != nullptr ? " at " + Number(viewport->x) + " " + Number(viewport->width) : ""));
    }
    void EndStereoOcclusion() override { calls.push_back("both eyes"); }
    void ClearScreen() override { ++screenClears; }

    Texture* Find(const void* texture) const
    {
        for (const auto& t : textures)
            if (t.get() == texture)
                return t.get();
        return nullptr;
    }
    std::string Name(const void* texture) const
    {
        const Texture* t = Find(texture);
        return t != nullptr ? t->name : (texture == nullptr ? "null" : "?");
    }
    static std::string Number(float value)
    {
        char text[32];
        // %g drops trailing zeros, so 1.0f reads "1" and 0.5f reads "0.5" in expected strings.
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    // Held by pointer so that handles stay valid when the vector grows or erases. The order is
    // that of creation.
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::string> calls;
    std::vector<VRDeviceViewQuad> quads;
    int cleared = 0;
    int screenClears = 0;
    void* cameraTarget = nullptr;
    int stereoKind = 0;
    int antiAliasing = 1;
    bool instanced = false;
    bool singlePassNow = false;
    bool failCreation = false;
    int64_t memoryLimit = int64_t(1) << 40;
    int32_t lastTextureId = 0;
};
