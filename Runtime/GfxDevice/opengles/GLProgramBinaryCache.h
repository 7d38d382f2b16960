#pragma once

#include <cstdint>
#include <string>

class GLGpuProgram;
struct GLProgramStages;

// Linked program binaries kept between runs in "SorviShaderCache" below the
// application's temporary cache folder: a 20-byte "version" stamp and one
// file per program named after the MD5 of its stage texts.

// Builds the folder path and validates or wipes the folder; later calls do
// nothing.
void InitProgramBinaryCache();
// The folder path ending in '/', or null before initialisation (or when the
// folder could not be made safe to use).
const std::string* GetProgramBinaryCacheFolder();
// 32 lower-case hex digits of the MD5 of the five stage texts.
std::string ComputeProgramCacheKey(const GLProgramStages& stages);
// The folder followed by the key; empty without a folder.
std::string GetProgramBinaryCachePath(const GLProgramStages& stages);
// The 20-byte stamp: u32 1 and the MD5 of the engine version text with its
// terminator followed by the operating-system name.
void ComputeProgramCacheVersionStamp(uint8_t out[20]);

// On success the program object holds a linked GL program.
bool LoadCachedProgram(GLGpuProgram& program, const std::string& vertexText, uint32_t* vertexInputMask,
                       const std::string& path);
bool SaveProgramBinary(GLGpuProgram& program, const std::string& path);

// What the cache did in this process: programs linked from a cached binary,
// cached files read but refused (short, foreign format, not linkable), and
// binaries written.
struct ProgramBinaryCacheCounters
{
    uint32_t hits = 0;
    uint32_t rejected = 0;
    uint32_t saved = 0;
};
ProgramBinaryCacheCounters GetProgramBinaryCacheCounters();
