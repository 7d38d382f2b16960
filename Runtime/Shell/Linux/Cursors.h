#pragma once

#include <cstddef>
#include <cstdint>

class Texture;

// A system cursor image: what the window layer turns into the desktop's
// cursor. Pixels are 32-bit BGRA in bottom-up row order; the mask is a
// monochrome bitmap of width x width pixels (rows padded to 16 bits).
struct SystemCursor
{
    int width;
    int height;
    int hotspotX;
    int hotspotY;
    uint8_t* pixels;
    uint8_t* mask;
    size_t maskBytes;
};
using CursorHandle = SystemCursor*;

// The size of system cursors, in pixels.
constexpr int kSystemCursorSize = 32;

// The desktop's arrow: shared, never destroyed.
CursorHandle GetSystemArrowCursor();
// A cursor from RGBA pixels (rows in the given order; the first becomes the
// bottom row), red and blue swapped into BGRA; the hotspot is truncated
// toward zero. Null when memory cannot be had.
CursorHandle CreateIconFromPixels(const uint8_t* rgbaPixels, int width, int height, float hotspotX, float hotspotY);
// Frees a cursor made by CreateIconFromPixels (the arrow is kept). A cursor
// that is the applied one is replaced by the arrow first.
void DestroyCursorHandle(CursorHandle cursor);
// Cursors made and not destroyed yet.
int GetLiveCursorHandleCount();

// The system cursor the cursor manager last applied over the game area:
// null while it is hidden there. The arrow until something is applied.
CursorHandle GetAppliedSystemCursor();

// One cursor: a system cursor for a hardware cursor, or the texture (by
// instance id) of a software cursor that the GUI layer draws.
struct CursorRecord
{
    CursorHandle handle;
    int32_t texture;
    float hotspotX;
    float hotspotY;
};

// What the cursor manager needs of textures and of the screen manager,
// filled by them at start-up. Unset entries: no texture has pixels or an id,
// and the pointer is never inside the game area.
struct CursorServices
{
    // The graphics texture identifier, the key of the cursor cache.
    int32_t (*getTextureID)(Texture* texture) = nullptr;
    int32_t (*getInstanceID)(Texture* texture) = nullptr;
    // The live texture of an instance id, or null.
    Texture* (*resolveTexture)(int32_t instanceID) = nullptr;
    void (*getTextureSize)(Texture* texture, int& width, int& height) = nullptr;
    // Mip 0 of image 0 blitted into a width x height RGBA32 image.
    bool (*readCursorImage)(Texture* texture, int width, int height, uint8_t* rgba) = nullptr;
    bool (*isCursorInsideWindow)() = nullptr;
};
void SetCursorServices(const CursorServices& services);

enum CursorMode
{
    kCursorModeHardware = 0,
    kCursorModeSoftware = 1,
};

// Message ids the main window procedure passes on.
constexpr uint32_t kMessageSetCursor = 0x20;
constexpr uint32_t kMessageMouseMove = 0x200;
// Cursors cached per texture, at most.
constexpr size_t kMaxCachedCursors = 500;

// The process's cursor manager; each operation makes it on first use.
void SetCursor(Texture* texture, float hotspotX, float hotspotY, int mode);
void SetDefaultCursor(Texture* texture, float hotspotX, float hotspotY);
void ApplyCursor();
bool OnCursorMessage(uint32_t message);
Texture* GetCurrentCursorTexture();
void GetCurrentCursorHotspot(float& x, float& y);
// Destroys every cursor the manager made; the arrow is the applied cursor again.
void DestroyCursorManager();
CursorRecord CreateCursorRecord(Texture* texture, float hotspotX, float hotspotY, int mode);
// Cursors in the cache (for the window layer's statistics and tests).
size_t GetCachedCursorCount();
