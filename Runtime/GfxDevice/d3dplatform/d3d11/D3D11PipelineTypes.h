/*
 * Gives the pipeline code its slot limits and the plain structures that describe shader inputs and
 * fixed-function state. Depth-stencil and sampler descriptions are aliases of the Direct3D 12
 * structures, so one can be handed on as it is. Rasterizer and blend descriptions are laid out
 * differently from Direct3D 12's and are structures of their own, which ToD3D12 converts. Blending
 * comes in two forms: ToBlendDesc1 widens the plain one to the 11.1 form, the only one ToD3D12
 * takes.
 */
#pragma once

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// The descriptions of Direct3D 11's shader stages and fixed-function states
// under their published names. Where Direct3D 11 and 12 share a value set
// (comparisons, blends, filters, stencil operations, address modes) the
// Direct3D 12 enumerations stand for both: the values are the same.

constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr UINT D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
constexpr UINT D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
constexpr UINT D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT = 32;
constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;
// A marker for AlignedByteOffset, not an offset: the element follows the previous one of its input
// slot, so it must be resolved before any arithmetic is done on it.
constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xffffffffu;
// All 32 bits set, so no sample is masked out at any sample count.
constexpr UINT D3D11_DEFAULT_SAMPLE_MASK = 0xffffffffu;

using D3D11_PRIMITIVE_TOPOLOGY = D3D_PRIMITIVE_TOPOLOGY;
using D3D11_INPUT_CLASSIFICATION = D3D12_INPUT_CLASSIFICATION;
using D3D11_FILL_MODE = D3D12_FILL_MODE;
using D3D11_CULL_MODE = D3D12_CULL_MODE;
using D3D11_COMPARISON_FUNC = D3D12_COMPARISON_FUNC;
using D3D11_DEPTH_WRITE_MASK = D3D12_DEPTH_WRITE_MASK;
using D3D11_STENCIL_OP = D3D12_STENCIL_OP;
using D3D11_BLEND = D3D12_BLEND;
using D3D11_BLEND_OP = D3D12_BLEND_OP;
using D3D11_FILTER = D3D12_FILTER;
using D3D11_TEXTURE_ADDRESS_MODE = D3D12_TEXTURE_ADDRESS_MODE;

constexpr D3D11_FILL_MODE D3D11_FILL_WIREFRAME = D3D12_FILL_MODE_WIREFRAME;
constexpr D3D11_FILL_MODE D3D11_FILL_SOLID = D3D12_FILL_MODE_SOLID;
constexpr D3D11_CULL_MODE D3D11_CULL_NONE = D3D12_CULL_MODE_NONE;
constexpr D3D11_CULL_MODE D3D11_CULL_FRONT = D3D12_CULL_MODE_FRONT;
constexpr D3D11_CULL_MODE D3D11_CULL_BACK = D3D12_CULL_MODE_BACK;

struct D3D11_INPUT_ELEMENT_DESC
{
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    // Instances drawn before the element advances by one; it must be 0 for per-vertex data.
    UINT InstanceDataStepRate;
};

struct D3D11_VIEWPORT
{
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

using D3D11_RECT = D3D12_RECT;

// Not an alias, because Direct3D 12's structure has no ScissorEnable (its scissor test is always
// on) and adds a forced sample count and a conservative mode.
struct D3D11_RASTERIZER_DESC
{
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

struct D3D11_RENDER_TARGET_BLEND_DESC
{
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    // One bit a channel, red lowest: 0xf writes all four, 0x7 leaves alpha alone.
    UINT8 RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC
{
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    // With IndependentBlendEnable false, entry 0 governs every target and the other seven are
    // ignored.
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

// Direct3D 11.1's blend description with logic operations: the layout and
// values of Direct3D 12's (whose header here names only the first five).
enum D3D11_LOGIC_OP
{
    D3D11_LOGIC_OP_CLEAR = 0,
    D3D11_LOGIC_OP_SET = 1,
    D3D11_LOGIC_OP_COPY = 2,
    D3D11_LOGIC_OP_COPY_INVERTED = 3,
    D3D11_LOGIC_OP_NOOP = 4,
    D3D11_LOGIC_OP_INVERT = 5,
    D3D11_LOGIC_OP_AND = 6,
    D3D11_LOGIC_OP_NAND = 7,
    D3D11_LOGIC_OP_OR = 8,
    D3D11_LOGIC_OP_NOR = 9,
    D3D11_LOGIC_OP_XOR = 10,
    D3D11_LOGIC_OP_EQUIV = 11,
    D3D11_LOGIC_OP_AND_REVERSE = 12,
    D3D11_LOGIC_OP_AND_INVERTED = 13,
    D3D11_LOGIC_OP_OR_REVERSE = 14,
    D3D11_LOGIC_OP_OR_INVERTED = 15,
};

// LogicOpEnable and LogicOp sit between the older fields, so a D3D11_RENDER_TARGET_BLEND_DESC has
// to be widened field by field, never by copying its bytes.
struct D3D11_RENDER_TARGET_BLEND_DESC1
{
    BOOL BlendEnable;
    BOOL LogicOpEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    D3D11_LOGIC_OP LogicOp;
    UINT8 RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC1
{
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC1 RenderTarget[8];
};

using D3D11_DEPTH_STENCILOP_DESC = D3D12_DEPTH_STENCILOP_DESC;
using D3D11_DEPTH_STENCIL_DESC = D3D12_DEPTH_STENCIL_DESC;
using D3D11_SAMPLER_DESC = D3D12_SAMPLER_DESC;

// The states a null state object stands for.
D3D11_RASTERIZER_DESC DefaultD3D11RasterizerDesc();
D3D11_BLEND_DESC DefaultD3D11BlendDesc();
D3D11_DEPTH_STENCIL_DESC DefaultD3D11DepthStencilDesc();
