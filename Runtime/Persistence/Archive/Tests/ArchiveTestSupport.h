#pragma once

// Fixtures of the archive tests: big-endian byte strings written by hand
// from the format's tables, the reference encoders (LZMA SDK, LZ4) and
// small helpers around the reader.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

#include "LzmaEnc.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

using Bytes = std::vector<uint8_t>;

// Appends big-endian fields.
class ByteBuilder
{
public:
    ByteBuilder& U8(uint8_t v)
    {
        m_Bytes.push_back(v);
        return *this;
    }
    ByteBuilder& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    ByteBuilder& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    ByteBuilder& U64(uint64_t v) { return U32(uint32_t(v >> 32)).U32(uint32_t(v)); }
    // The text and its NUL.
    ByteBuilder& Str(const char* text) { return Raw(text, strlen(text) + 1); }
    ByteBuilder& Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
        return *this;
    }
    ByteBuilder& Raw(const Bytes& data) { return Raw(data.data(), data.size()); }
    ByteBuilder& Zeros(size_t count)
    {
        m_Bytes.insert(m_Bytes.end(), count, 0);
        return *this;
    }
    size_t Size() const { return m_Bytes.size(); }
    const Bytes& Get() const { return m_Bytes; }

private:
    Bytes m_Bytes;
};

// Bytes 0, 1, 2 ... with a repeating pattern, so that they compress.
inline Bytes PatternBytes(size_t size, uint32_t seed = 0)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i / 7 + (i % 13) * 3 + seed) & 0xFF);
    return bytes;
}

// Bytes that do not compress (xorshift).
inline Bytes NoiseBytes(size_t size, uint32_t seed = 0x9E3779B9u)
{
    Bytes bytes(size);
    uint32_t x = seed ? seed : 1;
    for (uint8_t& b : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return bytes;
}

// 5 property bytes and the raw LZMA stream, by the LZMA SDK encoder.
inline Bytes EncodeLzma(const Bytes& input, uint32_t dictionarySize = 1 << 16)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = dictionarySize;
    Bytes output(input.size() + input.size() / 2 + 1024);
    SizeT outputSize = output.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    ISzAlloc alloc = {[](void*, size_t size) { return malloc(size); }, [](void*, void* p) { free(p); }};
    const SRes result = LzmaEncode(output.data() + LZMA_PROPS_SIZE, &outputSize, input.data(), input.size(), &props,
                                   output.data(), &propsSize, 0, nullptr, &alloc, &alloc);
    EXPECT_EQ(result, SZ_OK);
    output.resize(LZMA_PROPS_SIZE + outputSize);
    return output;
}

inline Bytes EncodeLz4(const Bytes& input, bool highCompression = false)
{
    Bytes output(size_t(LZ4_compressBound(int(input.size()))));
    const int n =
        highCompression
            ? LZ4_compress_HC(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(output.data()),
                              int(input.size()), int(output.size()), LZ4HC_CLEVEL_DEFAULT)
            : LZ4_compress_default(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(output.data()),
                                   int(input.size()), int(output.size()));
    EXPECT_GT(n, 0);
    output.resize(size_t(n));
    return output;
}

// One block of a hand-made archive: its uncompressed contents and its
// stored form.
struct FixtureBlock
{
    Bytes contents;
    Bytes stored;
    uint16_t flags;
};

inline FixtureBlock StoredBlock(const Bytes& contents)
{
    return FixtureBlock{contents, contents, 0};
}
inline FixtureBlock LzmaBlock(const Bytes& contents, bool streamed = false)
{
    return FixtureBlock{contents, EncodeLzma(contents), uint16_t(1 | (streamed ? 0x40 : 0))};
}
inline FixtureBlock Lz4Block(const Bytes& contents, int kind = 2)
{
    return FixtureBlock{contents, EncodeLz4(contents, kind == 3), uint16_t(kind)};
}

struct FixtureNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

// A current-format archive written by hand from the format's tables.
struct FixtureArchive
{
    std::vector<FixtureBlock> blocks;
    std::vector<FixtureNode> nodes;
    bool directoryAtEnd = false;
    bool withNodes = true;

    Bytes Directory() const
    {
        ByteBuilder d;
        d.Zeros(16).U32(uint32_t(blocks.size()));
        for (const FixtureBlock& b : blocks)
            d.U32(uint32_t(b.contents.size())).U32(uint32_t(b.stored.size())).U16(b.flags);
        if (withNodes)
        {
            d.U32(uint32_t(nodes.size()));
            for (const FixtureNode& n : nodes)
                d.U64(n.offset).U64(n.size).U32(n.flags).Str(n.path.c_str());
        }
        return d.Get();
    }

    // directory: the bytes stored as the directory (compressed or not);
    // uncompressedSize and kind describe it in the header.
    Bytes Build(const Bytes& directory, uint32_t uncompressedSize, uint32_t directoryKind = 0,
                uint32_t version = 6) const
    {
        Bytes data;
        for (const FixtureBlock& b : blocks)
            data.insert(data.end(), b.stored.begin(), b.stored.end());
        const uint64_t headerSize = 46;
        const uint64_t total = headerSize + directory.size() + data.size();
        const uint32_t flags = directoryKind | (withNodes ? 0x40 : 0) | (directoryAtEnd ? 0x80 : 0);
        ByteBuilder a;
        a.Str("SorviFS").U32(version).Str("5.x.x").Str("5.6.0b4").U64(total).U32(uint32_t(directory.size()));
        a.U32(uncompressedSize).U32(flags);
        if (directoryAtEnd)
            a.Raw(data).Raw(directory);
        else
            a.Raw(directory).Raw(data);
        return a.Get();
    }
    Bytes Build() const
    {
        const Bytes directory = Directory();
        return Build(directory, uint32_t(directory.size()));
    }
    Bytes Contents() const
    {
        Bytes all;
        for (const FixtureBlock& b : blocks)
            all.insert(all.end(), b.contents.begin(), b.contents.end());
        return all;
    }
};

