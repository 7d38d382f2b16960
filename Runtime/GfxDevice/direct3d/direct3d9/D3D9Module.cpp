/*
 * Keeps the one loaded Direct3D 9 library, its IDirect3D9 object and what was learned about the
 * chosen adapter in a single static record. InitD3D9 fills the record step by step, each step
 * relying on the one before, and the getters hand out its fields without checks.
 * ReadD3D9AdapterIdentity uses the object directly, so it may run only between a successful
 * InitD3D9 and ShutdownD3D9.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Workarounds.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"

namespace
{
struct D3D9Module
{
    void* library = nullptr;
    IDirect3D9* d3d = nullptr;
    UINT adapterIndex = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3D9DeviceCombos combos;
};

D3D9Module s_Module;

// The object goes before the library, since its Release runs code inside that library. Pointers
// are nulled on the way, which lets this run after a half-finished start and a second time without
// effect. The adapter index and device type stay.
void ReleaseModule()
{
    if (s_Module.d3d != nullptr)
        s_Module.d3d->Release();
    s_Module.d3d = nullptr;
    if (s_Module.library != nullptr)
        FreePlatformLibrary(s_Module.library);
    s_Module.library = nullptr;
    s_Module.combos = {};
}
} // namespace

bool InitD3D9(D3DDEVTYPE type)
{
    s_Module.deviceType = type;
    s_Module.library = LoadPlatformLibrary("d3d9.dll");
    if (s_Module.library == nullptr)
    {
        PrintfConsole("d3d: no D3D9 installed\n");
        return false;
    }
    // Looked up by name at run time, so a missing export ends in a message and a false return
    // rather than a process that can't start.
    auto create =
        reinterpret_cast<PFN_DIRECT3D_CREATE9_ENTRY>(GetPlatformProcAddress(s_Module.library, "Direct3DCreate9"));
    if (create == nullptr)
    {
        PrintfConsole("d3d: Direct3DCreate9 not found\n");
        ReleaseModule();
        return false;
    }
    // Gives null when the installed runtime doesn't support the SDK version passed in.
    s_Module.d3d = create(D3D_SDK_VERSION);
    if (s_Module.d3d == nullptr)
    {
        PrintfConsole("d3d: no 9.0c available\n");
        ReleaseModule();
        return false;
    }
    const int32_t asked = GetGfxDeviceSelection().adapterIndex;
    // The sign is tested before the cast to unsigned. With two adapters, 1 is kept, while 2 and -1
    // both become 0.
    s_Module.adapterIndex =
        asked >= 0 && static_cast<UINT>(asked) < s_Module.d3d->GetAdapterCount() ? static_cast<UINT>(asked) : 0;
    D3DDISPLAYMODE mode = {};
    const HRESULT result = s_Module.d3d->GetAdapterDisplayMode(s_Module.adapterIndex, &mode);
    if (FAILED(result))
    {
        PrintfConsole("d3d: failed to get adapter mode (adapter %d error 0x%08x)\n",
                      static_cast<int>(s_Module.adapterIndex), static_cast<unsigned>(result));
        ReleaseModule();
        return false;
    }
    // The desktop format serves as both display and back-buffer format here: the plainest windowed
    // case, asked before the full enumeration.
    if (FAILED(s_Module.d3d->CheckDeviceType(s_Module.adapterIndex, type, mode.Format, mode.Format, TRUE)))
    {
        PrintfConsole("d3d: no support for this device type (accelerated/ref)\n");
        ReleaseModule();
        return false;
    }
    if (!EnumerateDeviceCombos(*s_Module.d3d, s_Module.adapterIndex, type, s_Module.combos))
    {
        PrintfConsole("d3d: no video modes available\n");
        return false;
    }
    return true;
}

void ShutdownD3D9()
{
    ReleaseModule();
    // ReleaseModule leaves the index alone, so it is put back here; the device type keeps its last
    // value until the next InitD3D9.
    s_Module.adapterIndex = 0;
}

IDirect3D9* GetD3D9()
{
    return s_Module.d3d;
}

UINT GetD3D9AdapterIndex()
{
    return s_Module.adapterIndex;
}

D3DDEVTYPE GetD3D9DeviceType()
{
    return s_Module.deviceType;
}

const D3D9DeviceCombos& GetD3D9DeviceCombos()
{
    return s_Module.combos;
}

void ReadD3D9AdapterIdentity(GraphicsCaps& caps)
{
    D3DADAPTER_IDENTIFIER9 identifier = {};
    s_Module.d3d->GetAdapterIdentifier(s_Module.adapterIndex, 0, &identifier);
    // The last byte of each fixed array is forced to zero, so that reading them as C strings can't
    // run past the end.
    identifier.Driver[sizeof(identifier.Driver) - 1] = 0;
    identifier.Description[sizeof(identifier.Description) - 1] = 0;
    identifier.DeviceName[sizeof(identifier.DeviceName) - 1] = 0;
    const bool reference = s_Module.deviceType == D3DDEVTYPE_REF;
    caps.rendererString =
        reference ? FormatString("REF on %s", identifier.Description) : String(identifier.Description);
    // A reference device reports vendor 0, and the vendor name below is derived from this value,
    // so it must be set first. The device id stays the adapter's own.
    caps.vendorID = reference ? 0 : static_cast<int32_t>(identifier.VendorId);
    caps.rendererID = static_cast<int32_t>(identifier.DeviceId);
    caps.vendorString = D3D9VendorName(static_cast<uint32_t>(caps.vendorID));
    caps.driverLibraryString =
        FormatD3D9DriverString(identifier.Driver, static_cast<uint64_t>(identifier.DriverVersion));
    caps.driverVersionString = caps.driverLibraryString;
    caps.fixedVersionString = FormatString("Direct3D 9.0c [%s]", caps.driverLibraryString.CStr());
    PrintfConsole("Direct3D:\n");
    PrintfConsole("    Version:  %s\n", caps.fixedVersionString.CStr());
    PrintfConsole("    Renderer: %s\n", caps.rendererString.CStr());
    PrintfConsole("    Vendor:   %s\n", caps.vendorString.CStr());
}
