/*
 * Checks the D3D12 debug names, buffer descriptions, descriptor heaps and buffer creation. The
 * first two tests need no device and call the functions directly. Everything else goes through a
 * disabled scenario that the last test starts by name as a child run: the scenario brings up the
 * device, exercises the allocators and a pool, and reports each result as text under a key. The
 * last test then compares those strings, the exit code and the log. Inside the scenario the
 * allocators are created after the device and destroyed before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// An object that keeps the name it is given.
class NamedObject final : public ID3D12Object
{
public:
    // The reference count is a constant, so the object can live on the stack and no Release
    // destroys it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR* text) override
    {
        // Clearing first makes a later name replace the earlier one. The terminator ends the loop
        // without being stored, so the vector's size is the number of characters.
        name.clear();
        for (; *text != 0; ++text)
            name.push_back(*text);
        return S_OK;
    }
    std::vector<WCHAR> name;
};

uint32_t HeapSize(ID3D12DescriptorHeap* heap)
{
    D3D12_DESCRIPTOR_HEAP_DESC desc = {};
    heap->GetDesc(&desc);
    return desc.NumDescriptors;
}

// Reports four fields under one key: made, resource flags, heap type, and whether there is a GPU
// address. The two descriptions start zeroed and are filled only when creation succeeded, so a
// refused buffer reports zeros for them.
void ReportBuffer(const char* key, uint32_t size, uint32_t target, int32_t mode)
{
    D3D12BufferResource buffer;
    buffer.size = size;
    buffer.targetFlags = target;
    buffer.mode = mode;
    const bool made = CreateBufferResource(buffer);
    D3D12_RESOURCE_DESC desc = {};
    D3D12_HEAP_PROPERTIES heap = {};
    if (made)
    {
        buffer.resource->GetDesc(&desc);
        buffer.resource->GetHeapProperties(&heap, nullptr);
    }
    ReportGLChildValue(key, std::to_string(made) + " " + std::to_string(desc.Flags) + " " + std::to_string(heap.Type) +
                                " " + std::to_string(buffer.gpuAddress != 0));
    // The reference is given up by hand after reporting; a refused buffer has none.
    if (buffer.resource != nullptr)
        buffer.resource->Release();
}
} // namespace

TEST(D3D12DebugNameTest, EachByteBecomesOneSignedCharacter)
{
    NamedObject object;
    SetDebugName(&object, "Buffer-2-4096");
    EXPECT_EQ(std::string(object.name.begin(), object.name.end()), "Buffer-2-4096");
    // Two bytes above 0x7F follow the letter and are not decoded as one UTF-8 character, so the
    // name has three. As a signed char 0xC3 is -61, which widens to 0xFFC3; 0xA9 widens to 0xFFA9,
    // above 0xFF7F.
    SetDebugName(&object, "a\xC3\xA9");
    ASSERT_EQ(object.name.size(), 3u);
    EXPECT_EQ(object.name[1], 0xFFC3);
    EXPECT_GT(object.name[2], 0xFF7F);
    SetDebugName(nullptr, "nothing"); // no object, nothing happens
}

TEST(D3D12BufferResourceTest, DescriptionsFollowTheTargetAndTheMode)
{
    struct Case
    {
        uint32_t target;
        int32_t mode;
        uint32_t flags;
    };
    // In D3D12's resource flags 0x8 denies shader resource views and 0x4 allows unordered access,
    // so the row with mode 3 expects both, 0xC.
    const Case cases[] = {{2, 0, 0x8}, {1, 0, 0x8}, {0, 3, 0xC}, {0, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases)
    {
        const D3D12_RESOURCE_DESC desc = GetBufferResourceDesc(4096, c.target, c.mode);
        EXPECT_EQ(static_cast<uint32_t>(desc.Flags), c.flags) << c.target << " " << c.mode;
        EXPECT_EQ(desc.Width, 4096u);
        EXPECT_EQ(desc.Layout, D3D12_TEXTURE_LAYOUT_ROW_MAJOR);
    }
}

// The DISABLED_ prefix keeps this out of an ordinary run; it only makes sense when started by
// name.
TEST(D3D12DescriptorChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    // Declared before its install and before the device comes up, so the hook is in place during
    // initialization and outlives the seam that points to it.
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    CreateDescriptorAllocators();
    {
        D3D12BlockAllocation sampler;
        GetDescriptorAllocator(1)->Allocate(sampler);
        ReportGLChildValue("samplerHeap", HeapSize(sampler.heap));
        ReportGLChildValue("samplerBlock", sampler.perBlock);
        D3D12BlockAllocation views;
        GetDescriptorAllocator(0)->Allocate(views);
        ReportGLChildValue("viewHeap", HeapSize(views.heap));
        ReportGLChildValue("viewBlock", views.perBlock);
        ReportGLChildValue("shared", GetDescriptorAllocator(0)->GetSharedHeapCount());
        D3D12BlockAllocation second;
        GetDescriptorAllocator(0)->Allocate(second);
        // The distance between the first handles of two consecutive blocks gives the block size in
        // bytes.
        ReportGLChildValue("secondGap",
                           static_cast<long long>(GetBlockCpuHandle(second, 0).ptr - GetBlockCpuHandle(views, 0).ptr));
        GetDescriptorAllocator(0)->Free(views);
        GetDescriptorAllocator(0)->Free(second);
        GetDescriptorAllocator(1)->Free(sampler);

        // The pool lives in this inner scope, so it is gone before the allocators and the device
        // are torn down.
        D3D12CpuDescriptorPool pool(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
        std::vector<D3D12CpuDescriptor> taken;
        for (int i = 0; i < 256; ++i)
            taken.push_back(pool.Allocate());
        // The sum checks two things at once: slot 1 lies 32 bytes after slot 0, and slot 0 lies at
        // the heap's start, giving 32 + 0. Any offset of the first slot would show up in the
        // total.
        ReportGLChildValue("firstSlots", static_cast<long long>((taken[1].handle.ptr - taken[0].handle.ptr) +
                                                                (taken[0].handle.ptr - taken[0].heap->cpuStart.ptr)));
        ReportGLChildValue("heapsAt256", pool.GetHeapCount());
        taken.push_back(pool.Allocate());
        ReportGLChildValue("heapsAt257", pool.GetHeapCount());
        // The 257th descriptor did not fit in the first heap, so the last one taken identifies the
        // second.
        D3D12CpuDescriptorHeap* secondHeap = taken.back().heap;
        // Free also clears the caller's descriptor. The freed slot belongs to the first heap, yet
        // the next allocation is expected from the second, so a returned slot does not take
        // precedence over the newer heap.
        pool.Free(taken[3]);
        ReportGLChildValue("cleared", taken[3].heap == nullptr && taken[3].handle.ptr == 0 ? 1 : 0);
        ReportGLChildValue("fromSecond", pool.Allocate().heap == secondHeap ? 1 : 0);
        CreateNullDescriptors(pool);
        ReportGLChildValue("nulls", g_D3D12NullDescriptors.unorderedAccess.heap != nullptr ? 1 : 0);

        ReportBuffer("index", 4096, 2, 0);
        ReportBuffer("vertex", 65536, 1, 0);
        ReportBuffer("random", 4096, 0, 3);
        ReportBuffer("upload", 4096, 0, 1);
        ReportBuffer("uploadCommon", 4096, 0, 2);
        ReportBuffer("empty", 0, 1, 0);
    }
    DestroyDescriptorAllocators();
    CleanupD3D12();
    // A failure here makes the child's exit code nonzero, which is how it reaches the parent test.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(D3D12DescriptorTest, HeapsBlocksPoolsNullViewsAndBuffersOnLavapipe)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12DescriptorChild.DISABLED_Scenario", D3D12Environment("heaps"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("samplerHeap"), "2048");
    EXPECT_EQ(r.Get("samplerBlock"), "64");
    EXPECT_EQ(r.Get("viewHeap"), std::to_string(32768 * 8));
    EXPECT_EQ(r.Get("viewBlock"), "1024");
    EXPECT_EQ(r.Get("shared"), "1");
    EXPECT_EQ(r.Get("secondGap"), std::to_string(1024 * 32)); // one block of 1024 descriptors, 32 bytes each
    EXPECT_EQ(r.Get("firstSlots"), "32");                     // slot 0 first, then slot 1
    EXPECT_EQ(r.Get("heapsAt256"), "1");
    EXPECT_EQ(r.Get("heapsAt257"), "2");
    EXPECT_EQ(r.Get("cleared"), "1");
    EXPECT_EQ(r.Get("fromSecond"), "1");
    EXPECT_EQ(r.Get("nulls"), "1");
    // made, flags, heap type, address
    EXPECT_EQ(r.Get("index"), "1 8 1 1");
    EXPECT_EQ(r.Get("vertex"), "1 8 1 1");
    // 12 is 0xC in decimal. In the third field, 1 is D3D12's default heap and 2 its upload heap.
    EXPECT_EQ(r.Get("random"), "1 12 1 1");
    EXPECT_EQ(r.Get("upload"), "1 0 2 1");
    EXPECT_EQ(r.Get("uploadCommon"), "1 0 2 1");
    // An empty buffer is refused before the driver sees it.
    EXPECT_EQ(r.Get("empty"), "0 0 0 0");
    EXPECT_NE(r.output.find("d3d12: failed to create a buffer of size 0 [0x80070057]\n"), std::string::npos)
        << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}
