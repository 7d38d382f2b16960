// Generated-output cache files: the validity check, the header and the LZ4 body.

#include "fuzz/FuzzInput.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteInputFile("substance_cache_file", data, size);
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return 0;
    const bool valid = IsValidSubstanceCacheFile(file);
    SubstanceOutputImage header;
    uint32_t compressed = 0, uncompressed = 0;
    // The reader takes the byte size its output expects; the header's own is the fuzzed one, kept small.
    if (ReadSubstanceCacheFileHeader(file, header, compressed, uncompressed) && uncompressed <= (1u << 20))
    {
        SubstanceOutputImage image;
        if (ReadSubstanceCacheData(file, uncompressed, image))
        {
            if (!valid)
                __builtin_trap(); // the body is read only from valid files
            FreeSubstanceOutputPixels(image.pixels);
        }
    }
    fclose(file);
    return 0;
}
