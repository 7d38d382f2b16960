/*
 * Keeps one current cursor for the game area and hands its system cursor handle to the window
 * layer. SetCursor chooses a record from a cache keyed by texture, or builds one through
 * CreateCursorRecord and CreateIconFromPixels, and ApplyCursor then publishes its handle in
 * s_Applied. The manager's default and cache own their handles, while currentCursor and s_Applied
 * only borrow them. DestroyCursorHandle therefore puts the arrow back when it frees the applied
 * cursor, and callers that free a handle also replace the current record.
 */
#include "Runtime/Shell/Window/Cursors.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

SORVI_DEFINE_SEAM(CursorServicesSeam, CursorServicesInterface, NullCursorServicesInterface, Shell, kRequired)

namespace
{
// It has no pixel or mask data, and its address alone marks it as the arrow, which
// DestroyCursorHandle must never free.
SystemCursor s_Arrow = {kSystemCursorSize, kSystemCursorSize, 0, 0, nullptr, nullptr, 0};
CursorHandle s_Applied = &s_Arrow;
int s_LiveCursors = 0;

struct CursorManager
{
    CursorRecord defaultCursor = {};
    // Starts false with a null default handle, which DestroyCursorHandle ignores, so the first
    // SetDefaultCursor needs no special case.
    bool defaultIsSystemArrow = false;
    CursorRecord currentCursor = {};
    std::map<int32_t, CursorRecord> cache;
};
CursorManager* s_Manager = nullptr;

bool IsPointerInsideGameArea()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr && screen->IsCursorInsideWindow();
}

CursorManager& GetCursorManager()
{
    if (!s_Manager)
        s_Manager = new CursorManager();
    return *s_Manager;
}

bool SameHotspot(float a, float b)
{
    // The tolerance is absolute. From 16 upwards neighbouring floats lie further apart than this,
    // so the match there is exact.
    return std::fabs(a - b) <= 0.000001f;
}
} // namespace

CursorHandle GetSystemArrowCursor()
{
    return &s_Arrow;
}

