/*
 * Gives tests a base class to put between the code under test and a Direct3D 9 object. Calls that
 * name an adapter pass its number through the virtual Map and return the inner object's answer
 * unchanged. The wrapper counts its own references, and the last Release gives up the inner object
 * and then deletes the wrapper. An override that calls m_Inner directly skips Map, so it has to
 * apply Map itself where the numbering is changed.
 */
#pragma once

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// The layer's IDirect3D9 behind one of a test's own: every call goes to the
// inner object, on the adapter Map gives; a test overrides what it watches
// or changes. It holds the one reference to the inner object.
class ForwardingDirect3D9 : public IDirect3D9
{
public:
    // Takes over the caller's reference without an AddRef, so the caller must not release inner
    // afterwards. Inner must not be null, and the wrapper must come from new, because Release
    // deletes it.
    explicit ForwardingDirect3D9(IDirect3D9* inner) : m_Inner(inner) {}
    // Virtual so that the delete in Release also runs the destructor of a test's derived class.
    virtual ~ForwardingDirect3D9() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // An interface obtained this way belongs to the inner object, so calls made through it
        // pass by the overrides and the wrapper's count.
        return m_Inner->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_References; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Copied to a local because m_References is gone after the delete, while the count still
        // has to be returned.
        const ULONG left = --m_References;
        if (left == 0)
        {
            m_Inner->Release();
            delete this;
        }
        return left;
    }
    // Not tied to Map: a test that presents another number of adapters overrides both.
    UINT STDMETHODCALLTYPE GetAdapterCount() override { return m_Inner->GetAdapterCount(); }
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override
    {
        return m_Inner->GetAdapterIdentifier(Map(adapter), flags, id);
    }
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        return m_Inner->GetAdapterModeCount(Map(adapter), format);
    }
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override
    {
        return m_Inner->EnumAdapterModes(Map(adapter), format, mode, out);
    }
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        return m_Inner->GetAdapterDisplayMode(Map(adapter), mode);
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                              BOOL windowed) override
    {
        return m_Inner->CheckDeviceType(Map(adapter), type, display, backBuffer, windowed);
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                                D3DRESOURCETYPE resource, D3DFORMAT format) override
    {
        return m_Inner->CheckDeviceFormat(Map(adapter), type, adapterFormat, usage, resource, format);
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                                         D3DMULTISAMPLE_TYPE samples, DWORD* quality) override
    {
        return m_Inner->CheckDeviceMultiSampleType(Map(adapter), type, format, windowed, samples, quality);
    }
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                     D3DFORMAT target, D3DFORMAT depth) override
    {
        return m_Inner->CheckDepthStencilMatch(Map(adapter), type, adapterFormat, target, depth);
    }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        return m_Inner->GetDeviceCaps(Map(adapter), type, caps);
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, void* window, DWORD flags,
                                           D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        return m_Inner->CreateDevice(Map(adapter), type, window, flags, parameters, device);
    }

protected:
    // The identity unless overridden; an override returning 0, for example, sends every adapter
    // the caller names to the inner adapter 0.
    virtual UINT Map(UINT adapter) { return adapter; }
    IDirect3D9* m_Inner;

private:
    // Starts with the creator's reference, so a single Release without an AddRef takes it from 1
    // to 0 and destroys the wrapper.
    ULONG m_References = 1;
};
