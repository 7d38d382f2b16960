#pragma once

// The one way into vkd3d's Direct3D 12 declarations. Aggregates come back
// through explicit out parameters (the vkd3d calling convention of C++), and
// WCHAR is 16 bits wide, so SetName receives our widened 16-bit names.
#ifndef WIDL_EXPLICIT_AGGREGATE_RETURNS
#define WIDL_EXPLICIT_AGGREGATE_RETURNS
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef VKD3D_WIN32_WCHAR
#define VKD3D_WIN32_WCHAR
#endif
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"
#include <vkd3d.h>
#include <vkd3d_d3d12sdklayers.h>
#include <vkd3d_dxgiformat.h>

#ifndef E_UNEXPECTED
#define E_UNEXPECTED _HRESULT_TYPEDEF_(0x8000FFFF)
#endif

// The interface identifier of a declared interface type (vkd3d's __uuidof
// needs the GNU typeof, which the build does not enable).
#define SORVI_IID(type) __vkd3d_uuidof<type>()

// The debug layer's device and message queue, which vkd3d does not have: the
// part of them the device uses, under identifiers of our own, so asking
// vkd3d's device for them answers E_NOINTERFACE as on a machine without the
// debug layer.
typedef enum D3D12_MESSAGE_ID
{
    D3D12_MESSAGE_ID_UNKNOWN = 0,
} D3D12_MESSAGE_ID;

struct D3D12_INFO_QUEUE_FILTER_DESC
{
    UINT NumCategories;
    void* pCategoryList;
    UINT NumSeverities;
    void* pSeverityList;
    UINT NumIDs;
    D3D12_MESSAGE_ID* pIDList;
};

struct D3D12_INFO_QUEUE_FILTER
{
    D3D12_INFO_QUEUE_FILTER_DESC AllowList;
    D3D12_INFO_QUEUE_FILTER_DESC DenyList;
};

struct ID3D12DebugDevice : public IUnknown
{
};

struct ID3D12InfoQueue : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE AddStorageFilterEntries(D3D12_INFO_QUEUE_FILTER* filter) = 0;
};

__CRT_UUID_DECL(ID3D12DebugDevice, 0x5d1e0a02, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x20, 0x01)
__CRT_UUID_DECL(ID3D12InfoQueue, 0x5d1e0a02, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x20, 0x02)
