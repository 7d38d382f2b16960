/*
 * Turns package bytes into SubstanceKitPackage structures and back. Reading runs from ReadWhole
 * down through graphs, nodes and linked parts, with one PackageReader carrying the position; the
 * first failed check ends the whole read. Writing mirrors it field by field through PackageWriter,
 * so a change to the order or size of a field has to be made on both sides, and in the minimum
 * record sizes given to Count. The reader checks ranges and the writer does not.
 */
#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"

#include <cstring>

namespace
{
constexpr char kMagic[4] = {'S', 'B', 'S', 'K'};

// Reads little-endian words within the bytes; every read past the end fails.
class PackageReader
{
public:
    // Borrows the bytes, which must outlive the reader. Every method keeps m_Position at or below
    // m_Size, so the subtraction m_Size - m_Position cannot wrap around.
    PackageReader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}

    bool Word(uint32_t& value)
    {
        if (m_Size - m_Position < 4)
            return false;
        // Putting the word together byte by byte gives the same value on any host and needs no
        // alignment, which matters because strings of any length shift what follows them.
        const uint8_t* p = m_Bytes + m_Position;
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_Position += 4;
        return true;
    }
    bool Float(float& value)
    {
        uint32_t bits;
        if (!Word(bits))
            return false;
        // Copies the bit pattern, so infinities and NaN pass; code that uses the values has to
        // cope with them.
        std::memcpy(&value, &bits, 4);
        return true;
    }
    bool Text(std::string& text)
    {
        uint32_t length;
        // The length is checked before the string is assigned, so a false length can neither read
        // past the end nor ask for a huge allocation.
        if (!Word(length) || length > kSubstanceKitMaxString || m_Size - m_Position < length)
            return false;
        text.assign(reinterpret_cast<const char*>(m_Bytes + m_Position), length);
        m_Position += length;
        return true;
    }
    // A count of records of at least minimumBytes each that the rest can hold.
    bool Count(uint32_t& count, size_t minimumBytes)
    {
        // Keeps the caller's resize in proportion to the data. With 100 bytes left and records of
        // at least 28, a count of 3 passes and 4 fails. Dividing, rather than multiplying the
        // count, cannot overflow. minimumBytes must not be 0.
        return Word(count) && count <= (m_Size - m_Position) / minimumBytes;
    }
    bool AtEnd() const { return m_Position == m_Size; }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Position = 0;
};

bool ReadFloats(PackageReader& reader, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!reader.Float(values[i]))
            return false;
    return true;
}

// The index is the node's own place in its graph. Sources must lie below it, so the nodes contain
// no cycles and can be worked out in one pass from first to last.
bool ReadNode(PackageReader& reader, SubstanceKitNode& node, uint32_t index)
{
    if (!reader.Word(node.kind) || !reader.Word(node.sources[0]) || !reader.Word(node.sources[1]))
        return false;
    if (node.kind >= kSubstanceNodeKindCount)
        return false;
    const bool usesSources =
        node.kind == kSubstanceNodeBlend || node.kind == kSubstanceNodeLevels || node.kind == kSubstanceNodeNormal;
    // Node 0 can therefore be no blend, levels or normal node, having nothing before it. Sources
    // that a kind does not use are read but not checked, so they must not be used as indices.
    if (usesSources && (node.sources[0] >= index || (node.kind == kSubstanceNodeBlend && node.sources[1] >= index)))
        return false;
    // The component picks one of an input's four floats, hence the limit of 3.
    for (SubstanceKitParam& param : node.params)
        if (!reader.Word(param.inputUid) || !reader.Word(param.component) || param.component > 3 ||
            !reader.Float(param.constant))
            return false;
    return true;
}

bool ReadGraph(PackageReader& reader, SubstanceKitGraph& graph)
{
    uint32_t count;
    // The smallest input takes 28 bytes: UID, type and name length at 4 each, and four floats.
    if (!reader.Text(graph.name) || !reader.Word(graph.log2Width) || !reader.Word(graph.log2Height) ||
        graph.log2Width > kSubstanceKitMaxLog2Size || graph.log2Height > kSubstanceKitMaxLog2Size ||
        !reader.Count(count, 28))
        return false;
    graph.inputs.resize(count);
    for (SubstanceKitGraphInput& input : graph.inputs)
        if (!reader.Word(input.uid) || !reader.Word(input.type) || !reader.Text(input.name) ||
            !ReadFloats(reader, input.defaultValue, 4))
            return false;
    // A node has a fixed size: 12 bytes for kind and two sources, then 12 for each of its 12
    // parameters, 156 in all.
    if (!reader.Count(count, 12 + 12 * kSubstanceNodeParamCount))
        return false;
    graph.nodes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadNode(reader, graph.nodes[i], i))
            return false;
    if (!reader.Count(count, 12))
        return false;
    graph.outputs.resize(count);
    // Outputs are read after the nodes so that the node index can be checked here; a graph without
    // nodes can have no outputs.
    for (SubstanceKitGraphOutput& output : graph.outputs)
        if (!reader.Word(output.uid) || !reader.Word(output.node) || output.node >= graph.nodes.size() ||
            !reader.Text(output.name))
            return false;
    return true;
}

