#pragma once

struct GraphicsCaps;

// Fills the caps from the loaded adapter (InitD3D9 first): its D3DCAPS9,
// identity, video memory and format checks, with the driver corrections,
// and prints the "Direct3D:" report. The texture formats are the texture
// table's to fill.
void ReadD3D9Caps(GraphicsCaps& caps);
