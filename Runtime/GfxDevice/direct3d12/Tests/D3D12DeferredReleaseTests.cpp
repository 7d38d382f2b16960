#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/direct3d12/D3D12UploadMemory.h"

namespace
{
std::vector<std::pair<int, void*>>* g_Destroyed = nullptr;

class CountingObject final : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        g_Destroyed->push_back({1, this});
        return --references;
    }
    ULONG references = 1;
};

// Replaces the process-wide handlers for one test and puts them back.
class ScopedReleaseHandlers
{
public:
    explicit ScopedReleaseHandlers(const D3D12ReleaseHandlers& handlers) : m_Saved(GetD3D12ReleaseHandlers())
    {
        GetD3D12ReleaseHandlers() = handlers;
    }
    ~ScopedReleaseHandlers() { GetD3D12ReleaseHandlers() = m_Saved; }

private:
    D3D12ReleaseHandlers m_Saved;
};
} // namespace

TEST(D3D12DeferredReleaseTest, EachKindIsDestroyedByItsHandlerWhenTheFrameIsDrained)
{
    std::vector<std::pair<int, void*>> destroyed;
    g_Destroyed = &destroyed;
    int graphicsProgram = 0;
    int computeProgram = 0;
    CountingObject com;
    D3D12FrameRecord frame;
    D3D12FrameRecord freeRecord;
    {
        // No handlers: the COM object is released, the programs are left alone.
        ScopedReleaseHandlers none(D3D12ReleaseHandlers{});
        frame.ReleaseLater(&graphicsProgram, kD3D12ReleaseGpuProgram);
        frame.PushRelease(&com);
        frame.ReleaseLater(&computeProgram, kD3D12ReleaseComputeProgram);
        frame.ReleaseLater(nullptr, kD3D12ReleaseGpuProgram);
        EXPECT_EQ(frame.releases.size(), 3u); // the null object is ignored
        EXPECT_TRUE(destroyed.empty());       // nothing before the drain
        frame.Drain(freeRecord);
        EXPECT_EQ(destroyed, (std::vector<std::pair<int, void*>>{{1, &com}}));
        EXPECT_TRUE(frame.releases.empty());
    }
    destroyed.clear();
    {
        D3D12ReleaseHandlers handlers;
        handlers.handlers[kD3D12ReleaseGpuProgram] = [](void* object) { g_Destroyed->push_back({0, object}); };
        handlers.handlers[kD3D12ReleaseComputeProgram] = [](void* object) { g_Destroyed->push_back({2, object}); };
        ScopedReleaseHandlers installed(handlers);
        frame.ReleaseLater(&computeProgram, kD3D12ReleaseComputeProgram);
        frame.ReleaseLater(&graphicsProgram, kD3D12ReleaseGpuProgram);
        frame.PushRelease(&com);
        frame.Drain(freeRecord);
        EXPECT_EQ(destroyed,
                  (std::vector<std::pair<int, void*>>{{2, &computeProgram}, {0, &graphicsProgram}, {1, &com}}));
    }
    EXPECT_EQ(GetD3D12ReleaseHandlers().handlers[kD3D12ReleaseGpuProgram], nullptr);
    g_Destroyed = nullptr;
}
