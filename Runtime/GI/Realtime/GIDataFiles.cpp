/*
 * Finds, opens and decodes the realtime GI data files, which are addressed by content hash. Each
 * public reader passes its extension and a decoding function to ReadItem, which builds the name,
 * opens the file through OpenGIFile and runs the decoder on a GIFileStream over it. The decoders
 * written here check the sizes in the data against the stream before allocating, and free a partly
 * built object before returning null. A successfully read object belongs to the caller, and the
 * kinds defined by the engine have a matching destroy function.
 */
#include "Runtime/GI/Realtime/GIDataFiles.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GI/RadiosityKit/GeoAllocator.h"

// The name becomes the last part of the extension for solver-dependent kinds, so "iws" with type 1
// is looked up as "iws.sse". Changing a string here changes which files are found.
const char* GetGISolverPlatformName(int solverType)
{
    switch (solverType)
    {
    case 0:
        return "ref";
    case 1:
    case -1:
        return "sse";
    case 5:
        return "neo";
    default:
        return "nil";
    }
}

String GetGIFileName(const Hash128& hash, const char* extension)
{
    String hex = BytesToHexString(hash.bytes);
    // The first two hex digits name the folder and are repeated in the file name: a hash starting
    // with ab12 lies in "ab/ab12...".
    String name(hex.CStr(), 2, kMemString);
    name.Append("/", 1);
    name.Append(hex);
    return AppendPathNameExtension(name, String(extension));
}

namespace
{
String MakeAbsolute(const String& path)
{
    FileSystem& files = GetFileSystem();
    return files.IsAbsolutePath(path.CStr()) ? path : files.ResolvePath(path.CStr());
}

// A path the locator cannot hold whole counts as not found rather than
// being cut to another file's name.
bool OpenPath(File& file, const String& path)
{
    if (path.Length() > kMaxFileLocatorPathLength)
        return false;
    FileLocator locator(path.CStr());
    bool opened = file.Open(locator, kFileOpenRead);
    locator.Release();
    return opened;
}
} // namespace

bool OpenGIFile(File& file, const String& folder, const String& fileName, bool quiet)
{
    if (OpenPath(file, MakeAbsolute(AppendPathName(folder, fileName))))
        return true;
    // For the folder "archive:/a/b/c" the second attempt looks in "archive:/a/Lightmaps". It runs
    // only after the direct path has failed, so a file in the given folder takes precedence.
    if (BeginsWith(folder.CStr(), "archive:/"))
    {
        String base = DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder));
        String path = AppendPathName(base, String("Lightmaps"));
        path.Append("/", 1);
        path.Append(fileName);
        if (OpenPath(file, MakeAbsolute(path)))
            return true;
    }
    if (!quiet)
        ErrorString(FormatString("Failed opening GI file: '%s'.\n", fileName.CStr()));
    return false;
}

// Serves small reads from the cached page and sends reads that cross a page border or run past the
// file's end straight to the file. The position advances only when the whole request was met;
// otherwise the stream turns bad and the number of whole elements obtained is returned.
size_t GIFileStream::Read(void* destination, size_t elementSize, size_t count)
{
    uint64_t n = uint64_t(elementSize) * uint64_t(count);
    if (n == 0)
        return 0;
    // The window starts with size 0, so the first nonempty read always misses it.
    bool inside = m_Position >= m_WindowOffset && m_Position + n <= m_WindowOffset + m_WindowSize;
    if (!inside)
    {
        // The mask rounds down to a page start, which works because the page size is a power of
        // two. Position 5000 gives page 4096: a read of 100 bytes ends before 8192 and uses the
        // cache, while one of 4000 bytes crosses that border and goes direct.
        uint64_t page = m_Position & ~(kPageSize - 1);
        if (m_Position + n <= page + kPageSize)
        {
            uint64_t got = 0;
            if (!m_File.ReadAt(page, kPageSize, m_Buffer, &got))
            {
                // The buffer's contents are unknown after a failed read, so the window is emptied
                // to keep later reads from using them.
                m_WindowSize = 0;
                m_Good = false;
                return 0;
            }
            m_WindowOffset = page;
            m_WindowSize = got;
            // The last page of a file can come back short, so the range is tested again. If the
            // request reaches past what was read, the direct read below settles how much there is.
            inside = m_Position + n <= m_WindowOffset + m_WindowSize;
        }
    }
    if (inside)
    {
        std::memcpy(destination, m_Buffer + (m_Position - m_WindowOffset), n);
        m_Position += n;
        return count;
    }
    uint64_t got = 0;
    bool ok = m_File.ReadAt(m_Position, n, destination, &got);
    if (ok && got == n)
        m_Position += n;
    else
        m_Good = false;
    return size_t(got / elementSize);
}

