#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The program blobs of the Vulkan device and the rewrite of their fragment
// code; plain data in, no Vulkan calls.
constexpr uint32_t kVKProgramBlobHeaderSize = 44;
constexpr int kVKProgramStageCount = 5;

// A program blob as read in place: the flags and the code of the five stages
// (vertex, fragment, hull, domain, geometry); a null code is no stage.
struct VKProgramBlob
{
    uint32_t flags = 0;
    const uint8_t* code[kVKProgramStageCount] = {};
    uint32_t size[kVKProgramStageCount] = {};
};

// Reads the header and checks that every stage lies inside the blob and holds
// whole words; false for a blob that breaks either rule.
bool ReadProgramBlob(const uint8_t* data, size_t size, VKProgramBlob& out);

// Turns the first uniform block of the code whose size is neither 0 nor above
// sizeLimit into a push-constant block: the variable, its pointer type and the
// result types of the access chains into it take the push-constant storage
// class (a new pointer type is added where another use shares the old one),
// and the variable's set and binding decorations go. Returns the block's bind
// word (set << 16) | binding | 0x70000000, -1 when no block qualified and 0
// for malformed code (left as it was).
int32_t ConvertUniformBlockToPushConstants(std::vector<uint32_t>& code, uint32_t sizeLimit);

// Bounds of compact stage code: its decoded size at most 16 MiB and 64 times
// the stream.
constexpr size_t kVKMaxDecodedStageSize = size_t(16) << 20;
constexpr size_t kVKMaxStageExpansion = 64;

// The SPIR-V words of one stage: plain code copied, compact code decoded
// within the bounds; false (words empty) for anything that is not SPIR-V.
bool ReadStageCode(const uint8_t* code, uint32_t size, std::vector<uint32_t>& words);
