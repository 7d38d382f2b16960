/*
 * Takes one queued screenshot at a time from request to PNG file. QueueScreenshot fills a single
 * pending slot, and ProcessPendingScreenshot empties it, captures on the calling thread and hands
 * the image to a writer thread. The pending values have no lock, so queueing, processing and
 * reading them belong on one thread; the writer works only on its own job. At most one writer
 * runs, because a new one starts after the previous one is joined.
 */
#include "Runtime/Shell/Window/Screenshots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <png.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
bool s_Pending = false;
String s_PendingPath;
int s_PendingSuperSize = 0;
// A std::thread that is assigned to or destroyed while joinable ends the program, so
// WaitForScreenshotWriter has to run before either happens.
std::thread s_StoreThread;

struct StoreJob
{
    String path;
    std::unique_ptr<ScreenshotImage> image;
};

// Drops the alpha bytes in place. Walking forwards works because the write position never passes
// the read position: pixel 1 moves from bytes 4-6 to bytes 3-5. The caller's image is changed, and
// a second call does nothing.
void ToRGB(ScreenshotImage& image)
{
    if (image.bytesPerPixel == 3)
        return;
    const size_t count = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            image.pixels[i * 3 + c] = image.pixels[i * 4 + c];
    image.pixels.resize(count * 3);
    image.bytesPerPixel = 3;
}

// Runs on the writer thread and owns the job, so it frees the job whether or not the save worked.
void Store(StoreJob* job)
{
    if (!SaveScreenshotAsPNG(*job->image, job->path.CStr()))
        ErrorString(FormatString("Failed to store screen shot (%s)", job->path.CStr()));
    delete job;
}

void ScreenSize(int32_t& width, int32_t& height)
{
    WindowsScreenManager* screen = GetScreenManager();
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
}

std::unique_ptr<ScreenshotImage> NewImage(int32_t width, int32_t height)
{
    auto image = std::make_unique<ScreenshotImage>();
    image->width = width;
    image->height = height;
    // Widened to size_t before multiplying, so the byte count of a large image does not overflow
    // 32 bits.
    image->pixels.assign(size_t(width) * size_t(height) * 4, 0);
    return image;
}
} // namespace

SORVI_DEFINE_SEAM(ScreenshotSeam, ScreenshotInterface, NullScreenshotInterface, Shell, kRequired)

float ScreenshotPixelOffset(int k, int n, float size)
{
    // Clip space spans 2 units over the screen, so one pixel is 2 / size. With n = 2 and size =
    // 800, k = 0 gives -0.25 / 400 = -0.000625 and k = 1 gives the same amount positive.
    return ((float(k) + 0.5f) / float(n) - 0.5f) / (0.5f * size);
}

float ScreenshotMipBias(int n)
{
    // The divisor is minus the natural logarithm of 2, which turns log into -log2: n = 2 gives -2
    // and n = 4 gives -3. n must be above zero.
    return float(std::log(double(n)) / -0.6931472) - 1.0f;
}

// A second request before the next processing replaces the first. The path is resolved here, so
// GetPendingScreenshotPath already returns the resolved one.
void QueueScreenshot(const String& path, int superSize)
{
    s_PendingPath = ScreenshotSeam()->ResolvePath(path);
    s_Pending = true;
    s_PendingSuperSize = std::clamp(superSize, 0, 16);
}

bool HasPendingScreenshot()
{
    return s_Pending;
}

const String& GetPendingScreenshotPath()
{
    return s_PendingPath;
}

int GetPendingScreenshotSuperSize()
{
    return s_PendingSuperSize;
}

void ProcessPendingScreenshot()
{
    if (!s_Pending)
        return;
    ScreenshotImage* image = CaptureScreenshotImage(s_PendingSuperSize);
    if (image != nullptr)
    {
        // The job takes ownership of the raw image and carries its own path, since the pending
        // path is cleared below while the thread may still be writing.
        StoreJob* job = new StoreJob{s_PendingPath, std::unique_ptr<ScreenshotImage>(image)};
        WaitForScreenshotWriter();
        s_StoreThread = std::thread(Store, job);
    }
    else
        ErrorString("Failed to capture screen shot");
    // Cleared after a failed capture too, so a failure is reported once and not retried every
    // frame.
    s_Pending = false;
    s_PendingPath = String();
}

