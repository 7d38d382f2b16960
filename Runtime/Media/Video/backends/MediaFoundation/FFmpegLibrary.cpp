/*
 * Opens the FFmpeg libraries at run time and fills one table of function pointers from them. The
 * first call to GetFFmpegLibrary does the work, and later calls return the same outcome. It is all
 * or nothing: one library or entry point that cannot be found gives callers null, which they must
 * check for.
 */
#include "Runtime/Media/Video/backends/MediaFoundation/FFmpegLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// The sonames of the versions the layer was built against.
struct LibraryName
{
    const char* key;
    const char* soname;
};
// handles in Load uses the same index as this table, and both loops count to 5, so a new library
// means changing those sizes too.
constexpr LibraryName kLibraries[] = {
    {"avutil", SORVI_LIBAVUTIL_SONAME},     {"avcodec", SORVI_LIBAVCODEC_SONAME},
    {"avformat", SORVI_LIBAVFORMAT_SONAME}, {"swresample", SORVI_LIBSWRESAMPLE_SONAME},
    {"swscale", SORVI_LIBSWSCALE_SONAME},
};

void* OpenedLibrary(void* const (&handles)[5], const char* key)
{
    for (size_t i = 0; i < 5; ++i)
        if (std::string(kLibraries[i].key) == key)
            return handles[i];
    return nullptr;
}

// Opens every library and finds every entry point; the handles stay open for
// the process (the layer's objects may live until exit).
bool Load(FFmpegLibrary& library, std::string& failure)
{
    void* handles[5] = {};
    for (size_t i = 0; i < 5; ++i)
    {
        // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps
        // the libraries' symbols out of the global lookup.
        handles[i] = dlopen(kLibraries[i].soname, RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
        {
            // Read once into a variable, because dlerror clears its message when it is read.
            const char* why = dlerror();
            failure =
                std::string("cannot open ") + kLibraries[i].soname + (why != nullptr ? std::string(": ") + why : "");
            return false;
        }
    }
// Expanded for each entry of the included list. decltype takes the pointer type from the declared
// function, so the two cannot drift apart. The first missing name ends Load with the table partly
// filled.
#define SORVI_FFMPEG_ENTRY(key, name)                                                                                  \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(OpenedLibrary(handles, #key), #name));                    \
    if (library.name == nullptr)                                                                                       \
    {                                                                                                                  \
        failure = std::string(#name) + " is missing";                                                                  \
        return false;                                                                                                  \
    }
#include "Runtime/Media/Video/backends/MediaFoundation/FFmpegEntryPoints.def"
#undef SORVI_FFMPEG_ENTRY
    return true;
}
} // namespace

const FFmpegLibrary* GetFFmpegLibrary()
{
    static FFmpegLibrary library;
    static bool loaded = false;
    static std::once_flag once;
    // The outcome is kept for the process: a failure is logged once and not tried again.
    std::call_once(once,
                   []
                   {
                       std::string failure;
                       loaded = Load(library, failure);
                       if (!loaded)
                           ErrorString(("Media: the FFmpeg libraries could not be loaded (" + failure + ").").c_str());
                   });
    // Tests the flag because a failed load can leave some pointers set.
    return loaded ? &library : nullptr;
}
