#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Renderer;

// The renderers that projectors and reflection probes draw with, built by
// its deferred start-up row (label Renderer).
class RendererSet
{
public:
    DynamicArray<Renderer*>& GetRenderers() { return m_Renderers; }

private:
    DynamicArray<Renderer*> m_Renderers{kMemRenderer};
};

// Null before the first create pass.
RendererSet* GetProjectorRendererSet();
