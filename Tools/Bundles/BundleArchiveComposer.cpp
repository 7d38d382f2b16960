// The bundle's serialized file and the archive around it, which need only
// the bundle class and the serialized-file writer (the fuzz seeds use them too).

#include "Tools/Bundles/BundleComposer.h"

#include <lz4.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "LzmaEnc.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
// Appends big-endian fields.
class BigEndianBytes
{
public:
    void U16(uint16_t v)
    {
        // Shifts make the order independent of the host's: 0x0102 is appended as 01 02. The wider
        // fields are built from this one, high half first.
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    void U64(uint64_t v)
    {
        U32(uint32_t(v >> 32));
        U32(uint32_t(v));
    }
    // The size plus one takes in the closing NUL, which marks where the text ends, as no length is
    // written: "abc" takes four bytes.
    void Text(const std::string& text) { bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1); }
    void Raw(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }

    std::vector<uint8_t> bytes;
};

// One block of the archive's data as it will be stored. The flags go into the directory beside
// both sizes: 0 for raw bytes, 2 for LZ4, and 1 with 0x40 for the LZMA stream.
struct StoredBlock
{
    uint32_t uncompressedSize;
    std::vector<uint8_t> stored;
    uint16_t flags;
};

// The result is the LZMA properties followed by the compressed stream, or an empty vector when the
// encoder fails.
std::vector<uint8_t> EncodeLzmaStream(const uint8_t* data, size_t size)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1 << 20;
    // Room for data that doesn't shrink: 1000 bytes get a buffer of 2524, with the properties at
    // its front. The encoder fails rather than write past outSize.
    std::vector<uint8_t> out(size + size / 2 + 1024);
    SizeT outSize = out.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    ISzAlloc alloc = {[](void*, size_t n) { return std::malloc(n); }, [](void*, void* p) { std::free(p); }};
    // The 0 after propsSize asks for no end mark, so a reader needs the uncompressed size, which
    // the block's directory entry carries.
    if (LzmaEncode(out.data() + LZMA_PROPS_SIZE, &outSize, data, size, &props, out.data(), &propsSize, 0, nullptr,
                   &alloc, &alloc) != SZ_OK)
        return {};
    out.resize(LZMA_PROPS_SIZE + outSize);
    return out;
}

// Raw and LZMA data become a single block, even when empty, and ignore chunkSize. LZ4 data is cut
// into chunks compressed independently, with no block for empty data; chunkSize must be above 0
// there, since the loop advances by it.
std::vector<StoredBlock> MakeBlocks(const std::vector<uint8_t>& data, ComposedBundleCompression compression,
                                    uint32_t chunkSize)
{
    std::vector<StoredBlock> blocks;
    if (compression == ComposedBundleCompression::kStored)
        blocks.push_back({uint32_t(data.size()), data, 0});
    else if (compression == ComposedBundleCompression::kLzmaStreamed)
        blocks.push_back({uint32_t(data.size()), EncodeLzmaStream(data.data(), data.size()), uint16_t(1 | 0x40)});
    else
        for (size_t start = 0; start < data.size(); start += chunkSize)
        {
            // The last chunk takes what is left: 300 bytes in chunks of 128 give 128, 128 and 44.
            const int size = int(std::min<size_t>(chunkSize, data.size() - start));
            std::vector<uint8_t> out(size_t(LZ4_compressBound(size)));
            const int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data() + start),
                                               reinterpret_cast<char*>(out.data()), size, int(out.size()));
            out.resize(size_t(n > 0 ? n : 0));
            blocks.push_back({uint32_t(size), out, 2});
        }
    return blocks;
}
} // namespace

std::vector<uint8_t> ComposeAssetBundleFile(const ComposedBundleFile& description)
{
    SerializedFileWriter writer;
    std::map<int32_t, int64_t> localIDs;
    std::vector<Object*> order;
    // Local ID 1 is kept for the bundle object when it is written, so the assets' objects then
    // start at 2.
    int64_t next = description.withBundleObject ? 2 : 1;
    for (const ComposedBundleAsset& asset : description.assets)
        for (Object* object : asset.objects)
            if (localIDs.emplace(object->GetInstanceID(), next).second)
            {
                writer.MapInstanceID(object->GetInstanceID(), next++);
                order.push_back(object);
            }
    // These objects get an ID but don't join the write order, so references can name them though
    // the file doesn't hold them.
    for (const auto& [object, localID] : description.missingObjects)
        writer.MapInstanceID(object->GetInstanceID(), localID);

    // Made only after all IDs are mapped, as the bundle object refers to the assets' objects.
    AssetBundle* bundle = MakeAssetBundleObject(description);
    if (description.withBundleObject)
        writer.AddEngineObject(*bundle, 1);
    // The bundle object is gone before Write runs, so AddEngineObject must have taken what it
    // needs from it.
    DestroyObjectInstance(bundle);
    for (Object* object : order)
        writer.AddEngineObject(*object, localIDs[object->GetInstanceID()]);
    return writer.Write().bytes;
}

