// GPU skinning through stream output in our Direct3D 11 layer on lavapipe
// under the validation layer: a vertex program's outputs streamed by a
// geometry stage made from the same bytecode, without rasterization, against
// the same skinning on the CPU.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCSkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

namespace
{
// Skins three vertices with two bones twice, once on the Direct3D 11 layer through stream output
// and once in plain C++, and compares the results as text. The parent test starts the child test
// by name; the child runs the scenario and reports named values, which the parent reads back. Both
// sides emit ten floats per vertex in the same order: position, normal, tangent, then the
// tangent's w. The geometry and the skin data travel in two vertex streams whose strides are the
// sizes of these structs, so their field order and the input elements must change together.
struct Vertex
{
    float position[3], normal[3], tangent[4];
};
// Bound as the second vertex stream, 16 bytes per vertex. The input elements of slot 1 read the
// weights at offset 0 and the bone indices at offset 8.
struct Skin
{
    float weights[2];
    int32_t bones[2];
};

// Two bones (three float4 rows each): a translation, and a quarter turn
// about z with a lift; weights of quarters keep every result exact.
constexpr float kBones[2][3][4] = {{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}},
                                   {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}}};
constexpr Vertex kVertices[3] = {
    {{1, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}}, {{0, 2, 1}, {1, 0, 0}, {0, 1, 0, -1}}, {{-1, 1, 2}, {0, 1, 0}, {0, 0, 1, 1}}};
// Each pair of weights sums to one. The second vertex names bone 1 first and gives bone 0 no
// weight, so swapping or ignoring the indices changes its result.
constexpr Skin kSkin[3] = {{{0.5f, 0.5f}, {0, 1}}, {{1.0f, 0.0f}, {1, 0}}, {{0.25f, 0.75f}, {0, 1}}};

// Position, normal and tangent (w kept) by the weighted rows.
std::vector<float> SkinOnCpu()
{
    std::vector<float> out;
    for (int v = 0; v < 3; ++v)
    {
        // The bones are blended into one matrix before anything is transformed. For vertex 0 the
        // halves give rows (0.5, -0.5, 0, 0.5), (0.5, 0.5, 0, 1) and (0, 0, 1, 2), which take (1,
        // 0, 0) to (1, 1.5, 2).
        float rows[3][4] = {};
        for (int b = 0; b < 2; ++b)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    rows[r][c] += kSkin[v].weights[b] * kBones[kSkin[v].bones[b]][r][c];
        const Vertex& in = kVertices[v];
        for (int r = 0; r < 3; ++r)
            out.push_back(rows[r][0] * in.position[0] + rows[r][1] * in.position[1] + rows[r][2] * in.position[2] +
                          rows[r][3]);
        // Directions leave out the translation column and are not normalized again, so a blend of
        // two bones can shorten them.
        for (const float* direction : {in.normal, in.tangent})
            for (int r = 0; r < 3; ++r)
                out.push_back(rows[r][0] * direction[0] + rows[r][1] * direction[1] + rows[r][2] * direction[2]);
        out.push_back(in.tangent[3]);
    }
    return out;
}

// Null data makes a buffer without initial contents. The caller owns the returned reference; the
// pointer stays null if creation fails.
ID3D11Buffer* MakeBuffer(ID3D11Device* device, UINT bytes, UINT bind, const void* data)
{
    const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DEFAULT, bind, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    device->CreateBuffer(&desc, data != nullptr ? &initial : nullptr, &buffer);
    return buffer;
}

// Both results pass through this same formatting, so comparing the strings compares the values to
// six decimals.
std::string Floats(const std::vector<float>& values)
{
    std::string text;
    for (float value : values)
        text += std::to_string(value) + " ";
    return text;
}

