#pragma once

#include "Runtime/GfxDevice/d3dbytecode/DXBCResourceSlots.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The null descriptors of unbound slots, of each dimension and value kind a
// shader may declare there: vkd3d writes a null only into the Vulkan binding
// of its own dimension, and the validation layer checks a buffer view's
// format against the declared value kind. vkd3d's null buffer views are
// always of unsigned words, so float and signed buffer slots get views of a
// buffer of their own instead: the zeroed null constants for reading, a
// 16-byte buffer that takes what stray writes write. (vkd3d makes no null of
// 3D or cube textures; those slots get the 2D one.) Dispatches and draws
// share the layout.
namespace D3D11Pipeline
{
enum NullDescriptor : UINT
{
    kNullConstants,
    kNullTexture2D,
    kNullTexture2DArray,
    // Float, unsigned and signed, in the order of DXBCValueKind.
    kNullBuffer,
    kNullUnorderedTexture2D = kNullBuffer + 3,
    kNullUnorderedTexture2DArray,
    kNullUnorderedBuffer,
    kNullDescriptorCount = kNullUnorderedBuffer + 3,
};

// The null of a declared view or unordered-access slot (dimension 0: none
// declared).
UINT NullViewFor(uint8_t dimension, DXBCValueKind kind);
UINT NullUnorderedFor(uint8_t dimension, DXBCValueKind kind);
// The buffer stray writes of float and signed null slots go to.
HRESULT MakeStrayWriteBuffer(ID3D12Device* device, ID3D12Resource** buffer);
// Writes every null of the layout into `heap` (kNullDescriptorCount
// descriptors): the constants view over `zeroes` (of `zeroesSize` bytes) and
// the views and unordered-access views.
void MakeNullDescriptors(ID3D12Device* device, ID3D12DescriptorHeap* heap, UINT increment, ID3D12Resource* zeroes,
                         UINT zeroesSize, ID3D12Resource* strayWrites);

// What a context's dispatches or draws bind from, made at the first one: the
// shader-visible view and sampler rings, the null descriptors and the null
// samplers (plain and comparing) copied into unbound slots, the null constants (a zeroed upload
// buffer, as unbound slots read zeros) and the stray-write buffer.
struct BindingHeaps
{
    ID3D12DescriptorHeap* viewRing = nullptr;
    ID3D12DescriptorHeap* samplerRing = nullptr;
    ID3D12DescriptorHeap* nullViews = nullptr;
    ID3D12DescriptorHeap* nullSampler = nullptr;
    ID3D12Resource* nullConstants = nullptr;
    ID3D12Resource* strayWrites = nullptr;
    UINT viewIncrement = 0;
    UINT samplerIncrement = 0;

    void Release();
};

// The descriptor a sampler slot declared as `declared` takes: the bound
// sampler, or, for an empty slot or one whose comparison does not fit the
// declaration (a shadow map's comparing sampler left in a slot the next
// program samples plainly), the null sampler of that mode. Such a mix has
// no defined result, and lavapipe's compiler cannot take it.
D3D12_CPU_DESCRIPTOR_HANDLE SamplerFor(const BindingHeaps& heaps, ID3D11SamplerState* bound, DXBCSamplerMode declared);

// Makes them with rings of the given sizes and null constants of the given
// bytes, and writes the null descriptors and the default sampler; false on a
// failure, what was made staying for Release.
bool MakeBindingHeaps(ID3D12Device* device, UINT viewRingSize, UINT samplerRingSize, UINT64 nullConstantSize,
                      BindingHeaps& heaps);
} // namespace D3D11Pipeline
