#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"

// Inputs the fuzz targets found; each must be refused without undefined
// behaviour (the sanitizer builds run these too).
TEST(SerializedFileFuzzFindingsTest, EmptyMetadataIsRefused)
{
    // Version 17, metadata size 0, file size 20, data offset 0, little-endian:
    // the metadata parser looked for the engine version's NUL in a buffer
    // with no storage (memchr on a null pointer).
    const std::vector<uint8_t> header = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00,
                                         0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ScopedRegistry registry;
    LogCapture log;
    const std::string path = WriteMemoryFile("fuzz/empty-metadata.assets", header);
    SerializedFile file(kMemSerialization);
    EXPECT_EQ(file.Open(String(path.c_str()), nullptr, 7168, 0, 0, -1), SerializedFile::kOpenInvalid);
}
