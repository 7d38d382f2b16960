#pragma once

#include <cstdint>

class RenderNodeQueue;
class SpriteRenderData;
class SpriteRenderer;
struct RenderNodeListContext;

// Gives a filled node the sprite's render data (counted references), its
// per-draw values and the sprite draw callbacks; memory from the list's
// pages when given. batchFlags is the node's batching word. False when no
// memory is left.
bool AttachSpriteRenderNodeData(RenderNodeQueue& queue, int32_t nodeIndex, const SpriteRenderer& renderer,
                                const SpriteRenderData& data, RenderNodeListContext* list, int32_t batchFlags);
// Registers the node builders of renderer kind 3 (class initialisation).
void RegisterSpriteRenderNodeBuilders();
