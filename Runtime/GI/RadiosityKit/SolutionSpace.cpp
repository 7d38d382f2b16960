/*
 * Copies packed 32-bit pixels row by row into a GPU texture's updater, after checks that make a
 * refusal return before any update has begun.
 */
#include "Runtime/GI/RadiosityKit/SolutionSpace.h"

#include <cstring>

namespace Enlighten
{
bool WriteThroughUpdater(IGpuTexture* texture, int32_t formatCode, const uint32_t* pixels, int32_t width,
                         int32_t height)
{
    IGpuTextureUpdater* updater = texture ? texture->GetUpdater() : nullptr;
    if (!updater || !pixels || !updater->HasFormat(formatCode))
        return false;
    auto* destination = static_cast<uint8_t*>(updater->GetTextureData(0));
    const int32_t rowBytes = updater->GetRowBytes();
    // The row pitch may exceed the pixels: width 3 with 16-byte rows copies 12 bytes and leaves 4
    // alone.
    if (!destination || rowBytes < 4 * width)
        return false;
    updater->BeginUpdate();
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(destination + size_t(rowBytes) * size_t(y), pixels + size_t(width) * size_t(y), 4 * size_t(width));
    updater->EndUpdate();
    updater->Commit();
    return true;
}
} // namespace Enlighten
