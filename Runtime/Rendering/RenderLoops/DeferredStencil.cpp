/*
 * Works out the numbers with which the deferred loops mark objects, test lights against those
 * marks, fade shadows and pick light volumes. The functions keep no state of their own. What links
 * them is the layer table: the lights' culling masks give the excluded mask, the table turns it
 * into stencil bits, and both the object reference and the light's layer bits are looked up there,
 * so the two have to come from the same table.
 */
#include "Runtime/Rendering/RenderLoops/DeferredStencil.h"

#include <cmath>
#include <limits>

void BuildLightLayerStencilTable(LightLayerStencilTable& table, uint32_t mask)
{
    table.excludedMask = mask;
    table.excludedCount = 0;
    int assigned = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        // A layer keeps -1 when it is not excluded or when four lower ones took the bits already;
        // it still counts in excludedCount, which can pass 4. With layers 8 and 10 excluded, 8
        // gets bit 3 and 10 gets bit 2.
        table.stencilBit[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        ++table.excludedCount;
        if (assigned < 4)
            table.stencilBit[layer] = 3 - assigned++;
    }
}

uint32_t ExcludedLayersOfLights(const uint32_t* cullingMasks, int count)
{
    uint32_t lit = 0xFFFFFFFFu;
    // A mask of 0 is skipped, since it would turn each layer into an excluded one. Masks
    // 0xFFFFFFFF and 0xFFFFFEFF give 0x100, layer 8; without lights the result is 0.
    for (int i = 0; i < count; ++i)
        if (cullingMasks[i] != 0)
            lit &= cullingMasks[i];
    return ~lit;
}

uint32_t LightLayerStencilBits(const LightLayerStencilTable& table, uint32_t cullingMask)
{
    uint32_t bits = 0;
    const uint32_t excluded = ~cullingMask & table.excludedMask;
    for (int layer = 0; layer < 32; ++layer)
        if ((excluded & (1u << layer)) != 0 && table.stencilBit[layer] >= 0)
            bits |= 1u << table.stencilBit[layer];
    return bits;
}

uint32_t DeferredObjectStencilReference(const LightLayerStencilTable& table, int layer, bool lightmappedOrProbeLit,
                                        bool withinShadowDistance, uint32_t baseReference)
{
    // A dynamic object within the shadow distance, on a layer that holds bit 3, gets 0x80 | 0x40 |
    // 0x08 = 0xC8.
    uint32_t reference = kDeferredStencilDrawn;
    if (!lightmappedOrProbeLit)
        reference |= kDeferredStencilNotLightmapped;
    if (!withinShadowDistance)
        reference |= kDeferredStencilBeyondShadows;
    if (layer >= 0 && layer < 32 && table.stencilBit[layer] >= 0)
        reference |= 1u << table.stencilBit[layer];
    return reference | baseReference;
}

DeferredLightStencil GetDeferredLightStencil(int mixedMode, uint32_t layerBits, bool volumePrepass)
{
    DeferredLightStencil result;
    if (mixedMode == 0)
    {
        result.reference[0] = 0x80;
        result.readMask[0] = 0x80;
    }
    else if (mixedMode == 1)
    {
        result.reference[0] = 0xC0;
        result.readMask[0] = 0xC0;
    }
    else
    {
        result.passCount = 2;
        result.reference[0] = 0xC0;
        result.reference[1] = 0x80;
        result.readMask[0] = result.readMask[1] = 0x80;
    }
    for (int i = 0; i < result.passCount; ++i)
    {
        // The layer bits enter the mask but not the reference, so an equal test expects them to be
        // 0 and turns down objects on layers the light leaves out. Mode 0 with layer bits 0x08 and
        // the volume pre-pass gives reference 0x90 and mask 0x98.
        result.readMask[i] |= layerBits;
        if (volumePrepass)
        {
            result.reference[i] |= kDeferredStencilVolume;
            result.readMask[i] |= kDeferredStencilVolume;
        }
    }
    return result;
}

ShadowFadeParams ComputeShadowFadeParams(float farPlane, float strength, float distance, float fadeDistance)
{
    ShadowFadeParams result;
    result.values[0] = 1.0f - strength;
    if (fadeDistance > 0.0f && distance > 0.0f)
    {
        // For distance and fade distance 100 the fade starts at 80, so the scale is 1/20 and the
        // offset -4: depth 80 gives 0 and depth 100 gives 1.
        const float start = fadeDistance - 0.2f * distance;
        result.values[2] = 1.0f / (fadeDistance - start);
        result.values[1] = farPlane / distance;
        result.values[3] = -start * result.values[2];
    }
    else
    {
        result.values[1] = std::numeric_limits<float>::infinity();
        result.values[2] = 0.0f;
        result.values[3] = 1.0f;
    }
    return result;
}

bool PassesShadowDistanceTest(float cameraDistance, float limit, const Vector3f& extents, const Vector3f& forward)
{
    if (cameraDistance <= limit)
        return true;
    // Half the size of the box along the forward axis. With limit 100, distance 104 and a reach of
    // 5 the near side lies at 99, so the object passes.
    const float reach =
        std::fabs(forward.x) * extents.x + std::fabs(forward.y) * extents.y + std::fabs(forward.z) * extents.z;
    return !(limit < cameraDistance - reach);
}

LightVolumeChoice ChooseLightVolume(int lightType, bool crossesNear, bool crossesFar, int mixedMode,
                                    float screenRectHeight)
{
    constexpr int kSpot = 0, kDirectional = 1, kPoint = 2;
    LightVolumeChoice choice;
    const bool local = lightType == kSpot || lightType == kPoint;
    choice.asQuad = (crossesNear && crossesFar) || lightType == kDirectional;
    choice.volumePrepass = local && !crossesNear && !crossesFar && mixedMode == 0;
    // The near plane cuts the front of the volume open, so its far side is drawn instead, where it
    // lies behind the scene's surface.
    if (local && crossesNear && !crossesFar)
    {
        choice.cullMode = 1;
        choice.depthCompare = 5;
    }
    if (local && !choice.asQuad)
        choice.mesh = lightType == kSpot         ? kLightVolumePyramid
                      : screenRectHeight > 0.25f ? kLightVolumeIcosphere
                                                 : kLightVolumeIcosahedron;
    return choice;
}

const char* GetLightVolumeMeshName(int mesh)
{
    switch (mesh)
    {
    case kLightVolumeIcosahedron:
        return "icosahedron.fbx";
    case kLightVolumeIcosphere:
        return "icosphere.fbx";
    case kLightVolumePyramid:
        return "pyramid.fbx";
    default:
        return nullptr;
    }
}
