/*
 * Serves the audio kit's memory and file callbacks from the engine's own allocator and files.
 * AudioManager::InitFMOD hands these functions over, and the kit then calls them itself. An opened
 * name becomes a File object, whose pointer is the kit's handle until it is closed.
 */
#include "Runtime/Audio/AudioKitServices.h"

#include <cstring>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"

namespace
{
constexpr size_t kKitAlignment = 16;
}

MemoryLabel AudioKitMemoryLabel(unsigned memoryType)
{
    // The bits are tested in this order, so a type with several set takes the first match: stream
    // decode and sample data together go to kMemFMODStream.
    if ((memoryType & (FMOD::MEMORY_STREAM_FILE | FMOD::MEMORY_STREAM_DECODE)) != 0)
        return kMemFMODStream;
    if ((memoryType & FMOD::MEMORY_SAMPLEDATA) != 0)
        return kMemFMODSample;
    if ((memoryType & FMOD::MEMORY_DSP_OUTPUTBUFFER) != 0)
        return kMemFMODExtraDSP;
    return kMemFMOD;
}

void* AudioKitAlloc(unsigned int size, unsigned memoryType)
{
    // The option makes a failed request come back as null, which the kit can report as out of
    // memory.
    return LabelAlloc(size, kKitAlignment, AudioKitMemoryLabel(memoryType), kAllocateOptionReturnNullIfOutOfMemory,
                      __FILE__, __LINE__);
}

void* AudioKitRealloc(void* pointer, unsigned int size, unsigned memoryType)
{
    return LabelRealloc(pointer, size, kKitAlignment, AudioKitMemoryLabel(memoryType),
                        kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void AudioKitFree(void* pointer, unsigned memoryType)
{
    LabelFree(pointer, AudioKitMemoryLabel(memoryType));
}

bool AudioKitEnginePath(const char* name, String* path)
{
    return ResolveDataFolderPath(name, path);
}

FMOD::RESULT AudioKitFileOpen(const char* name, int, unsigned int* fileSize, void** handle, void**)
{
    if (handle == nullptr || fileSize == nullptr)
        return FMOD::ERR_INTERNAL;
    *handle = nullptr;
    String path;
    if (!AudioKitEnginePath(name, &path))
        return FMOD::ERR_FILE_NOT_FOUND;
    File* file = NewLabelled<File>(kMemAudio);
    if (file == nullptr)
        return FMOD::ERR_MEMORY;
    if (!file->OpenPath(path.CStr(), kFileOpenRead))
    {
        // The handle is still null here, so a failed open leaves the kit nothing to close.
        DeleteLabelled(file, kMemAudio);
        return FMOD::ERR_FILE_NOT_FOUND;
    }
    const uint64_t length = file->GetLength();
    // The kit's sizes are 32-bit; a longer file is seen to its first 4 GB.
    *fileSize = length > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(length);
    *handle = file;
    return FMOD::OK;
}

FMOD::RESULT AudioKitFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_INTERNAL;
    File* file = static_cast<File*>(handle);
    const bool closed = file->Close();
    // The File goes even if Close failed; the handle is dead afterwards either way.
    DeleteLabelled(file, kMemAudio);
    return closed ? FMOD::OK : FMOD::ERR_FILE_BAD;
}

FMOD::RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_INTERNAL;
    uint64_t got = 0;
    if (!static_cast<File*>(handle)->Read(size, buffer, &got))
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return FMOD::ERR_FILE_BAD;
    }
    if (bytesRead != nullptr)
        *bytesRead = unsigned(got);
    // A short read still delivers its bytes: asking for 4096 with 1000 left sets bytesRead to 1000
    // and returns ERR_FILE_EOF.
    return got < size ? FMOD::ERR_FILE_EOF : FMOD::OK;
}

FMOD::RESULT AudioKitFileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD::ERR_INTERNAL;
    return static_cast<File*>(handle)->Seek(int64_t(position), kFileSeekBegin) ? FMOD::OK : FMOD::ERR_FILE_BAD;
}