ScreenshotImage* CaptureScreenshotImage(int n)
{
    // No capture without the graphics side.
    ScreenshotInterface* const services = ScreenshotSeam().Installed();
    if (services == nullptr)
        return nullptr;
    int32_t width = 0, height = 0;
    ScreenSize(width, height);
    if (width <= 0 || height <= 0)
        return nullptr;
    // Factors 0 and 1 both mean a plain copy of the back buffer, with no extra rendering.
    if (n < 2)
    {
        auto image = NewImage(width, height);
        if (!services->ReadBackBuffer(width, height, image->pixels.data()))
            return nullptr;
        return image.release();
    }
    auto result = NewImage(width * n, height * n);
    auto tile = NewImage(width, height);
    const bool srgb = services->GetSRGBWrite();
    std::vector<ScreenshotCamera> cameras;
    services->ListCameras(cameras);
    services->BiasTextures(ScreenshotMipBias(n));
    bool ok = true;
    for (int i = 0; i < n && ok; ++i)
        for (int j = 0; j < n && ok; ++j)
        {
            // Offsets are set again for every tile, before the frame is rendered, as each (i, j)
            // needs its own sub-pixel position.
            for (const ScreenshotCamera& camera : cameras)
                services->OffsetCameraProjection(camera.instanceId, n, i, j);
            services->RenderFrame();
            ok = services->ReadBackBuffer(width, height, tile->pixels.data());
            for (int32_t y = 0; y < height && ok; ++y)
                for (int32_t x = 0; x < width; ++x)
                {
                    const size_t from = (size_t(y) * width + x) * 4;
                    // Spreads the tile over the fine grid: tile pixel (x, y) lands in column x * n
                    // + j, row y * n + i. With width 4, n = 2, i = 1, j = 0, pixel (1, 0) goes to
                    // column 2 of row 1, byte (8 + 2) * 4 = 40.
                    const size_t to = ((size_t(y) * n + i) * size_t(width) * n + size_t(x) * n + j) * 4;
                    std::copy_n(&tile->pixels[from], 4, &result->pixels[to]);
                }
        }
    // Reached after a failed read-back as well, so textures, cameras and the sRGB switch are put
    // back in either case.
    services->RestoreTextures();
    for (const ScreenshotCamera& camera : cameras)
        services->RestoreCamera(camera);
    services->SetSRGBWrite(srgb);
    return ok ? result.release() : nullptr;
}

void WaitForScreenshotWriter()
{
    if (s_StoreThread.joinable())
        s_StoreThread.join();
}

bool SaveScreenshotAsPNG(ScreenshotImage& image, const char* path)
{
    ToRGB(image);
    // Written under a temporary name in the same folder and renamed when
    // whole, so a full disk never leaves a cut file under the asked name.
    const std::string temporary = std::string(path) + ".part" + std::to_string(getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Read again after a longjmp out of libpng, so it lives in memory.
    volatile bool ok = png != nullptr && info != nullptr;
    // libpng reports an error by jumping back here with a nonzero value, which leads to the else
    // branch and so to the shared clean-up.
    if (ok && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Screenshots are written while the game waits: the fastest zlib
        // level with one cheap row filter keeps that short; the pixels are the
        // same at any level.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_write_info(png, info);
        // The device reads rows bottom first; the file holds them top first.
        for (int32_t y = image.height - 1; y >= 0; --y)
            png_write_row(png, &image.pixels[size_t(y) * size_t(image.width) * 3]);
        png_write_end(png, nullptr);
    }
    else
        ok = false;
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that it runs even when ok is already false. Its result counts because
    // buffered data may fail to reach the disk only now.
    ok = (std::fclose(file) == 0) && ok;
    if (ok && std::rename(temporary.c_str(), path) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}
