#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct FT_MemoryRec_;

// The engine's own start and stop of FreeType over the engine allocator
// (label "Font"). FreeType exports functions of the same names; ours live in
// this namespace.
namespace SorviFreeType
{
// 7 when the memory record cannot be allocated, else FreeType's error.
int FT_Init_FreeType(FT_LibraryRec_** library, const FT_MemoryRec_& functions);
void FT_Done_FreeType(FT_LibraryRec_* library);
} // namespace SorviFreeType

// The text module's start-up and shut-down (the Font class's callbacks):
// FreeType, the font-folder and fallback-name lists, the renamed glyph field.
void StartTextModule();
void StopTextModule();
// The process's FreeType library; null when it did not start.
FT_LibraryRec_* GetFreeTypeLibrary();

// FreeType load flags of a glyph rendering mode 0..3.
int32_t GetLoadFlagsForRenderingMode(int32_t mode);
// Style bits of a face's FreeType style flags (italic 1, bold 2 there).
int32_t StyleOfFreeTypeFlags(long styleFlags);
