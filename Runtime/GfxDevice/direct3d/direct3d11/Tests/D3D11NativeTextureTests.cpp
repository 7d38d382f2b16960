// Native textures under engine ids on the Direct3D 11 device (lavapipe,
// validation layer): UpdateNativeTexture points an entry at another texture
// and keeps its settings, and takes no reference.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// Points one engine id at one native view and then at another, and reports what the entry holds
// and whether the second view's reference count moved. The work runs in a child test that reports
// strings, and the parent test compares them. The caller owns the views throughout, so the id has
// to be unregistered before they are released.
ID3D11ShaderResourceView* MakeView(DXGI_FORMAT format)
{
    const D3D11_TEXTURE2D_DESC desc = {4, 4, 1, 1, format, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE,
                                       0, 0};
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    if (SUCCEEDED(GetD3D11Device()->CreateTexture2D(&desc, nullptr, &texture)))
    {
        GetD3D11Device()->CreateShaderResourceView(texture, nullptr, &view);
        // The view holds its own reference to the texture, so the caller has only the view to
        // release.
        texture->Release();
    }
    return view;
}

// COM has no plain query for the count, so it is read from what Release returns after a matching
// AddRef, which leaves it unchanged.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}
} // namespace

TEST(D3D11NativeTextureChild, DISABLED_Update)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    ID3D11ShaderResourceView* first = MakeView(DXGI_FORMAT_R8G8B8A8_UNORM);
    ID3D11ShaderResourceView* second = MakeView(DXGI_FORMAT_B8G8R8A8_UNORM);
    const DeviceTextureId id = {9001};
    // A new id: the texture's format, zero settings.
    device.UpdateNativeTexture(id, first);
    D3D11TextureEntry* entry = FindD3D11TextureEntry(id);
    ReportGLChildValue("registered", entry != nullptr ? std::to_string(entry->format) + " " +
                                                            std::to_string(entry->sampler.mipBias) + " " +
                                                            std::to_string(entry->sampler.filterMode)
                                                      : "none");
    // Values other than zero make settings that were kept distinguishable from settings that were
    // reset.
    entry->sampler.mipBias = 1.5f;
    entry->sampler.filterMode = 2;
    entry->sampler.anisotropy = 8;
    const ULONG before = References(second);
    device.UpdateNativeTexture(id, second);
    // Repeating the update with the same view also covers an entry that already points at it.
    device.UpdateNativeTexture(id, second);
    entry = FindD3D11TextureEntry(id);
    ID3D11Resource* secondResource = nullptr;
    second->GetResource(&secondResource);
    // GetResource added a reference. The pointer is only compared afterwards, and the view keeps
    // the texture alive.
    secondResource->Release();
    ReportGLChildValue("updated",
                       std::to_string(entry->view == second) + std::to_string(entry->resource == secondResource) + " " +
                           std::to_string(entry->format) + " " + std::to_string(entry->sampler.mipBias) + " " +
                           std::to_string(entry->sampler.filterMode) + " " + std::to_string(entry->sampler.anisotropy));
    ReportGLChildValue("references", std::to_string(before) + " " + std::to_string(References(second)));
    device.UnregisterNativeTexture(id);
    first->Release();
    second->Release();
}

TEST(D3D11NativeTextureTest, UpdateKeepsTheEntrysSettingsAndTakesNoReference)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11NativeTextureChild.DISABLED_Update", D3D12Environment("native"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    // The leading "11" is two comparisons printed as digits: the entry's view and its resource are
    // both the second's.
    EXPECT_EQ(r.Get("registered"), std::to_string(DXGI_FORMAT_R8G8B8A8_UNORM) + " 0.000000 0");
    // The view and texture are the second's; the format stays the first's.
    EXPECT_EQ(r.Get("updated"), "11 " + std::to_string(DXGI_FORMAT_R8G8B8A8_UNORM) + " 1.500000 2 8");
    const std::string references = r.Get("references");
    ASSERT_FALSE(references.empty());
    // The two counts around the space must be equal; their actual value does not matter.
    EXPECT_EQ(references.substr(0, references.find(' ')), references.substr(references.find(' ') + 1));
    EXPECT_EQ(r.Get("cleaned"), "1");
}
