#pragma once

// Stream output of our Direct3D 11 layer: the declaration a geometry shader
// with stream output is made with. Included by D3D11Layer.h.

constexpr UINT D3D11_SO_NO_RASTERIZED_STREAM = 0xFFFFFFFF;
constexpr UINT D3D11_SO_BUFFER_SLOT_COUNT = 4;

struct D3D11_SO_DECLARATION_ENTRY
{
    UINT Stream;
    const char* SemanticName;
    UINT SemanticIndex;
    BYTE StartComponent;
    BYTE ComponentCount;
    BYTE OutputSlot;
};
