#pragma once

#include "Runtime/Rendering/Renderers/RenderTexture.h"

class TypeRegistry;

// A render texture with an update material of its own. Registered as "CustomRenderTexture", 86.
// STAND-IN: CustomRenderTexture: no update material or updates; registered class only
class CustomRenderTexture : public RenderTexture
{
    SORVI_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)

    CustomRenderTexture(MemoryLabel label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
