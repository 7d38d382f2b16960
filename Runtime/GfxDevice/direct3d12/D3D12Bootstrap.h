#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/DXGI.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"

// The process-wide Direct3D 12 objects every part of the device uses: the
// DXGI factory and adapter, the device, its direct and copy queues and the
// capability values read once. InitializeD3D12 makes them before the device
// object exists; when it fails, Direct3D 12 cannot run and the next API is
// tried. CleanupD3D12 releases everything, in any partial state.

// Byte counts, in this order: the video memory reserved of DXGI, the headroom
// kept free when placing default-heap resources, and the residency budget.
struct D3D12VideoMemorySettings
{
    uint64_t reservation = 0;
    uint64_t headroom = 0;
    uint64_t residency = 0;
};

bool InitializeD3D12();
void CleanupD3D12();
bool EnableD3D12DebugLayer();
// Ignores null; reserves the memory of the adapter when there is one.
void SetD3D12VideoMemorySettings(const D3D12VideoMemorySettings* settings);
const D3D12VideoMemorySettings& GetD3D12VideoMemorySettings();
// The heap properties a committed resource of this description is made with.
void GetD3D12HeapProperties(D3D12_HEAP_PROPERTIES& properties, const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE type);

ID3D12Device* GetD3D12Device();
ID3D12CommandQueue* GetD3D12DirectQueue();
ID3D12CommandQueue* GetD3D12CopyQueue();
D3D_FEATURE_LEVEL GetD3D12FeatureLevel();
uint32_t GetD3D12ResourceBindingTier();
IDXGIFactory4* GetDXGIFactory();
IDXGIAdapter3* GetDXGIAdapter();
IDXGIOutput* GetDXGIOutput();
bool IsD3D12WarpDevice();
// The adapter renders in software (WARP, or a CPU-type device behind it):
// its GPU work runs on the machine's cores and may take far longer.
bool IsD3D12SoftwareAdapter();
bool IsD3D12TearingSupported();
PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY GetD3D12SerializeRootSignature();

// Descriptor handle increments by heap type (0 CBV/SRV/UAV, 1 sampler,
// 2 render-target view, 3 depth-stencil view).
extern uint32_t g_D3D12DescriptorIncrements[4];

// The adapter and output of the command line's "gpu" and "adapter" (read by
// InitializeD3D12 from what the command-line parsers wrote).
IDXGIAdapter* FindDXGIAdapter(int32_t index);
IDXGIOutput* FindDXGIOutput(int32_t index, IDXGIAdapter* adapter);

// What a test puts in place of a device answer (a driver that refuses the
// feature-level query, a queue it cannot make). S_OK keeps the device's own
// answer.
class D3D12DeviceAnswersInterface
{
public:
    virtual HRESULT FeatureLevelQueryResult() = 0;
    // What creating the queue of this type answers instead of success.
    virtual HRESULT CommandQueueResult(D3D12_COMMAND_LIST_TYPE type) = 0;

protected:
    ~D3D12DeviceAnswersInterface() = default;
};

class NullD3D12DeviceAnswersInterface final : public D3D12DeviceAnswersInterface
{
public:
    HRESULT FeatureLevelQueryResult() override { return S_OK; }
    HRESULT CommandQueueResult(D3D12_COMMAND_LIST_TYPE) override { return S_OK; }
};

Seam<D3D12DeviceAnswersInterface>& D3D12DeviceAnswersSeam();
