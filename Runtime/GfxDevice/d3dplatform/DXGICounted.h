#pragma once

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// What the objects of our DXGI layer share: identifier comparison and
// reference counting with the interfaces each object answers to.
namespace dxgi
{
inline bool SameIid(REFIID a, REFIID b)
{
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Reference counting; the object goes with its last reference.
template <class Base> class Counted : public Base
{
public:
    virtual ~Counted() = default;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_References; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Hands out this object when the identifier is one of its interfaces.
    HRESULT Answer(REFIID iid, void** out, std::initializer_list<const GUID*> interfaces)
    {
        for (const GUID* candidate : interfaces)
            if (SameIid(iid, *candidate))
            {
                AddRef();
                *out = static_cast<Base*>(this);
                return S_OK;
            }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> m_References{1};
};
} // namespace dxgi
