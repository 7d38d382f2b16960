#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

class Object;

// How a coroutine waits for a legacy download it yielded: the area that owns
// downloads resumes it once the download is done. Installed by that area's
// registration.
class DownloadWaitInterface
{
public:
    using ResumeFunction = void (*)(Object* object, void* coroutine);
    using ReleaseFunction = void (*)(void* coroutine);

    // download is the native record behind the managed download object.
    // Calls resume (object, coroutine) once it is done, while object lives,
    // and release (coroutine) when the wait ends either way. False, with
    // nothing held, when there is no record to wait for.
    virtual bool WaitForDownload(void* download, Object* object, void* coroutine, ResumeFunction resume,
                                 ReleaseFunction release) = 0;

protected:
    ~DownloadWaitInterface() = default;
};

class NullDownloadWaitInterface final : public DownloadWaitInterface
{
public:
    bool WaitForDownload(void*, Object*, void*, ResumeFunction, ReleaseFunction) override { return false; }
};

Seam<DownloadWaitInterface>& DownloadWaitSeam();