// The caller owns the returned object and destroys it with DestroyObjectInstance, as
// ComposeAssetBundleFile does.
AssetBundle* MakeAssetBundleObject(const ComposedBundleFile& description)
{
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    bundle->SetName(description.bundleName.c_str());
    for (const ComposedBundleAsset& asset : description.assets)
    {
        AssetBundleContainerEntry entry;
        entry.first = String(asset.key.c_str());
        // The table's size before this asset's objects are added is where its range starts: assets
        // of 2 and 3 objects get index 0 with size 2, then index 2 with size 3. Shared objects are
        // repeated, so ranges don't overlap.
        entry.second.preloadIndex = int32_t(bundle->m_PreloadTable.size());
        entry.second.preloadSize = int32_t(asset.objects.size());
        entry.second.asset = PPtr<Object>(asset.objects.empty() ? nullptr : asset.objects.front());
        for (Object* object : asset.objects)
            bundle->m_PreloadTable.push_back(PPtr<Object>(object));
        bundle->m_Container.push_back(entry);
    }
    bundle->m_Container.Normalize();
    // The main asset is looked up by key, so the match doesn't depend on the order Normalize
    // leaves. A negative index leaves m_MainAsset as it was created.
    if (description.mainAsset >= 0)
        for (const AssetBundleContainerEntry& entry : bundle->m_Container)
            if (entry.first == description.assets[size_t(description.mainAsset)].key.c_str())
                bundle->m_MainAsset = entry.second;
    bundle->m_RuntimeCompatibility = description.runtimeCompatibility;
    bundle->m_AssetBundleName.Assign(description.bundleName.c_str(), kMemString);
    for (const std::string& name : description.dependencies)
    {
        bundle->m_Dependencies.emplace_back();
        bundle->m_Dependencies.back().Assign(name.c_str(), kMemString);
    }
    bundle->m_IsStreamedSceneAssetBundle = description.scenes;
    return bundle;
}

std::vector<uint8_t> ComposeBundleArchive(const std::vector<ComposedArchiveNode>& nodes,
                                          ComposedBundleCompression compression, uint32_t chunkSize,
                                          std::vector<std::vector<uint8_t>>* storedBlocks)
{
    std::vector<uint8_t> data;
    // The nodes are joined before compression, so a block may span several of them.
    for (const ComposedArchiveNode& node : nodes)
        data.insert(data.end(), node.bytes.begin(), node.bytes.end());
    const std::vector<StoredBlock> blocks = MakeBlocks(data, compression, chunkSize);
    // The blocks are appended; what the caller's vector already holds stays.
    if (storedBlocks != nullptr)
        for (const StoredBlock& block : blocks)
            storedBlocks->push_back(block.stored);

    BigEndianBytes directory;
    for (int i = 0; i < 16; ++i)
        directory.bytes.push_back(0);
    directory.U32(uint32_t(blocks.size()));
    for (const StoredBlock& block : blocks)
    {
        directory.U32(block.uncompressedSize);
        directory.U32(uint32_t(block.stored.size()));
        directory.U16(block.flags);
    }
    directory.U32(uint32_t(nodes.size()));
    // Offsets count in the joined, uncompressed data: nodes of 100 and 50 bytes get 0 and 100.
    uint64_t offset = 0;
    for (const ComposedArchiveNode& node : nodes)
    {
        directory.U64(offset);
        directory.U64(node.bytes.size());
        directory.U32(node.flags);
        directory.Text(node.name);
        offset += node.bytes.size();
    }

    BigEndianBytes archive;
    archive.Text("SorviFS");
    archive.U32(6);
    archive.Text("5.x.x");
    archive.Text("5.6.0b4");
    // The header states the whole file's size, so its own length is needed before it is complete:
    // 26 bytes so far plus 20 for the total and three 32-bit fields, 46 in all.
    const size_t headerSize = archive.bytes.size() + 8 + 4 + 4 + 4;
    uint64_t total = headerSize + directory.bytes.size();
    for (const StoredBlock& block : blocks)
        total += block.stored.size();
    archive.U64(total);
    // The directory is stored uncompressed, so its stored and uncompressed sizes are the same.
    archive.U32(uint32_t(directory.bytes.size()));
    archive.U32(uint32_t(directory.bytes.size()));
    archive.U32(0x40); // the directory holds the node table
    archive.Raw(directory.bytes);
    // The blocks must follow in the directory's order, as their entries give sizes but no
    // positions.
    for (const StoredBlock& block : blocks)
        archive.Raw(block.stored);
    return archive.bytes;
}