// Returns a map even when its entries stay null, which happens for a size that is not positive, a
// product above INT32_MAX or a failed allocation. Callers have to check entries, and the allocated
// entries are not initialised.
GIClusterMap* CreateGIClusterMap(int32_t width, int32_t height)
{
    void* memory = LabelAllocAligned(sizeof(GIClusterMap), kMemGI, 16, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    auto* map = new (memory) GIClusterMap();
    map->width = width;
    map->height = height;
    int64_t count = int64_t(width) * int64_t(height);
    if (width > 0 && height > 0 && count <= INT32_MAX)
        map->entries = static_cast<uint32_t*>(LabelAllocAligned(size_t(count) * 4, kMemGI, 16, __FILE__, __LINE__));
    return map;
}

bool ReadGIClusterMapFrom(GIClusterMap& map, Geo::IGeoInputStream& stream)
{
    int32_t size[2];
    if (stream.Read(size, sizeof(int32_t), 2) != 2 || size[0] < 0 || size[1] < 0)
        return false;
    uint64_t count = uint64_t(size[0]) * uint64_t(size[1]);
    // The limit of 1073741823 entries keeps the byte count, four times as large, within 32 bits.
    if (count > UINT32_MAX / 4)
        return false;
    map.width = size[0];
    map.height = size[1];
    // An empty map is valid and needs no entries.
    if (count == 0)
        return true;
    // The stream's remaining length is checked before the old entries are freed and the new ones
    // allocated, so a damaged size cannot cause a huge allocation.
    if (!Geo::HoldsBytes(stream, count * 4))
        return false;
    LabelFree(map.entries, kMemGI);
    map.entries = static_cast<uint32_t*>(LabelAllocAligned(size_t(count) * 4, kMemGI, 16, __FILE__, __LINE__));
    // On failure the new entries stay with the map, and DestroyGIClusterMap frees them together
    // with it.
    return map.entries && stream.Read(map.entries, 4, size_t(count)) == count;
}

void DestroyGIClusterMap(GIClusterMap* map)
{
    if (!map)
        return;
    LabelFree(map->entries, kMemGI);
    map->~GIClusterMap();
    LabelFree(map, kMemGI);
}

void DestroyProbeSetPositions(ProbeSetPositions* positions)
{
    if (!positions)
        return;
    positions->positions.Resize(0);
    positions->positions.ShrinkToFit();
    positions->~ProbeSetPositions();
    // The object was placed in GeoAlloc memory, so it goes back through GeoFree after the explicit
    // destructor call.
    Geo::GeoFree(positions, "ProbeSetPositions ptr");
}

void DestroyGIVisibilityData(GIVisibilityData* data)
{
    if (!data)
        return;
    Geo::GeoFree(data->bytes, "visibilityData");
    Geo::GeoDelete(data, "visibilityData");
}

namespace
{
GIVisibilityData* ReadVisibility(Geo::IGeoInputStream& stream)
{
    uint32_t length;
    // A blob may be at most 1 << 30 bytes, that is 1 GiB, and no longer than what the stream
    // holds.
    if (stream.Read(&length, 4, 1) != 1 || length > (1u << 30) || !Geo::HoldsBytes(stream, length))
        return nullptr;
    auto* data = Geo::GeoNew<GIVisibilityData>("visibilityData");
    if (!data)
        return nullptr;
    data->length = length;
    // An empty blob still gets one byte, so a null pointer here means a failed allocation and
    // nothing else.
    data->bytes = static_cast<uint8_t*>(Geo::GeoAlloc(length ? length : 1, 16, "visibilityData"));
    if (!data->bytes || (length && stream.Read(data->bytes, 1, length) != length))
    {
        DestroyGIVisibilityData(data);
        return nullptr;
    }
    return data;
}

Geo::GeoRGBXTexture* ReadRGBX(Geo::IGeoInputStream& stream)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    if (texture && !texture->Load(stream, -1))
    {
        texture->Release();
        return nullptr;
    }
    return texture;
}

GIClusterMap* ReadClusterMap(Geo::IGeoInputStream& stream)
{
    // Starting from an empty map leaves the allocation to ReadGIClusterMapFrom, once the size in
    // the file is known.
    GIClusterMap* map = CreateGIClusterMap(0, 0);
    if (map && !ReadGIClusterMapFrom(*map, stream))
    {
        DestroyGIClusterMap(map);
        return nullptr;
    }
    return map;
}

ProbeSetPositions* ReadPositions(Geo::IGeoInputStream& stream)
{
    int32_t count;
    if (stream.Read(&count, 4, 1) != 1 || count < 0)
        return nullptr;
    // Each position is four floats, 16 bytes. A count of 0 passes all the checks and gives an
    // empty set rather than a failure.
    if (!Geo::HoldsBytes(stream, uint64_t(count) * 16))
        return nullptr;
    void* memory = Geo::GeoAlloc(sizeof(ProbeSetPositions), 16, "ProbeSetPositions");
    if (!memory)
        return nullptr;
    auto* positions = new (memory) ProbeSetPositions();
    if (!positions->positions.Resize(size_t(count)) ||
        stream.Read(positions->positions.Data(), 16, size_t(count)) != size_t(count))
    {
        DestroyProbeSetPositions(positions);
        return nullptr;
    }
    return positions;
}

// Opens the kind's file, runs its reader on a stream over it and reports as
// every reader does.
template <typename T, typename Reader>
bool ReadItem(T*& out, const String& folder, const Hash128& hash, const char* kind, int solverType, bool solverSuffix,
              bool quiet, Reader reader)
{
    // Cleared first, so that a failed open leaves the caller with null and not an old pointer.
    out = nullptr;
    String extension(kind);
    if (solverSuffix)
    {
        extension.Append(".", 1);
        extension.Append(String(GetGISolverPlatformName(solverType)));
    }
    String name = GetGIFileName(hash, extension.CStr());
    File file;
    if (!OpenGIFile(file, folder, name, quiet))
        return false;
    GIFileStream stream(file);
    out = reader(stream);
    // The reader has finished by now, and the stream, which refers to this file, is not used
    // again.
    file.Close();
    // With quiet set, true means that the file could be opened, not that it could be decoded.
    // Quiet callers therefore have to test the object itself for null.
    if (out || quiet)
        return true;
    ErrorString(FormatString("Failed reading from: '%s'.\n", name.CStr()));
    return false;
}
} // namespace

