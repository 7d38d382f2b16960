#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

class Material;
class ReflectionProbe;
class RenderTexture;
struct RenderPassContext;
struct ShaderGlobalState;

// The deferred probe order: lower importance first; equal importance, the
// larger box (squared length of its half size) first, so that smaller and
// more important probes blend over the others.
bool CompareReflectionProbesForDeferred(int importanceA, const Vector3f& sizeA, int importanceB, const Vector3f& sizeB);
// The blend distance a probe sends to the shader: at least 0.001.
float DeferredProbeBlendDistance(float blendDistance);

// Draws the default reflection and every active probe into a new
// reflections buffer from the G-buffer; null when the buffer cannot be made.
RenderTexture* RenderDeferredReflections(RenderPassContext& context, Material* material, RenderTexture* activeTarget,
                                         bool hdr, ShaderGlobalState& passContext);
// Adds the reflections buffer into the lighting buffer.
void CompositeDeferredReflections(RenderPassContext& context, Material* material, RenderTexture* reflections,
                                  RenderTexture* lightingBuffer, bool hdr, ShaderGlobalState& passContext);
