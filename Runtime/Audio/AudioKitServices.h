#pragma once

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"

// What the engine gives the audio kit: its memory, under labels chosen by the
// kit's memory type, and its file opening, through the engine's files.

// The label of a kit allocation: stream file and decode buffers "FMODStream",
// sample data "FMODSample", DSP output buffers "FMODExtraDSP", else "FMOD".
MemoryLabel AudioKitMemoryLabel(unsigned memoryType);
void* AudioKitAlloc(unsigned int size, unsigned memoryType);
void* AudioKitRealloc(void* pointer, unsigned int size, unsigned memoryType);
void AudioKitFree(void* pointer, unsigned memoryType);

// The engine path a kit file name opens: names inside the data folder, or
// paths served by a mounted archive ("archive:/..."). Absolute names and
// names with a ".." part answer false.
bool AudioKitEnginePath(const char* name, String* path);

FMOD::RESULT AudioKitFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
FMOD::RESULT AudioKitFileClose(void* handle, void* userData);
FMOD::RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
FMOD::RESULT AudioKitFileSeek(void* handle, unsigned int position, void* userData);
