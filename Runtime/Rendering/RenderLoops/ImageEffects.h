#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Camera;
class Object;
class RenderTexture;
class CameraRenderLoop;
struct ShaderGlobalState;

// Invokes a script component's "OnRenderImage" (source, destination).
using ImageEffectCallback = void (*)(Object* component, RenderTexture* source, RenderTexture* destination);

// One image effect of a camera: a script component implementing "OnRenderImage".
struct ImageEffectEntry
{
    Object* component = nullptr;
    ImageEffectCallback callback = nullptr;
    // "ImageEffectTransformsToLDR": the effects after it work in LDR.
    bool transformsToLDR = false;
    // "ImageEffectOpaque": runs after the opaque objects.
    bool opaque = false;
};

// The index of the entry's component among its game object's components; -1
// when it is not found there.
int GetImageEffectOrder(const ImageEffectEntry& entry);

// Runs the entries as a chain from source to destination through temporary
// textures named "ImageEffects Temp"; null stands for the back buffer.
void RunImageEffectChain(ShaderGlobalState& context, RenderTexture* source, RenderTexture* destination,
                         const DynamicArray<ImageEffectEntry>& entries);

// Pick the source and destination from the current camera stack and run the
// list; the result is the camera's new current target.
RenderTexture* RunOpaqueImageEffects(CameraRenderLoop& loop, ShaderGlobalState& context);
RenderTexture* RunFinalImageEffects(CameraRenderLoop& loop, ShaderGlobalState& context);
