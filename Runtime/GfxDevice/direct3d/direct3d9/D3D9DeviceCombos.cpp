/*
 * Finds which display, back-buffer and depth formats an adapter takes together, then picks from
 * them the formats and presentation interval of a swap chain. EnumerateDeviceCombos collects
 * display formats from the adapter's modes, crosses them with the back-buffer formats and both
 * window modes, and keeps a combination when the device accepts it with at least one depth format.
 * ChoosePresentParameters later scores that stored list and asks the adapter nothing more, so the
 * enumeration has to run first.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9DeviceCombos.h"

#include <algorithm>

namespace
{
// Tried in this order, so the first entry with a usable mode becomes preferredDisplayFormat.
constexpr D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                            D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
// Order of preference: the accepted formats are stored in this order and ChoosePresentParameters
// takes the first, so D24S8 wins wherever the adapter allows it.
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4,
                                       D3DFMT_D16,   D3DFMT_D15S1, D3DFMT_D32};
constexpr D3DFORMAT kAlphaFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5,    D3DFMT_A4R4G4B4,
                                       D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_A2R10G10B10};
constexpr UINT kMinimumModeWidth = 512;
constexpr UINT kMinimumModeHeight = 384;

// Pairs a display format with the back-buffer format of the same layout that has alpha. A format
// outside the three cases pairs with itself, A2R10G10B10 for example.
D3DFORMAT AlphaFormOf(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_X8R8G8B8:
        return D3DFMT_A8R8G8B8;
    case D3DFMT_X4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case D3DFMT_X1R5G5B5:
        return D3DFMT_A1R5G5B5;
    default:
        return format;
    }
}

bool HasAlpha(D3DFORMAT format)
{
    return std::find(std::begin(kAlphaFormats), std::end(kAlphaFormats), format) != std::end(kAlphaFormats);
}

// One point each for the wanted display format, for the back buffer that pairs with the adapter
// format, and for having alpha. On an X8R8G8B8 desktop an A8R8G8B8 back buffer gets 3, A2R10G10B10
// gets 2 and X8R8G8B8 gets 1.
int Score(const D3D9DeviceCombo& combo, D3DFORMAT displayFormat)
{
    return (combo.adapterFormat == displayFormat ? 1 : 0) +
           (combo.backBufferFormat == AlphaFormOf(combo.adapterFormat) ? 1 : 0) +
           (HasAlpha(combo.backBufferFormat) ? 1 : 0);
}

// Falls through from the strongest request to weaker ones: vsync 2 without INTERVAL_TWO on offer
// tries INTERVAL_ONE. INTERVAL_DEFAULT is zero, so it has no bit to test and serves as the answer
// when nothing matches, also for a negative vsync.
UINT ChooseInterval(uint32_t offered, int vsync)
{
    if (vsync >= 2 && (offered & D3DPRESENT_INTERVAL_TWO) != 0)
        return D3DPRESENT_INTERVAL_TWO;
    if (vsync >= 1 && (offered & D3DPRESENT_INTERVAL_ONE) != 0)
        return D3DPRESENT_INTERVAL_ONE;
    if (vsync == 0 && (offered & D3DPRESENT_INTERVAL_IMMEDIATE) != 0)
        return D3DPRESENT_INTERVAL_IMMEDIATE;
    return D3DPRESENT_INTERVAL_DEFAULT;
}
} // namespace

bool EnumerateDeviceCombos(IDirect3D9& d3d, UINT adapter, D3DDEVTYPE type, D3D9DeviceCombos& out)
{
    // Results of an earlier call are dropped first, so a false return leaves no combinations
    // behind.
    out = {};
    std::vector<D3DFORMAT> displayFormats;
    bool preferredFound = false;
    for (D3DFORMAT candidate : kDisplayFormats)
    {
        const UINT count = d3d.GetAdapterModeCount(adapter, candidate);
        for (UINT i = 0; i < count; ++i)
        {
            D3DDISPLAYMODE mode = {};
            if (FAILED(d3d.EnumAdapterModes(adapter, candidate, i, &mode)))
                continue;
            if (mode.Width < kMinimumModeWidth || mode.Height < kMinimumModeHeight || mode.Format == D3DFMT_R3G3B2 ||
                mode.Format == D3DFMT_A8R3G3B2)
                continue;
            // Many modes share one format; each is kept once, or the checks below would repeat and
            // yield duplicate combinations.
            if (std::find(displayFormats.begin(), displayFormats.end(), mode.Format) == displayFormats.end())
                displayFormats.push_back(mode.Format);
            // A flag is needed because the field's default, X8R8G8B8, is itself a possible answer
            // and can't stand for "not found".
            if (!preferredFound)
            {
                out.preferredDisplayFormat = candidate;
                preferredFound = true;
            }
        }
    }
    D3DCAPS9 caps = {};
    if (FAILED(d3d.GetDeviceCaps(adapter, type, &caps)))
        return false;
    for (D3DFORMAT displayFormat : displayFormats)
        for (D3DFORMAT backBufferFormat : kBackBufferFormats)
            for (BOOL windowed : {FALSE, TRUE})
            {
                if (FAILED(d3d.CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed)))
                    continue;
                D3D9DeviceCombo combo;
                // Two questions per depth format: whether it exists as a depth surface under this
                // display format, and whether it can be used together with this back-buffer
                // format.
                for (D3DFORMAT depth : kDepthFormats)
                    if (SUCCEEDED(d3d.CheckDeviceFormat(adapter, type, displayFormat, D3DUSAGE_DEPTHSTENCIL,
                                                        D3DRTYPE_SURFACE, depth)) &&
                        SUCCEEDED(d3d.CheckDepthStencilMatch(adapter, type, displayFormat, backBufferFormat, depth)))
                        combo.depthStencilFormats.push_back(depth);
                // Dropping combinations without depth is what lets ChoosePresentParameters call
                // front() on the list unchecked.
                if (combo.depthStencilFormats.empty())
                    continue;
                combo.adapterFormat = displayFormat;
                combo.backBufferFormat = backBufferFormat;
                combo.windowed = windowed != FALSE;
                combo.presentIntervals = caps.PresentationIntervals;
                out.combos.push_back(std::move(combo));
            }
    return !out.combos.empty();
}

void ChoosePresentParameters(const D3D9DeviceCombos& combos, D3DFORMAT displayFormat, bool windowed, int vsync,
                             D3DPRESENT_PARAMETERS& parameters)
{
    const D3D9DeviceCombo* best = nullptr;
    // Below the lowest score of 0, so a combination that earns no point can still be chosen. Ties
    // keep the earlier one.
    int bestScore = -1;
    for (const D3D9DeviceCombo& combo : combos.combos)
    {
        // A window can't change the display mode, so its combination must match displayFormat
        // exactly. Full screen may switch formats, and there a match is just worth a point.
        if (windowed ? !combo.windowed || combo.adapterFormat != displayFormat : combo.windowed)
            continue;
        const int score = Score(combo, displayFormat);
        if (score > bestScore)
        {
            best = &combo;
            bestScore = score;
        }
    }
    // Swap chains are never multisampled: antialiasing renders off-screen.
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    if (best == nullptr)
    {
        parameters.BackBufferFormat = displayFormat;
        parameters.AutoDepthStencilFormat = D3DFMT_D16;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        return;
    }
    parameters.BackBufferFormat = best->backBufferFormat;
    parameters.AutoDepthStencilFormat = best->depthStencilFormats.front();
    // Direct3D 9 takes INTERVAL_TWO in full screen only, so a windowed request for 2 or more
    // becomes 1.
    if (windowed && vsync > 1)
        vsync = 1;
    parameters.PresentationInterval = ChooseInterval(best->presentIntervals, vsync);
}
