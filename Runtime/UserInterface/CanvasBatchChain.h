#pragma once

#include "Runtime/UserInterface/CanvasBatchData.h"

// How a canvas rebuild sorts and writes its batches.
struct CanvasBatchSettings
{
    bool screenSpace = true;
    // The sorting grid's normalised bucket size and cell size in pixels.
    float bucket = 0.1f;
    int cellPixels = 120;
    // Linear colour space, and vertex colours stored blue first.
    bool linear = false;
    bool bgra = false;
};

// Preparation, sorting, batch generation and geometry of one canvas on the
// job system: batchFence ends with the batches, geometryFence with the buffers
// (empty when the batch job wrote them itself, being too few to share).
void RebuildCanvasBatches(CanvasBatchData& data, int count, const CanvasRenderInstruction* instructions, float alpha,
                          int vertexTotal, int indexTotal, const CanvasBatchSettings& settings);
// Waits until the last rebuild's batches and buffers are complete.
void WaitForCanvasBatches(CanvasBatchData& data);
