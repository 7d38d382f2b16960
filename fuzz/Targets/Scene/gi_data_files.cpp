// The eight realtime GI data files over arbitrary bytes. The first byte picks
// the kind; the rest becomes that file of one hash in a scratch GI folder,
// read by its reader and by the store. Whatever is read is freed again, and
// the kit allocator must end with nothing live.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/RadiosityKit/GeoAllocator.h"
#include "Runtime/GI/Realtime/RadiosityDataStore.h"

namespace
{
// The order is tied to the switch in the entry point: entry N names the file that case N reads.
// Reordering one without the other would hand a reader a path that was never written.
const char* const kExtensions[8] = {"iws.sse", "vis", "rsc.sse", "caw", "rgb", "ecm", "rpc.sse", "pos"};

const std::string& ScratchFolder()
{
    static const std::string folder = []
    {
        // mkdtemp writes the chosen name into this array, so it has to be a writable buffer and
        // not a pointer to a literal.
        char pattern[] = "/tmp/sorvi-fuzz-gi-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made ? made : "/tmp";
        // fopen creates no directories, so the subfolder that leads the GI file name has to exist
        // before any input is written.
        std::string sub = path + "/00";
        mkdir(sub.c_str(), 0700);
        return path;
    }();
    return folder;
}

template <typename T, typename Reader, typename Destroy>
void ReadAndFree(Reader reader, Destroy destroy, const String& folder, const Hash128& hash)
{
    // Starts null and goes to destroy whatever the reader did, so each destroy callable passed in
    // must cope with an object that was never set.
    T* object = nullptr;
    reader(object, folder, hash, -1, true);
    destroy(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static Geo::AnsiAllocator allocator;
    Geo::SetMemoryAllocator(&allocator);
    // The mask keeps the kind within the eight extensions: a first byte of 0x0B gives 3, "caw". An
    // input of one byte leaves an empty file.
    const int kind = data[0] & 7;
    Hash128 hash; // all zero: "00/000...0"
    const String folder(ScratchFolder().c_str());
    const std::string path = ScratchFolder() + "/" + GetGIFileName(hash, kExtensions[kind]).CStr();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    switch (kind)
    {
    case 0:
        ReadAndFree<Enlighten::InputWorkspace>(ReadGIInputWorkspace, Enlighten::FreeInputWorkspace, folder, hash);
        break;
    case 1:
        ReadAndFree<GIVisibilityData>(ReadGIVisibilityData, DestroyGIVisibilityData, folder, hash);
        break;
    case 2:
        ReadAndFree<Enlighten::RadSystemCore>(
            [](Enlighten::RadSystemCore*& out, const String& f, const Hash128& h, int solver, bool quiet)
            { return ReadGIRadSystemCore(out, f, h, solver, quiet); },
            Enlighten::FreeRadSystemCore, folder, hash);
        break;
    case 3:
        ReadAndFree<Enlighten::ClusterAlbedoWorkspaceMaterialData>(
            ReadGIClusterAlbedoMaterialData, Enlighten::FreeClusterAlbedoWorkspaceMaterialData, folder, hash);
        break;
    case 4:
        // Release is a member call, so the lambda has to test for null itself.
        ReadAndFree<Geo::GeoRGBXTexture>(
            ReadGIRGBXTexture, [](Geo::GeoRGBXTexture* t) { t ? t->Release() : void(); }, folder, hash);
        break;
    case 5:
        ReadAndFree<GIClusterMap>(ReadGIClusterMap, DestroyGIClusterMap, folder, hash);
        break;
    case 6:
        ReadAndFree<Enlighten::RadProbeSetCore>(ReadGIRadProbeSetCore, Enlighten::FreeRadProbeSetCore, folder, hash);
        break;
    default:
        ReadAndFree<ProbeSetPositions>(ReadGIProbeSetPositions, DestroyProbeSetPositions, folder, hash);
        break;
    }
    {
        // The inner scope destroys the store before the live allocation count is checked below.
        RadiosityDataStore store;
        Hash128SortedSet requested;
        requested.Insert(hash);
        store.LoadSystemData(folder, requested);
        store.LoadProbeSetData(folder, requested);
        store.CommitPending();
        // An empty set requests nothing, so every loaded entry counts as unrequested.
        store.RemoveUnrequestedSystems(Hash128SortedSet());
        store.RemoveUnrequestedProbeSets(Hash128SortedSet());
        store.Clear();
        if (store.GetSystemDataCount() != 0 || store.GetProbeSetDataCount() != 0)
            __builtin_trap();
    }
    // The path varies with the kind, so a file left behind could be picked up by the store while
    // it handles a later input of another kind.
    std::remove(path.c_str());
    if (allocator.GetLiveAllocationCount() != 0)
        __builtin_trap();
    return 0;
}
