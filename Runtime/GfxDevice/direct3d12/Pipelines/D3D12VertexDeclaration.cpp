/*
 * Translates a 32-byte vertex layout key into Direct3D 12 input elements and keeps the result per
 * key. The cache turns the key into words for its lookup, and Create unpacks the same bytes and
 * builds the eight base elements from a template table. Skinned variants are added later, on
 * request, to a declaration that is already built; they belong to it and are freed with it.
 */
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12VertexDeclaration.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
// Rows stand in the order of the key's channel records, since both are walked with one index. A
// row lends its semantic name and index; offset and format are replaced during the build, while
// slot 0 survives for an absent channel.
const D3D12_INPUT_ELEMENT_DESC kTemplates[8] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 3, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
};

// Channel format by (format, dimension - 1); UNKNOWN marks no such format.
const DXGI_FORMAT kChannelFormats[4][4] = {
    {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_R16G16B16A16_FLOAT},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
    {DXGI_FORMAT_R8G8B8A8_SNORM, DXGI_FORMAT_R8G8B8A8_SNORM, DXGI_FORMAT_R8G8B8A8_SNORM, DXGI_FORMAT_R8G8B8A8_SNORM},
};

const D3D12_INPUT_ELEMENT_DESC kOneBone[] = {
    {"BONEINDEX", 0, DXGI_FORMAT_R32_UINT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
// The indices start at byte 8, after two 4-byte weights; with the four weights of the next table
// they start at byte 16.
const D3D12_INPUT_ELEMENT_DESC kTwoBones[] = {
    {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32G32_UINT, 1, 8, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
const D3D12_INPUT_ELEMENT_DESC kFourBones[] = {
    {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32G32B32A32_UINT, 1, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};

// Checks the ranges before indexing, so dimension 0 or 5 cannot read outside the table. Format 1
// with dimension 3 is in range but lands on an UNKNOWN entry, and takes the same logged path.
DXGI_FORMAT ChannelFormat(uint8_t format, uint8_t dimension)
{
    const DXGI_FORMAT found =
        format < 4 && dimension >= 1 && dimension <= 4 ? kChannelFormats[format][dimension - 1] : DXGI_FORMAT_UNKNOWN;
    if (found == DXGI_FORMAT_UNKNOWN)
        ErrorString("d3d12: no matching vertex declaration type!");
    return found;
}
} // namespace

VertexDeclarationD3D12::~VertexDeclarationD3D12()
{
    for (auto& variant : skinned)
        LabelFree(variant.second.first, kMemVertexData);
}

void BuildVertexDeclarationD3D12(VertexDeclarationD3D12& declaration, const VertexLayoutKeyD3D12& key)
{
    declaration.elements.Reserve(8);
    declaration.elements.Clear();
    for (int i = 0; i < 8; ++i)
    {
        D3D12_INPUT_ELEMENT_DESC element = kTemplates[i];
        // A record {0, 12, 0, 3} becomes slot 0, byte 12, three 32-bit floats.
        if (key[i][3] != 0)
        {
            element.InputSlot = key[i][0];
            element.AlignedByteOffset = key[i][1];
            element.Format = ChannelFormat(key[i][2], key[i][3]);
        }
        else
        {
            // Every declaration names all eight inputs; absent ones read
            // bytes from the start of stream 0.
            element.AlignedByteOffset = 0;
            element.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        }
        declaration.elements.PushBack(element);
    }
    declaration.elements.ShrinkToFit();
}

std::pair<const D3D12_INPUT_ELEMENT_DESC*, uint32_t> GetSkinnedInputElements(VertexDeclarationD3D12& declaration,
                                                                             int bones)
{
    const auto found = declaration.skinned.find(bones);
    if (found != declaration.skinned.end())
        return found->second;
    const D3D12_INPUT_ELEMENT_DESC* extra = bones == 1 ? kOneBone : bones == 2 ? kTwoBones : kFourBones;
    // A count such as 3 leaves k at 0, so the four-bone table picked above is not read and the
    // variant equals the base. With eight base elements, 4 bones give 10.
    const uint32_t k = bones == 1 ? 1 : bones == 2 || bones == 4 ? 2 : 0;
    const uint32_t n = static_cast<uint32_t>(declaration.elements.Size());
    auto* elements = static_cast<D3D12_INPUT_ELEMENT_DESC*>(
        LabelAllocAligned(sizeof(D3D12_INPUT_ELEMENT_DESC) * (n + k), kMemVertexData, alignof(D3D12_INPUT_ELEMENT_DESC),
                          __FILE__, __LINE__));
    std::memcpy(elements, declaration.elements.Data(), sizeof(D3D12_INPUT_ELEMENT_DESC) * n);
    std::memcpy(elements + n, extra, sizeof(D3D12_INPUT_ELEMENT_DESC) * k);
    // The map now owns the array, so callers must not free the pointer or use it after the
    // declaration is gone.
    declaration.skinned[bones] = {elements, n + k};
    return {elements, n + k};
}

VertexDeclarationD3D12* VertexDeclarationCacheD3D12::Get(const VertexLayoutKeyD3D12& key)
{
    // Create copies the bytes back the same way, so both copies must keep the same order and size.
    Key words;
    std::memcpy(words.words, key, sizeof(words.words));
    return static_cast<VertexDeclarationD3D12*>(GetOrCreate(words));
}

void* VertexDeclarationCacheD3D12::Create(const Key& key)
{
    auto* declaration = new VertexDeclarationD3D12();
    VertexLayoutKeyD3D12 layout;
    std::memcpy(layout, key.words, sizeof(layout));
    BuildVertexDeclarationD3D12(*declaration, layout);
    return declaration;
}

void VertexDeclarationCacheD3D12::Release(void* object)
{
    // The cast matters: the destructor frees the skinned arrays, and deleting through a void
    // pointer would not run it.
    delete static_cast<VertexDeclarationD3D12*>(object);
}