void SkinningScenario(ID3D11Device* device, ID3D11DeviceContext* context)
{
    // Position, normal and tangent with two bones.
    const std::vector<uint8_t> code = WriteStreamOutSkinningProgram(2, 1);
    ID3D11VertexShader* vertex = nullptr;
    device->CreateVertexShader(code.data(), code.size(), nullptr, &vertex);
    // The components add up to 3 + 3 + 4 = 10 floats, the 40 bytes of the stride, in the order
    // SkinOnCpu pushes them. The normal and tangent leave the vertex program as texture
    // coordinates 0 and 1.
    const D3D11_SO_DECLARATION_ENTRY declaration[3] = {
        {0, "POSITION", 0, 0, 3, 0}, {0, "TEXCOORD", 0, 0, 3, 0}, {0, "TEXCOORD", 1, 0, 4, 0}};
    const UINT stride = 40;
    ID3D11GeometryShader* stream = nullptr;
    // Given vertex shader bytecode, this call makes a stage that passes the vertices through to
    // the stream. With no rasterized stream, the draw needs neither a pixel shader nor a render
    // target.
    const HRESULT made = device->CreateGeometryShaderWithStreamOutput(
        code.data(), code.size(), declaration, 3, &stride, 1, D3D11_SO_NO_RASTERIZED_STREAM, nullptr, &stream);
    ReportGLChildValue("streamShader", static_cast<long long>(made));
    // A slot past the strides given is refused.
    const D3D11_SO_DECLARATION_ENTRY pastSlot = {0, "POSITION", 0, 0, 3, 1};
    ID3D11GeometryShader* refused = nullptr;
    ReportGLChildValue("pastSlot", static_cast<long long>(device->CreateGeometryShaderWithStreamOutput(
                                       code.data(), code.size(), &pastSlot, 1, &stride, 1, 0, nullptr, &refused)));
    const D3D11_INPUT_ELEMENT_DESC elements[5] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TANGENT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 24, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"BLENDINDICES", 0, DXGI_FORMAT_R32G32_SINT, 1, 8, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
    ID3D11InputLayout* layout = nullptr;
    device->CreateInputLayout(elements, 5, code.data(), code.size(), &layout);
    ID3D11Buffer* vertices = MakeBuffer(device, sizeof(kVertices), D3D11_BIND_VERTEX_BUFFER, kVertices);
    ID3D11Buffer* skin = MakeBuffer(device, sizeof(kSkin), D3D11_BIND_VERTEX_BUFFER, kSkin);
    ID3D11Buffer* pose = MakeBuffer(device, sizeof(kBones), D3D11_BIND_SHADER_RESOURCE, kBones);
    D3D11_SHADER_RESOURCE_VIEW_DESC poseDesc = {};
    poseDesc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    poseDesc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    // Six elements from the first: two bones of three float4 rows, 96 bytes in all.
    poseDesc.Buffer = {0, 6};
    ID3D11ShaderResourceView* poseView = nullptr;
    device->CreateShaderResourceView(pose, &poseDesc, &poseView);
    ID3D11Buffer* output = MakeBuffer(device, 3 * stride, D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_STREAM_OUTPUT, nullptr);

    context->IASetInputLayout(layout);
    ID3D11Buffer* streams[2] = {vertices, skin};
    const UINT strides[2] = {sizeof(Vertex), sizeof(Skin)};
    const UINT offsets[2] = {0, 0};
    context->IASetVertexBuffers(0, 2, streams, strides, offsets);
    // As points, each vertex is a primitive of its own, so three vertices are streamed once each
    // and in order.
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
    context->VSSetShader(vertex, nullptr, 0);
    context->GSSetShader(stream, nullptr, 0);
    context->VSSetShaderResources(0, 1, &poseView);
    const D3D11_VIEWPORT viewport = {0, 0, 16, 16, 0, 1};
    context->RSSetViewports(1, &viewport);
    const UINT zero = 0;
    context->SOSetTargets(1, &output, &zero);
    context->Draw(3, 0);
    // The buffer stops being a stream target before it becomes the source of the copy.
    ID3D11Buffer* none = nullptr;
    context->SOSetTargets(1, &none, &zero);

    // The output buffer has default usage without CPU access, so its contents are read through a
    // staging copy.
    const D3D11_BUFFER_DESC readDesc = {3 * stride, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    device->CreateBuffer(&readDesc, nullptr, &staging);
    context->CopyResource(staging, output);
    // The fill is far from every expected result, so a failed map shows up as a mismatch with the
    // CPU text.
    std::vector<float> read(3 * stride / 4, -1000.0f);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        memcpy(read.data(), mapped.pData, 3 * stride);
        context->Unmap(staging, 0);
    }
    ReportGLChildValue("gpu", Floats(read));
    ReportGLChildValue("cpu", Floats(SkinOnCpu()));

    // Clearing the state drops the context's references to the bound objects, so that the releases
    // below can be the last ones. The null check covers objects whose creation failed.
    context->ClearState();
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{vertex, stream, layout, vertices, skin, pose, poseView, output, staging})
        if (object != nullptr)
            object->Release();
}
} // namespace

// The DISABLED_ prefix keeps this out of ordinary runs; the test below runs it by its full name.
TEST(D3D11LayerStreamOutputChild, DISABLED_Skinning)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    SkinningScenario(child.device, child.context);
}

TEST(D3D11LayerStreamOutputTest, StreamedSkinningEqualsTheCpu)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r =
        RunGLChildTest("D3D11LayerStreamOutputChild.DISABLED_Skinning", D3D12Environment("stream-output"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    EXPECT_EQ(r.Get("streamShader"), "0");
    // The child widens a signed HRESULT, so E_INVALIDARG is compared as the negative number
    // -2147024809 and not as its unsigned value.
    EXPECT_EQ(r.Get("pastSlot"), std::to_string(static_cast<int32_t>(0x80070057u)));
    // Without this check, two empty values would pass the comparison below.
    EXPECT_FALSE(r.Get("cpu").empty());
    EXPECT_EQ(r.Get("gpu"), r.Get("cpu"));
    EXPECT_EQ(r.Get("lastRelease"), "0");
}
