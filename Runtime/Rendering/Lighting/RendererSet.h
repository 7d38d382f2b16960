#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Renderer;

// The renderer list of projectors and reflection probes, built by its
// deferred start-up row (label Renderer).
// STAND-IN: RendererSet: no projectors or reflection probes draw with it; only the renderer list
class RendererSet
{
public:
    DynamicArray<Renderer*>& GetRenderers() { return m_Renderers; }

private:
    DynamicArray<Renderer*> m_Renderers{kMemRenderer};
};

// Null before the first create pass.
RendererSet* GetProjectorRendererSet();