bool ReadLinkedParts(PackageReader& reader, SubstanceKitPackage& package)
{
    uint32_t count;
    // A constant is a UID and four floats, 20 bytes.
    if (!reader.Count(count, 20))
        return false;
    package.constants.resize(count);
    for (SubstanceKitConstant& constant : package.constants)
        if (!reader.Word(constant.uid) || !ReadFloats(reader, constant.value, 4))
            return false;
    // Four words of 4 bytes and four channels of 16 make 80 bytes.
    if (!reader.Count(count, 80))
        return false;
    package.createdOutputs.resize(count);
    for (SubstanceKitCreatedOutput& output : package.createdOutputs)
    {
        if (!reader.Word(output.uid) || !reader.Word(output.format) || !reader.Word(output.mipmaps) ||
            !reader.Word(output.shuffle.flags))
            return false;
        for (SubstanceKitShuffleChannel& channel : output.shuffle.channels)
            if (!reader.Word(channel.sourceUid) || !reader.Word(channel.sourceChannel) || channel.sourceChannel > 3 ||
                !reader.Float(channel.levelLow) || !reader.Float(channel.levelHigh))
                return false;
    }
    return true;
}

bool ReadWhole(const uint8_t* bytes, size_t size, SubstanceKitPackage& package)
{
    // The shortest package is 12 bytes: the mark, the version and a graph count of 0.
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    PackageReader reader(bytes + 4, size - 4);
    uint32_t count;
    // An empty graph still takes 24 bytes: name length, two sizes and three counts.
    if (!reader.Word(package.version) || (package.version != 1 && package.version != 2) || !reader.Count(count, 24))
        return false;
    package.graphs.resize(count);
    for (SubstanceKitGraph& graph : package.graphs)
        if (!ReadGraph(reader, graph))
            return false;
    if (package.version == 2 && !ReadLinkedParts(reader, package))
        return false;
    // Bytes left over after the last record make the package invalid too.
    return reader.AtEnd();
}

// Appends to a growing buffer and has no failure result. Limits such as the string length are the
// reader's to enforce, so what is written has to keep within them to be readable again.
class PackageWriter
{
public:
    void Word(uint32_t value)
    {
        // The lowest byte goes first whatever the host: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Word(bits);
    }
    void Floats(const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
            Float(values[i]);
    }
    void Text(const std::string& text)
    {
        Word(uint32_t(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    }
    // Adds bytes without a length in front, as the mark at the start needs.
    void Raw(const void* bytes, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// The order of the calls is the format, and must stay the same as in ReadGraph.
void WriteGraph(PackageWriter& writer, const SubstanceKitGraph& graph)
{
    writer.Text(graph.name);
    writer.Word(graph.log2Width);
    writer.Word(graph.log2Height);
    writer.Word(uint32_t(graph.inputs.size()));
    for (const SubstanceKitGraphInput& input : graph.inputs)
    {
        writer.Word(input.uid);
        writer.Word(input.type);
        writer.Text(input.name);
        writer.Floats(input.defaultValue, 4);
    }
    writer.Word(uint32_t(graph.nodes.size()));
    for (const SubstanceKitNode& node : graph.nodes)
    {
        writer.Word(node.kind);
        writer.Word(node.sources[0]);
        writer.Word(node.sources[1]);
        for (const SubstanceKitParam& param : node.params)
        {
            writer.Word(param.inputUid);
            writer.Word(param.component);
            writer.Float(param.constant);
        }
    }
    writer.Word(uint32_t(graph.outputs.size()));
    for (const SubstanceKitGraphOutput& output : graph.outputs)
    {
        writer.Word(output.uid);
        writer.Word(output.node);
        writer.Text(output.name);
    }
}
} // namespace

bool ReadSubstanceKitPackage(const void* bytes, size_t size, SubstanceKitPackage& package)
{
    package = SubstanceKitPackage();
    // The package is emptied before the read and again after a failure, so the caller sees neither
    // old content nor a half-read graph.
    if (ReadWhole(static_cast<const uint8_t*>(bytes), size, package))
        return true;
    package = SubstanceKitPackage();
    return false;
}

std::vector<uint8_t> WriteSubstanceKitPackage(const SubstanceKitPackage& package)
{
    PackageWriter writer;
    writer.Raw(kMagic, 4);
    writer.Word(package.version);
    writer.Word(uint32_t(package.graphs.size()));
    for (const SubstanceKitGraph& graph : package.graphs)
        WriteGraph(writer, graph);
    // Constants and created outputs are written for version 2 only; in a version 1 package they
    // are left out without notice.
    if (package.version == 2)
    {
        writer.Word(uint32_t(package.constants.size()));
        for (const SubstanceKitConstant& constant : package.constants)
        {
            writer.Word(constant.uid);
            writer.Floats(constant.value, 4);
        }
        writer.Word(uint32_t(package.createdOutputs.size()));
        for (const SubstanceKitCreatedOutput& output : package.createdOutputs)
        {
            writer.Word(output.uid);
            writer.Word(output.format);
            writer.Word(output.mipmaps);
            writer.Word(output.shuffle.flags);
            for (const SubstanceKitShuffleChannel& channel : output.shuffle.channels)
            {
                writer.Word(channel.sourceUid);
                writer.Word(channel.sourceChannel);
                writer.Float(channel.levelLow);
                writer.Float(channel.levelHigh);
            }
        }
    }
    // Bytes() gives a reference to a member, so without the move the whole buffer would be copied
    // on return.
    return std::move(writer.Bytes());
}