// A reader that is released when the holder goes away.
class ReaderHolder
{
public:
    ReaderHolder() : m_Reader(NewRefCounted<ArchiveStorageReader>(kMemFile)) {}
    ~ReaderHolder() { m_Reader->Release(); }
    ReaderHolder(const ReaderHolder&) = delete;
    ReaderHolder& operator=(const ReaderHolder&) = delete;
    ArchiveStorageReader* operator->() const { return m_Reader; }
    ArchiveStorageReader* Get() const { return m_Reader; }

private:
    ArchiveStorageReader* m_Reader;
};

// The whole file at a path through the file system: "<absent>" when it
// cannot be opened, "<unreadable>" when it cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    File file;
    if (!file.OpenPath(path.c_str(), kFileOpenRead))
        return "<absent>";
    std::string text(size_t(file.GetLength()), '\0');
    uint64_t got = 0;
    if (!text.empty() && !file.Read(text.size(), &text[0], &got))
        return "<unreadable>";
    return text.substr(0, size_t(got));
}

// The whole uncompressed stream read in pieces of the given size.
inline Bytes ReadAll(ArchiveStorageReader& reader, size_t piece)
{
    Bytes all(size_t(reader.GetUncompressedSize()));
    for (size_t done = 0; done < all.size();)
    {
        uint64_t got = 0;
        const size_t want = std::min(piece, all.size() - done);
        if (!reader.Read(done, want, all.data() + done, &got) || got == 0)
        {
            ADD_FAILURE() << "read failed at " << done;
            all.resize(done);
            break;
        }
        done += size_t(got);
    }
    return all;
}

// Writes an archive with our builder: one LZ4-chunked block holding the
// files one after another, a node for each (directories get no bytes).
struct ArchiveFile
{
    std::string path;
    std::string contents;
    uint32_t flags = 0;
};

inline bool BuildArchiveFile(const std::string& archivePath, const std::vector<ArchiveFile>& files,
                             bool directoryAtStart = false, uint32_t chunkSize = 0x20000)
{
    ArchiveBuilder builder;
    if (!builder.Open(archivePath.c_str(), directoryAtStart) || !builder.BeginBlock(false, 2, 1, chunkSize))
        return false;
    uint64_t offset = 0;
    for (const ArchiveFile& file : files)
    {
        if (!builder.AddData(file.contents.data(), uint32_t(file.contents.size())) ||
            !builder.AddNode(file.path.c_str(), file.flags, offset, file.contents.size()))
            return false;
        offset += file.contents.size();
    }
    return builder.Complete();
}

// A legacy node list followed by the files' bytes; offsets count from the
// start of the stream.
struct LegacyStream
{
    Bytes bytes;
    std::vector<FixtureNode> nodes;
};

inline LegacyStream MakeLegacyStream(const std::vector<std::pair<std::string, Bytes>>& files)
{
    size_t listSize = 4;
    for (const auto& file : files)
        listSize += file.first.size() + 1 + 8;
    LegacyStream stream;
    ByteBuilder list;
    list.U32(uint32_t(files.size()));
    Bytes data;
    for (const auto& file : files)
    {
        const uint64_t offset = listSize + data.size();
        list.Str(file.first.c_str()).U32(uint32_t(offset)).U32(uint32_t(file.second.size()));
        stream.nodes.push_back({offset, file.second.size(), 0, file.first});
        data.insert(data.end(), file.second.begin(), file.second.end());
    }
    stream.bytes = list.Get();
    stream.bytes.insert(stream.bytes.end(), data.begin(), data.end());
    return stream;
}

// "SorviWeb" (LZMA in the stand-alone layout) or "SorviRaw" (stored).
inline Bytes MakeLegacyArchive(const LegacyStream& stream, bool web, uint32_t version)
{
    Bytes payload = stream.bytes;
    if (web)
    {
        const Bytes lzma = EncodeLzma(stream.bytes);
        payload.assign(lzma.begin(), lzma.begin() + 5);
        for (int i = 0; i < 8; ++i)
            payload.push_back(uint8_t(uint64_t(stream.bytes.size()) >> (8 * i)));
        payload.insert(payload.end(), lzma.begin() + 5, lzma.end());
    }
    ByteBuilder fields;
    fields.U32(version).Str("5.x.x").Str("5.6.0b4");
    if (version >= 4)
        fields.Zeros(20);
    fields.U32(0); // minimum streamed bytes
    const size_t headerSize = strlen(web ? "SorviWeb" : "SorviRaw") + 1 + fields.Size() + 4 + 4 + 4 + 8 * 2 +
                              (version >= 2 ? 4 : 0) + (version >= 3 ? 4 : 0);
    ByteBuilder archive;
    archive.Str(web ? "SorviWeb" : "SorviRaw").Raw(fields.Get());
    archive.U32(uint32_t(headerSize)).U32(1).U32(2);
    archive.U32(12345).U32(67890); // an earlier level: not used
    archive.U32(uint32_t(payload.size())).U32(uint32_t(stream.bytes.size()));
    if (version >= 2)
        archive.U32(uint32_t(headerSize + payload.size()));
    if (version >= 3)
        archive.U32(0);
    EXPECT_EQ(archive.Size(), headerSize);
    archive.Raw(payload);
    return archive.Get();
}
