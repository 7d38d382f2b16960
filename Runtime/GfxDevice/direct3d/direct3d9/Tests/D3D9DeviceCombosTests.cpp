/*
 * Checks the Direct3D 9 error texts, sample types and format sizes, then how device combos are
 * enumerated from an adapter and how present parameters are chosen from them. The combo tests run
 * against a scripted IDirect3D9, so the answers do not depend on the machine's adapter: a test
 * edits the script's public fields, enumerates, and compares the result with literal values.
 * Choose joins the two steps, enumeration first, and starts from marker values that show which
 * members the choice writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9DeviceCombos.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Utilities.h"

namespace
{
// An IDirect3D9 of scripted modes, intervals and accepted formats.
class ScriptedDirect3D9 final : public IDirect3D9
{
public:
    // The first entry doubles as the desktop mode, since GetAdapterDisplayMode returns
    // modes.front(); a test that replaces the list must leave at least one entry in it.
    std::vector<D3DDISPLAYMODE> modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}};
    UINT intervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO;
    std::vector<D3DFORMAT> backBuffers = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                          D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
    std::vector<D3DFORMAT> depths = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D32};
    // Refuses windowed device types only; full-screen checks still go by backBuffers, so the
    // adapter keeps its full-screen combos.
    bool fullScreenOnly = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant and Release deletes nothing, because the tests keep these objects on
    // the stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return E_NOTIMPL; }
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT, D3DFORMAT format) override
    {
        // Counts the modes of the asked format alone, so the result is also the number of indices
        // EnumAdapterModes accepts for that format.
        return static_cast<UINT>(std::count_if(modes.begin(), modes.end(),
                                               [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
    }
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out) override
    {
        // The index counts among modes of the asked format, as && runs the decrement only after a
        // format match. With 640 x 360 in R5G6B5 followed by 800 x 600 in X8R8G8B8, index 0 of
        // X8R8G8B8 passes the first mode untouched and returns 800 x 600. An index beyond the last
        // match ends in D3DERR_INVALIDCALL.
        for (const D3DDISPLAYMODE& mode : modes)
            if (mode.Format == format && index-- == 0)
            {
                *out = mode;
                return S_OK;
            }
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override
    {
        *mode = modes.front();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBuffer, BOOL windowed) override
    {
        if (fullScreenOnly && windowed)
            return D3DERR_NOTAVAILABLE;
        return Has(backBuffers, backBuffer) ? S_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                                                D3DFORMAT format) override
    {
        // Usage and resource type are ignored: any format asked about here is looked up in the
        // depth list.
        return Has(depths, format) ? S_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE,
                                                         DWORD*) override
    {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override
    {
        // Every depth format matches every target, so on the script's side only the depths list
        // narrows what a combo can offer.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9* caps) override
    {
        *caps = {};
        // The rest of the caps stay zero, so code that comes to depend on another cap needs it set
        // here too.
        caps->PresentationIntervals = intervals;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT, D3DDEVTYPE, void*, DWORD, D3DPRESENT_PARAMETERS*,
                                           IDirect3DDevice9**) override
    {
        return E_NOTIMPL;
    }

private:
    static bool Has(const std::vector<D3DFORMAT>& list, D3DFORMAT format)
    {
        return std::find(list.begin(), list.end(), format) != list.end();
    }
};

// Enumerates adapter 0 into a fresh list and chooses from it. The enumeration's result is not
// looked at, so a script without a fitting combo still reaches ChoosePresentParameters and its
// fallback.
D3DPRESENT_PARAMETERS Choose(ScriptedDirect3D9& d3d, D3DFORMAT display, bool windowed, int vsync)
{
    D3D9DeviceCombos combos;
    EnumerateDeviceCombos(d3d, 0, D3DDEVTYPE_HAL, combos);
    D3DPRESENT_PARAMETERS parameters = {};
    // Markers: the width of 77 must come through unchanged, while the sample type and quality must
    // be overwritten with none and 0.
    parameters.BackBufferWidth = 77;
    parameters.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    parameters.MultiSampleQuality = 3;
    ChoosePresentParameters(combos, display, windowed, vsync, parameters);
    return parameters;
}
} // namespace

TEST(D3D9Utilities, ErrorTextsSampleTypesAndFormatBits)
{
    EXPECT_STREQ(D3D9ErrorText(static_cast<HRESULT>(0x88760868u)), "device lost");
    EXPECT_STREQ(D3D9ErrorText(static_cast<HRESULT>(0x8876017Cu)), "out of VRAM");
    // The top bit of 0x0876086F is clear, so as an HRESULT it counts as success, and it must still
    // get a text of its own rather than "S_OK".
    EXPECT_STREQ(D3D9ErrorText(static_cast<HRESULT>(0x0876086Fu)), "no mipmap autogen");
    EXPECT_STREQ(D3D9ErrorText(S_OK), "S_OK");
    EXPECT_STREQ(D3D9ErrorText(static_cast<HRESULT>(0x12345678u)), "unknown error, code 0x12345678");

    // Must exist before the first conversion, as the messages of both loops are counted from this
    // one capture.
    LogCapture log;
    const struct
    {
        int count;
        D3DMULTISAMPLE_TYPE type;
    } samples[] = {{0, D3DMULTISAMPLE_NONE},        {1, D3DMULTISAMPLE_NONE},  {2, D3DMULTISAMPLE_2_SAMPLES},
                   {16, D3DMULTISAMPLE_16_SAMPLES}, {17, D3DMULTISAMPLE_NONE}, {-1, D3DMULTISAMPLE_NONE}};
    for (const auto& row : samples)
        EXPECT_EQ(SampleCountToD3D9(row.count), row.type) << row.count;
    // Four rows expect no multisampling but only two messages: 0 and 1 are ordinary requests,
    // while 17 and -1 lie outside the range.
    EXPECT_EQ(log.Count("Unknown sample count"), 2u);

    const struct
    {
        D3DFORMAT format;
        // Bits per texel, averaged for block formats: a DXT1 block of 8 bytes covers 4 x 4 texels,
        // so 64 / 16 = 4. R8G8B8 is expected at 32, not at the 24 its channels add up to.
        int bits;
    } formats[] = {{D3DFMT_UNKNOWN, 0},
                   {static_cast<D3DFORMAT>(MakeD3D9FourCC('N', 'U', 'L', 'L')), 0},
                   {D3DFMT_DXT1, 4},
                   {D3DFMT_DXT5, 8},
                   {D3DFMT_D16, 16},
                   {static_cast<D3DFORMAT>(MakeD3D9FourCC('D', 'F', '1', '6')), 16},
                   {D3DFMT_R8G8B8, 32},
                   {D3DFMT_D24S8, 32},
                   {static_cast<D3DFORMAT>(MakeD3D9FourCC('I', 'N', 'T', 'Z')), 32},
                   {D3DFMT_A16B16G16R16F, 64},
                   {D3DFMT_A32B32G32R32F, 128},
                   {D3DFMT_D32, 32}};
    for (const auto& row : formats)
        EXPECT_EQ(D3D9FormatBits(row.format), row.bits) << row.format;
    // The 47 is hexadecimal: D3DFMT_D32 is 71, or 0x47. That row must return 32 bits and log the
    // message as well.
    EXPECT_EQ(log.Count("Unknown D3D format 47"), 1u);
}

TEST(D3D9DeviceCombos, AnX8DesktopWindowedGetsAlphaBackBufferAndD24S8)
{
    ScriptedDirect3D9 d3d;
    D3D9DeviceCombos combos;
    ASSERT_TRUE(EnumerateDeviceCombos(d3d, 0, D3DDEVTYPE_HAL, combos));
    EXPECT_EQ(combos.preferredDisplayFormat, D3DFMT_X8R8G8B8);
    // Six back-buffer formats, full screen then windowed, each with all six depths.
    ASSERT_EQ(combos.combos.size(), 12u);
    // Entry 1 being windowed shows that the two kinds alternate for each back-buffer format,
    // rather than six full-screen entries coming first.
    EXPECT_FALSE(combos.combos[0].windowed);
    EXPECT_TRUE(combos.combos[1].windowed);
    EXPECT_EQ(combos.combos[0].depthStencilFormats.size(), 6u);

    const D3DPRESENT_PARAMETERS chosen = Choose(d3d, D3DFMT_X8R8G8B8, true, 1);
    // The script accepts all six back-buffer and all six depth formats, so these two lines pin the
    // order of preference, not what is available.
    EXPECT_EQ(chosen.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(chosen.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(chosen.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    // Never multisampled; members it does not choose stay.
    EXPECT_EQ(chosen.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(chosen.MultiSampleQuality, 0u);
    EXPECT_EQ(chosen.BackBufferWidth, 77u);
}

TEST(D3D9DeviceCombos, PresentationIntervalsFollowVsyncAndWhatTheAdapterOffers)
{
    // Windowed, a vsync of 2 is held to ONE even where TWO is offered; full screen it takes TWO,
    // or ONE where TWO is missing. A vsync of 0 wants IMMEDIATE and 1 wants ONE, and each ends at
    // DEFAULT when the adapter lacks that interval.
    const struct
    {
        UINT offered;
        bool windowed;
        int vsync;
        UINT interval;
    } cases[] = {
        {D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO, true, 2,
         D3DPRESENT_INTERVAL_ONE},
        {D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO, false, 2,
         D3DPRESENT_INTERVAL_TWO},
        {D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE, false, 2, D3DPRESENT_INTERVAL_ONE},
        {D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE, true, 0, D3DPRESENT_INTERVAL_IMMEDIATE},
        {D3DPRESENT_INTERVAL_ONE, true, 0, D3DPRESENT_INTERVAL_DEFAULT},
        {D3DPRESENT_INTERVAL_IMMEDIATE, true, 1, D3DPRESENT_INTERVAL_DEFAULT},
    };
    for (const auto& row : cases)
    {
        ScriptedDirect3D9 d3d;
        // Has to come before Choose, which reads the script only while enumerating; the choice
        // itself sees just the combos.
        d3d.intervals = row.offered;
        EXPECT_EQ(Choose(d3d, D3DFMT_X8R8G8B8, row.windowed, row.vsync).PresentationInterval, row.interval)
            << row.offered << " windowed " << row.windowed << " vsync " << row.vsync;
    }
}

TEST(D3D9DeviceCombos, SmallModesDoNotCountAndMissingCombosFallBack)
{
    ScriptedDirect3D9 d3d;
    // A display format seen only in modes of 640 x 360 is not in the list.
    d3d.modes = {{640, 360, 60, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_X8R8G8B8}};
    D3D9DeviceCombos combos;
    ASSERT_TRUE(EnumerateDeviceCombos(d3d, 0, D3DDEVTYPE_HAL, combos));
    for (const D3D9DeviceCombo& combo : combos.combos)
        EXPECT_EQ(combo.adapterFormat, D3DFMT_X8R8G8B8);

    d3d.modes = {{640, 360, 60, D3DFMT_X8R8G8B8}};
    // The list still holds the previous results here. With no mode large enough the call must
    // fail, and the preferred format must still read X8R8G8B8 afterwards.
    EXPECT_FALSE(EnumerateDeviceCombos(d3d, 0, D3DDEVTYPE_HAL, combos));
    EXPECT_EQ(combos.preferredDisplayFormat, D3DFMT_X8R8G8B8);

    // Windowed for a display format no windowed combo has.
    ScriptedDirect3D9 fullScreen;
    fullScreen.fullScreenOnly = true;
    const D3DPRESENT_PARAMETERS fallback = Choose(fullScreen, D3DFMT_X8R8G8B8, true, 1);
    // These values do not come from a combo: the back buffer repeats the display format passed in,
    // where a windowed combo gave A8R8G8B8 above, and the interval is DEFAULT although vsync 1 is
    // asked for and ONE is offered.
    EXPECT_EQ(fallback.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(fallback.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(fallback.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    // Full screen takes its combos whatever their display format.
    EXPECT_EQ(Choose(fullScreen, D3DFMT_R5G6B5, false, 1).BackBufferFormat, D3DFMT_A8R8G8B8);
    // Without depth formats there is no combo.
    ScriptedDirect3D9 noDepth;
    // Every CheckDeviceFormat call now fails; accepted back buffers alone do not make a combo.
    noDepth.depths.clear();
    EXPECT_FALSE(EnumerateDeviceCombos(noDepth, 0, D3DDEVTYPE_HAL, combos));
}