CursorHandle CreateIconFromPixels(const uint8_t* rgbaPixels, int width, int height, float hotspotX, float hotspotY)
{
    if (!rgbaPixels || width <= 0 || height <= 0)
        return nullptr;
    const size_t pixelBytes = size_t(width) * size_t(height) * 4;
    // Rows are rounded up to whole 16-bit words: a width of 32 gives 47 / 16 * 2 = 4 bytes, and 33
    // gives 48 / 16 * 2 = 6.
    const size_t maskRow = (size_t(width) + 15) / 16 * 2;
    const size_t maskBytes = maskRow * size_t(width);
    // One block holds the struct, then the pixels, then the mask, so a single LabelFree releases
    // all three.
    void* memory = LabelAlloc(sizeof(SystemCursor) + pixelBytes + maskBytes, 16, kMemUtility, 1, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    SystemCursor* cursor = new (memory) SystemCursor();
    cursor->width = width;
    cursor->height = height;
    cursor->hotspotX = int(hotspotX);
    cursor->hotspotY = int(hotspotY);
    cursor->pixels = static_cast<uint8_t*>(memory) + sizeof(SystemCursor);
    cursor->mask = cursor->pixels + pixelBytes;
    cursor->maskBytes = maskBytes;
    memset(cursor->mask, 0, maskBytes);
    // The rows keep their order (the first becomes the bottom row of the
    // bottom-up image); RGBA becomes BGRA.
    for (size_t i = 0; i < pixelBytes; i += 4)
    {
        // Red 10, green 20, blue 30, alpha 255 is stored as 30, 20, 10, 255.
        cursor->pixels[i + 0] = rgbaPixels[i + 2];
        cursor->pixels[i + 1] = rgbaPixels[i + 1];
        cursor->pixels[i + 2] = rgbaPixels[i + 0];
        cursor->pixels[i + 3] = rgbaPixels[i + 3];
    }
    ++s_LiveCursors;
    return cursor;
}

void DestroyCursorHandle(CursorHandle cursor)
{
    // Records of software cursors and failed images carry a null handle, so callers may pass it
    // without a test.
    if (!cursor || cursor == &s_Arrow)
        return;
    if (s_Applied == cursor)
        s_Applied = &s_Arrow;
    // The struct was built by placement new, so its destructor is called by hand and the block
    // goes back under the label it was allocated with.
    cursor->~SystemCursor();
    LabelFree(cursor, kMemUtility);
    --s_LiveCursors;
}

int GetLiveCursorHandleCount()
{
    return s_LiveCursors;
}

CursorHandle GetAppliedSystemCursor()
{
    return s_Applied;
}

CursorRecord CreateCursorRecord(Texture* texture, float hotspotX, float hotspotY, int mode)
{
    CursorRecord record = {nullptr, 0, hotspotX, hotspotY};
    if (!texture)
        return record;
    // A software cursor keeps its hotspot in texture pixels and has no handle. Any other mode
    // value takes the hardware path.
    if (mode == kCursorModeSoftware)
    {
        record.texture = CursorServicesSeam()->GetInstanceID(*texture);
        return record;
    }
    const int width = kSystemCursorSize;
    const int height = kSystemCursorSize;
    int textureWidth = 0, textureHeight = 0;
    CursorServicesSeam()->GetTextureSize(*texture, textureWidth, textureHeight);
    // The hotspot shrinks or grows with the image: (16, 8) on a 64 x 64 texture becomes (8, 4). A
    // zero size, as the null services report, skips the division.
    if (textureWidth > 0 && textureHeight > 0)
    {
        record.hotspotX = hotspotX * float(width) / float(textureWidth);
        record.hotspotY = hotspotY * float(height) / float(textureHeight);
    }
    uint8_t* image =
        static_cast<uint8_t*>(LabelAlloc(size_t(width) * size_t(height) * 4, 16, kMemTempAlloc, 1, __FILE__, __LINE__));
    if (!image)
        return record;
    memset(image, 0, size_t(width) * size_t(height) * 4);
    // CreateIconFromPixels copies the pixels, so the temporary image can be freed right after. A
    // failed read leaves the handle null.
    if (CursorServicesSeam()->ReadCursorImage(*texture, width, height, image))
        record.handle = CreateIconFromPixels(image, width, height, record.hotspotX, record.hotspotY);
    LabelFree(image, kMemTempAlloc);
    return record;
}

void SetDefaultCursor(Texture* texture, float hotspotX, float hotspotY)
{
    CursorManager& manager = GetCursorManager();
    if (!manager.defaultIsSystemArrow)
        DestroyCursorHandle(manager.defaultCursor.handle);
    if (!texture)
    {
        manager.defaultCursor = {GetSystemArrowCursor(), 0, hotspotX, hotspotY};
        manager.defaultIsSystemArrow = true;
    }
    else
    {
        manager.defaultCursor = CreateCursorRecord(texture, hotspotX, hotspotY, kCursorModeHardware);
        manager.defaultIsSystemArrow = false;
    }
    // The current record may still hold the default handle freed above, so it must be replaced
    // too. Nothing is applied until the next ApplyCursor.
    manager.currentCursor = manager.defaultCursor;
}

void ApplyCursor()
{
    if (!IsPointerInsideGameArea())
        return;
    // A null handle is stored as it is, which hides the system cursor while a software cursor is
    // current.
    s_Applied = GetCursorManager().currentCursor.handle;
}

bool OnCursorMessage(uint32_t message)
{
    if (!IsPointerInsideGameArea())
        return false;
    if (message != kMessageSetCursor && message != kMessageMouseMove)
        return false;
    // Both messages apply the cursor, but only the set-cursor message is reported as handled.
    ApplyCursor();
    return message == kMessageSetCursor;
}

void SetCursor(Texture* texture, float hotspotX, float hotspotY, int mode)
{
    CursorManager& manager = GetCursorManager();
    if (!texture)
    {
        manager.currentCursor = manager.defaultCursor;
        ApplyCursor();
        return;
    }
    const int32_t textureID = CursorServicesSeam()->GetTextureID(*texture);
    auto found = manager.cache.find(textureID);
    if (found != manager.cache.end())
    {
        const CursorRecord& entry = found->second;
        bool reuse = SameHotspot(entry.hotspotX, hotspotX) && SameHotspot(entry.hotspotY, hotspotY);
        // A hardware entry whose image failed has a null handle, so the next request builds it
        // again.
        if (mode == kCursorModeHardware)
            reuse = reuse && entry.handle;
        else if (mode == kCursorModeSoftware)
            reuse = reuse && CursorServicesSeam()->ResolveTexture(entry.texture) != nullptr;
        if (reuse)
        {
            manager.currentCursor = entry;
            ApplyCursor();
            return;
        }
        // The entry refers into the map node, so its handle must be freed before the erase.
        DestroyCursorHandle(entry.handle);
        manager.cache.erase(found);
    }
    // Evicts the lowest texture id, not the oldest entry: 500 entries drop to 499 before the new
    // one is added.
    while (manager.cache.size() >= kMaxCachedCursors)
    {
        DestroyCursorHandle(manager.cache.begin()->second.handle);
        manager.cache.erase(manager.cache.begin());
    }
    const CursorRecord record = CreateCursorRecord(texture, hotspotX, hotspotY, mode);
    manager.cache[textureID] = record;
    manager.currentCursor = record;
    ApplyCursor();
}

Texture* GetCurrentCursorTexture()
{
    if (!s_Manager || s_Manager->currentCursor.texture == 0)
        return nullptr;
    return CursorServicesSeam()->ResolveTexture(s_Manager->currentCursor.texture);
}

void GetCurrentCursorHotspot(float& x, float& y)
{
    const CursorRecord& current = GetCursorManager().currentCursor;
    x = current.hotspotX;
    y = current.hotspotY;
}

size_t GetCachedCursorCount()
{
    return s_Manager ? s_Manager->cache.size() : 0;
}

void DestroyCursorManager()
{
    if (!s_Manager)
        return;
    // The current cursor is not freed here, because its handle belongs to the default or to the
    // cache and would be freed twice.
    if (!s_Manager->defaultIsSystemArrow)
        DestroyCursorHandle(s_Manager->defaultCursor.handle);
    for (auto& entry : s_Manager->cache)
        DestroyCursorHandle(entry.second.handle);
    delete s_Manager;
    s_Manager = nullptr;
    // The game's cursors are gone; the desktop's arrow is back.
    s_Applied = &s_Arrow;
}

void ApplyDefaultCursor()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    // A cursor that is unset or missing selects the arrow.
    const int32_t id = settings->defaultCursor.GetInstanceID();
    Texture* texture = id != 0 ? SettingsTextureResolverSeam()->ResolveSettingsTexture(id) : nullptr;
    SetDefaultCursor(texture, settings->cursorHotspot.x, settings->cursorHotspot.y);
}