bool ReadGIInputWorkspace(Enlighten::InputWorkspace*& out, const String& folder, const Hash128& hash, int solverType,
                          bool quiet)
{
    return ReadItem(out, folder, hash, "iws", solverType, true, quiet,
                    [](Geo::IGeoInputStream& s) { return Enlighten::ReadInputWorkspace(s, Enlighten::kAllBlocks); });
}

bool ReadGIVisibilityData(GIVisibilityData*& out, const String& folder, const Hash128& hash, int solverType, bool quiet)
{
    // No solver suffix is asked for, so the solver type has no effect on the name and all solvers
    // share one file.
    return ReadItem(out, folder, hash, "vis", solverType, false, quiet, ReadVisibility);
}

bool ReadGIClusterAlbedoMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const String& folder,
                                     const Hash128& hash, int solverType, bool quiet)
{
    return ReadItem(out, folder, hash, "caw", solverType, false, quiet,
                    [](Geo::IGeoInputStream& s) { return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s); });
}

bool ReadGIRadSystemCore(Enlighten::RadSystemCore*& out, const String& folder, const Hash128& hash, int solverType,
                         bool quiet, int32_t maxWidth, int32_t maxHeight)
{
    // Capturing the limits by reference works because ReadItem runs the reader before it returns.
    return ReadItem(out, folder, hash, "rsc", solverType, true, quiet,
                    [&](Geo::IGeoInputStream& s) { return Enlighten::ReadRadSystemCore(s, 4, maxWidth, maxHeight); });
}

bool ReadGIRGBXTexture(Geo::GeoRGBXTexture*& out, const String& folder, const Hash128& hash, int solverType, bool quiet)
{
    return ReadItem(out, folder, hash, "rgb", solverType, false, quiet, ReadRGBX);
}

bool ReadGIClusterMap(GIClusterMap*& out, const String& folder, const Hash128& hash, int solverType, bool quiet)
{
    return ReadItem(out, folder, hash, "ecm", solverType, false, quiet, ReadClusterMap);
}

bool ReadGIRadProbeSetCore(Enlighten::RadProbeSetCore*& out, const String& folder, const Hash128& hash, int solverType,
                           bool quiet)
{
    return ReadItem(out, folder, hash, "rpc", solverType, true, quiet,
                    [](Geo::IGeoInputStream& s) { return Enlighten::ReadRadProbeSetCore(s, Enlighten::kAllBlocks); });
}

bool ReadGIProbeSetPositions(ProbeSetPositions*& out, const String& folder, const Hash128& hash, int solverType,
                             bool quiet)
{
    return ReadItem(out, folder, hash, "pos", solverType, false, quiet, ReadPositions);
}
