#pragma once

#include <cstdint>
#include <vector>

#include "Tools/SerializedFile/SerializedFileWriter.h"

// The ways a serialized file can be broken that the reader must refuse.
enum class SerializedFileDefect
{
    kTooShort,                // fewer than the 20 header bytes
    kVersionOne,              // header format version 1
    kVersionTooNew,           // header format version 18
    kEndiannessTwo,           // endianness byte 2
    kMetadataSizeAllOnes,     // metadata size 0xFFFFFFFF
    kFileSizeBeyondData,      // file size one byte more than there is
    kZeroFileSize,            // file size 0
    kDataOffsetBeyondFile,    // data offset past the file size
    kExtraMetadataByte,       // one byte after the user information
    kShortMetadata,           // metadata size one byte too small
    kTypeCountTooLarge,       // type count beyond what the metadata holds
    kObjectCountTooLarge,     // object count beyond what the metadata holds
    kScriptTypeCountTooLarge, // script type count beyond what the metadata holds
    kExternalCountTooLarge,   // external count beyond what the metadata holds
    kNegativeObjectCount,     // object count -1
    kTreeNodeCountTooLarge,   // the first type tree's node count (blob form)
    kTreeStringSizeTooLarge,  // the first type tree's string buffer size (blob form)
    kObjectBeyondData,        // the first object's byte size reaches past the data
    kUnknownBuildTarget,      // build target 1, which the player refuses
};

// The writer's file with the defect. Count defects store 0x10000000, so a
// reader that sizes tables from them before checking would try to allocate
// gigabytes. The writer's state is the same afterwards.
std::vector<uint8_t> WriteDefectiveFile(SerializedFileWriter& writer, SerializedFileDefect defect);
