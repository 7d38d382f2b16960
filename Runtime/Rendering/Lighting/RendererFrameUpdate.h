#pragma once

// Brings all renderer data up to date before culling: the updater's kind
// callbacks and its full update over the renderer set, then the light probe
// proxy volumes that follow the renderers' bounds.
void UpdateRenderersForRendering();
