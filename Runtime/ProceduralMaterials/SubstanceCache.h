#pragma once

// The generated-output cache: "<graph UID>.cache" files of one LZ4 block
// each, little-endian: magic 0xF0000D01, u16 width, u16 height, kit format,
// the kit's next byte, mipmap count, a padding byte, u32 Z (block size),
// u32 U (pixel bytes), then the Z bytes. A file is valid when its length is
// exactly Z + 20.

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "Runtime/ProceduralMaterials/SubstanceTypes.h"

// Pixels of generated outputs: from and back to the kit's allocator (label "Substance").
void* AllocateSubstanceOutputPixels(size_t size);
void FreeSubstanceOutputPixels(void* pixels);

bool IsValidSubstanceCacheFile(FILE* file);
// Reads the body into image (pixels from the kit's allocator) when U is the
// expected byte size and the file is exactly Z + 20 bytes long.
bool ReadSubstanceCacheData(FILE* file, uint32_t expectedBytes, SubstanceOutputImage& image);
bool ReadSubstanceCacheFileHeader(FILE* file, SubstanceOutputImage& image, uint32_t& compressed,
                                  uint32_t& uncompressed);
bool WriteSubstanceCacheData(const SubstanceOutputImage& image, uint32_t bytes, FILE* file);
// The folder of a material hash ("" when it cannot be made).
String GetSubstanceCacheFolder(const Hash128& hash, bool create);
// Worker side: reads every output it can into outputs (read gets their graph
// UIDs); true when every output was read.
bool ReadCachedOutputs(ProceduralMaterialData& data, std::set<uint32_t>& read,
                       std::map<int32_t, SubstanceOutputImage>& outputs);
void WriteCachedOutputs(ProceduralMaterialData& data, const std::map<int32_t, SubstanceOutputImage>& outputs,
                        const std::set<uint32_t>& read);
