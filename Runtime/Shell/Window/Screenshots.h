#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// Screenshots asked for by scripts: stored, captured once per frame after
// the displays are rendered (super-sampled when the factor is 2 or more)
// and written as PNG on a store thread.

// An RGBA (4 bytes per pixel) or RGB (3) image, rows from the bottom as the
// device reads them.
struct ScreenshotImage
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 4;
    std::vector<uint8_t> pixels;
};

// One camera as the super-sampling sees it.
struct ScreenshotCamera
{
    int32_t instanceId;
    float viewport[4];
};

// What the capture asks of the graphics device, the cameras and the
// textures; the rendering area installs its own.
class ScreenshotInterface
{
public:
    virtual ~ScreenshotInterface() = default;
    virtual String ResolvePath(const String& path) = 0;
    // Reads the back buffer (0, 0, width, height) as RGBA.
    virtual bool ReadBackBuffer(int32_t width, int32_t height, uint8_t* rgba) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetSRGBWrite(bool on) = 0;
    virtual void ListCameras(std::vector<ScreenshotCamera>& out) = 0;
    // Offsets a camera's projection by tile (row, column) of n in clip space;
    // false when it no longer resolves.
    virtual bool OffsetCameraProjection(int32_t instanceId, int n, int row, int column) = 0;
    virtual void RestoreCamera(const ScreenshotCamera& camera) = 0;
    // Sets anisotropy limits to 16 and adds the bias to 2D textures with
    // mips; Restore puts every saved value back.
    virtual void BiasTextures(float bias) = 0;
    virtual void RestoreTextures() = 0;
    // The UI hooks, all cameras, the GUI repaint and the overlay of display 0.
    virtual void RenderFrame() = 0;
};
class NullScreenshotInterface final : public ScreenshotInterface
{
public:
    bool ReadBackBuffer(int32_t, int32_t, uint8_t*) override { return false; }
    String ResolvePath(const String& path) override { return path; }
    bool GetSRGBWrite() override { return false; }
    void SetSRGBWrite(bool on) override { (void)on; }
    void ListCameras(std::vector<ScreenshotCamera>& out) override { out.clear(); }
    bool OffsetCameraProjection(int32_t instanceId, int n, int row, int column) override
    {
        (void)instanceId, (void)n, (void)row, (void)column;
        return false;
    }
    void RestoreCamera(const ScreenshotCamera& camera) override { (void)camera; }
    void BiasTextures(float bias) override { (void)bias; }
    void RestoreTextures() override {}
    void RenderFrame() override {}
};

Seam<ScreenshotInterface>& ScreenshotSeam();

// The clip-space offset of a camera w x h pixels for column j (x) or row i
// (y) of n: (((k + 0.5) / n) - 0.5) / (0.5 * size), so that tile k samples
// the centres of its sub-pixels (a quarter pixel either way for n = 2) and
// the interleaved tiles form exactly the n times finer grid.
float ScreenshotPixelOffset(int k, int n, float size);
// The mip bias a super-size factor adds: -log2(n) - 1.
float ScreenshotMipBias(int n);

void QueueScreenshot(const String& path, int superSize);
bool HasPendingScreenshot();
const String& GetPendingScreenshotPath();
int GetPendingScreenshotSuperSize();
void ProcessPendingScreenshot();
// Null when the read-back fails. Sizes from the screen manager.
ScreenshotImage* CaptureScreenshotImage(int superSize);
void WaitForScreenshotWriter();
// RGB PNG of the image (alpha dropped) written to the path.
bool SaveScreenshotAsPNG(ScreenshotImage& image, const char* path);
