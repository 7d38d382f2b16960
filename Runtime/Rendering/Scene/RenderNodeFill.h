#pragma once

#include <cstdint>

struct RenderNode;
struct RenderNodeListContext;
struct RenderNodeMaterial;
class RenderNodeQueue;
class RenderNodeSource;

// The steps of filling a render node from a renderer, for renderers that
// attach their own draw data after the common fill.

// The renderer's data block (with a reference on its property sheet and the
// sheet's hash), layer, caller's LOD fade, the renderer and its instance id
// (scene renderer kinds only); the probe indices set to none, callbacks and
// the canvas batch order cleared. The material list is left empty.
void FillRenderNodeBase(RenderNodeSource& renderer, float lodFade, RenderNode& node);

// The material list from the node's memory (the list's pages when given, else
// the queue's): each slot's material, loaded when needed, with a reference on
// its shared state and its custom render queue; an empty slot gets the
// default material and queue -1. No materials leave the list null. False only
// when no memory could be had.
bool FillRenderNodeMaterials(RenderNodeSource& renderer, RenderNodeQueue& queue, RenderNodeListContext* list,
                             RenderNode& node);
// The same for render jobs: nothing is loaded. A slot whose material is not
// loaded, or whose shared state would have to be built, makes the step drop
// the references it took and return false (the caller drops the node).
bool FillRenderNodeMaterialsNoLoad(RenderNodeSource& renderer, RenderNodeQueue& queue, RenderNodeListContext* list,
                                   RenderNode& node);
// Drops the shared-state references of the first count slots.
void ReleaseRenderNodeMaterials(RenderNodeMaterial* slots, int32_t count);

// Switches the node's reflection- and light-probe use off and sets its probe
// and proxy-volume indices and canvas batch order to none (-1).
void DisableRenderNodeProbes(RenderNode& node);
