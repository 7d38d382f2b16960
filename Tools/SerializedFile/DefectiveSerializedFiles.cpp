/*
 * Makes deliberately broken files by running the given writer once and damaging either its input
 * or its output. Defects that must run through the whole layout, such as an extra metadata byte or
 * an oversized object, are set on the writer before Write and undone right after it. The others
 * overwrite single fields in the finished bytes, found through the positions that Write recorded
 * by name, or cut the file short.
 */
#include "Tools/SerializedFile/DefectiveSerializedFiles.h"

#include <cstring>
#include <optional>

namespace
{
constexpr uint32_t kHugeCount = 0x10000000u;

// A position whose four bytes would pass the end leaves the buffer as it is.
void Patch32(std::vector<uint8_t>& bytes, size_t position, uint32_t value, bool bigEndian)
{
    if (position + 4 > bytes.size())
        return;
    if (bigEndian)
        value = __builtin_bswap32(value);
    std::memcpy(bytes.data() + position, &value, 4);
}

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t position)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + position, 4);
    return __builtin_bswap32(value); // header words are big-endian
}

// Header words are big-endian in every file, while metadata follows the byte order chosen for the
// file, so the caller must say which of the two holds the field. A name that was not recorded
// changes nothing.
void PatchField(SerializedFileWriter::Written& written, const char* field, uint32_t value, bool inMetadata)
{
    const auto found = written.fieldPositions.find(field);
    if (found != written.fieldPositions.end())
        Patch32(written.bytes, found->second, value, inMetadata ? written.bigEndian : true);
}
} // namespace

std::vector<uint8_t> WriteDefectiveFile(SerializedFileWriter& writer, SerializedFileDefect defect)
{
    SerializedFileWriter::Options& options = writer.GetOptions();
    // A copy, because options refers to the writer's own settings, which are changed below.
    const SerializedFileWriter::Options saved = options;
    std::optional<uint32_t> savedSize;
    if (defect == SerializedFileDefect::kExtraMetadataByte)
        options.trailingMetadata.push_back(0);
    if (defect == SerializedFileDefect::kUnknownBuildTarget)
        options.buildTarget = 1;
    if (defect == SerializedFileDefect::kObjectBeyondData && writer.GetObjectCount() > 0)
    {
        SerializedFileWriter::ObjectEntry& object = writer.GetObject(0);
        savedSize = object.byteSizeOverride;
        // Only the declared size grows: an object of 40 bytes claims 4136, while its data and the
        // file's layout stay the same.
        object.byteSizeOverride = static_cast<uint32_t>(object.data.size()) + 0x1000;
    }
    SerializedFileWriter::Written written = writer.Write();
    // Write has taken in the changed settings by now, so the writer can get its own back before
    // the bytes are patched.
    options = saved;
    if (defect == SerializedFileDefect::kObjectBeyondData && writer.GetObjectCount() > 0)
        writer.GetObject(0).byteSizeOverride = savedSize;

    std::vector<uint8_t>& bytes = written.bytes;
    const uint32_t fileSize = Read32(bytes, 4);
    switch (defect)
    {
    case SerializedFileDefect::kTooShort:
        bytes.resize(19);
        break;
    case SerializedFileDefect::kVersionOne:
        PatchField(written, "version", 1, false);
        break;
    case SerializedFileDefect::kVersionTooNew:
        PatchField(written, "version", 18, false);
        break;
    case SerializedFileDefect::kEndiannessTwo:
        // A single byte, so no byte order applies. Its position depends on the version: 16 in the
        // header, or the first byte of the metadata block before version 9.
        bytes[written.fieldPositions["endianness"]] = 2;
        break;
    case SerializedFileDefect::kMetadataSizeAllOnes:
        PatchField(written, "metadataSize", 0xFFFFFFFFu, false);
        break;
    case SerializedFileDefect::kFileSizeBeyondData:
        PatchField(written, "fileSize", fileSize + 1, false);
        break;
    case SerializedFileDefect::kZeroFileSize:
        PatchField(written, "fileSize", 0, false);
        break;
    case SerializedFileDefect::kDataOffsetBeyondFile:
        PatchField(written, "dataOffset", fileSize + 1, false);
        break;
    case SerializedFileDefect::kShortMetadata:
        PatchField(written, "metadataSize", written.metadataSize - 1, false);
        break;
    case SerializedFileDefect::kTypeCountTooLarge:
        PatchField(written, "typeCount", kHugeCount, true);
        break;
    case SerializedFileDefect::kObjectCountTooLarge:
        PatchField(written, "objectCount", kHugeCount, true);
        break;
    case SerializedFileDefect::kScriptTypeCountTooLarge:
        PatchField(written, "scriptTypeCount", kHugeCount, true);
        break;
    case SerializedFileDefect::kExternalCountTooLarge:
        PatchField(written, "externalCount", kHugeCount, true);
        break;
    case SerializedFileDefect::kNegativeObjectCount:
        PatchField(written, "objectCount", 0xFFFFFFFFu, true);
        break;
    case SerializedFileDefect::kTreeNodeCountTooLarge:
        PatchField(written, "tree0", kHugeCount, true);
        break;
    case SerializedFileDefect::kTreeStringSizeTooLarge:
        // The string buffer size is the second 32-bit word of the tree, 4 bytes after the node
        // count. A file without types has no tree0 and is left unchanged.
        if (written.fieldPositions.count("tree0") != 0)
            Patch32(bytes, written.fieldPositions["tree0"] + 4, kHugeCount, written.bigEndian);
        break;
    case SerializedFileDefect::kExtraMetadataByte:
    case SerializedFileDefect::kObjectBeyondData:
    case SerializedFileDefect::kUnknownBuildTarget:
        break;
    }
    return bytes;
}
