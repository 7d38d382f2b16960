#pragma once

#include "Runtime/Rendering/Renderers/RenderTexture.h"

class TypeRegistry;

// A render texture updated by its own material. Registered as "CustomRenderTexture", 86.
class CustomRenderTexture : public RenderTexture
{
    SORVI_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)

    CustomRenderTexture(MemoryLabel label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
