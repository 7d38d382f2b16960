#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/GI/RadiosityKit/GeoStream.h"
#include "Runtime/GI/RadiosityKit/InputBuffers.h"
#include "Runtime/GI/RadiosityKit/RadiosityBlocks.h"

// The realtime GI data files of a scene: one small file per kind and hash,
// "<2 hex>/<32 hex>.<extension>" under the scene's GI folder.

// "ref", "sse" (1 and -1), "neo" (5) or "nil".
const char* GetGISolverPlatformName(int solverType);
String GetGIFileName(const Hash128& hash, const char* extension);

// Opens folder/name for reading; a folder inside an archive is retried in
// the "Lightmaps" folder two levels up. Logs "Failed opening GI file" unless quiet.
bool OpenGIFile(File& file, const String& folder, const String& fileName, bool quiet);

// The kit input stream over an open file, with one 4096-byte page cached.
class GIFileStream : public Geo::IGeoInputStream
{
public:
    explicit GIFileStream(File& file) : m_File(file) {}
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t Tell() const override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsGood() const override { return m_Good; }

private:
    static constexpr uint64_t kPageSize = 4096;
    File& m_File;
    bool m_Good = true;
    bool m_SecondFlag = false;
    uint64_t m_Position = 0;
    uint64_t m_WindowOffset = 0;
    uint64_t m_WindowSize = 0;
    uint8_t m_Buffer[kPageSize];
};

// The engine's map of clusters to output texels ("ecm"): i32 width, i32
// height, then width * height 32-bit entries.
struct GIClusterMap
{
    uint32_t* entries = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
GIClusterMap* CreateGIClusterMap(int32_t width, int32_t height);
// Refuses a negative size, a product above 32 bits, and more entries than
// the stream holds.
bool ReadGIClusterMapFrom(GIClusterMap& map, Geo::IGeoInputStream& stream);
void DestroyGIClusterMap(GIClusterMap* map);

// The probe positions of a probe set ("pos"): i32 count, then count entries
// of four floats.
struct ProbeSetPositions
{
    struct Position
    {
        float values[4];
    };
    DynamicArray<Position> positions{kMemDynamicArray};
};
void DestroyProbeSetPositions(ProbeSetPositions* positions);

// The visibility blob ("vis"): u32 length n, then n bytes.
struct GIVisibilityData
{
    uint32_t length = 0;
    uint8_t* bytes = nullptr;
};
void DestroyGIVisibilityData(GIVisibilityData* data);

// The eight readers: (out object, folder, hash, solver type, quiet).
bool ReadGIInputWorkspace(Enlighten::InputWorkspace*& out, const String& folder, const Hash128& hash, int solverType,
                          bool quiet);
bool ReadGIVisibilityData(GIVisibilityData*& out, const String& folder, const Hash128& hash, int solverType,
                          bool quiet);
bool ReadGIClusterAlbedoMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const String& folder,
                                     const Hash128& hash, int solverType, bool quiet);
// Refuses an output larger than the limits (the system's room in its atlas).
bool ReadGIRadSystemCore(Enlighten::RadSystemCore*& out, const String& folder, const Hash128& hash, int solverType,
                         bool quiet, int32_t maxWidth = Enlighten::kMaxOutputSize,
                         int32_t maxHeight = Enlighten::kMaxOutputSize);
bool ReadGIRGBXTexture(Geo::GeoRGBXTexture*& out, const String& folder, const Hash128& hash, int solverType,
                       bool quiet);
bool ReadGIClusterMap(GIClusterMap*& out, const String& folder, const Hash128& hash, int solverType, bool quiet);
bool ReadGIRadProbeSetCore(Enlighten::RadProbeSetCore*& out, const String& folder, const Hash128& hash, int solverType,
                           bool quiet);
bool ReadGIProbeSetPositions(ProbeSetPositions*& out, const String& folder, const Hash128& hash, int solverType,
                             bool quiet);
