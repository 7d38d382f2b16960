#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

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

// What the cursor manager needs of textures, installed by the rendering area
// when it registers. Without it no texture has pixels or an id. Whether the
// pointer is inside the game area comes from the screen manager.
class CursorServicesInterface
{
public:
    // The graphics texture identifier, the key of the cursor cache.
    virtual int32_t GetTextureID(Texture& texture) = 0;
    virtual int32_t GetInstanceID(Texture& texture) = 0;
    // The live texture of an instance id, or null.
    virtual Texture* ResolveTexture(int32_t instanceID) = 0;
    virtual void GetTextureSize(Texture& texture, int& width, int& height) = 0;
    // Mip 0 of image 0 blitted into a width x height RGBA32 image.
    virtual bool ReadCursorImage(Texture& texture, int width, int height, uint8_t* rgba) = 0;

protected:
    ~CursorServicesInterface() = default;
};

class NullCursorServicesInterface final : public CursorServicesInterface
{
public:
    int32_t GetTextureID(Texture&) override { return 0; }
    int32_t GetInstanceID(Texture&) override { return 0; }
    Texture* ResolveTexture(int32_t) override { return nullptr; }
    void GetTextureSize(Texture&, int& width, int& height) override { width = height = 0; }
    bool ReadCursorImage(Texture&, int, int, uint8_t*) override { return false; }
};

Seam<CursorServicesInterface>& CursorServicesSeam();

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
// The player settings' default cursor (the arrow when none is set) with its
// hot spot; the settings' class runs it once the classes are set up.
void ApplyDefaultCursor();
void ApplyCursor();
bool OnCursorMessage(uint32_t message);
Texture* GetCurrentCursorTexture();
void GetCurrentCursorHotspot(float& x, float& y);
// Destroys every cursor the manager made; the arrow is the applied cursor again.
void DestroyCursorManager();
CursorRecord CreateCursorRecord(Texture* texture, float hotspotX, float hotspotY, int mode);
// Cursors in the cache (for the window layer's statistics and tests).
size_t GetCachedCursorCount();
