/*
 * Turns plain shader records into the bytes of a Shader object in layers: one record per variant
 * and platform, one indexed blob of records per platform, and one run of the LZ4-compressed blobs.
 * BuildShader drives these steps and fills the serialized description alongside them;
 * WriteShaderObjectData then lays out both. The description names a program only by its index, so
 * the blobs of all platforms must hold their records in the same order.
 */
#include "Tools/Shaders/ShaderWriter.h"

#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Rendering/Shaders/ShaderProgramBlob.h"

namespace
{
// Shifts the bytes out lowest first, so the result does not depend on the host's byte order:
// 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The length word holds the unpadded size, so a reader has to skip the padding itself. Five bytes
// take 4 + 5 + 3 = 12. The padding is counted from the start of out, not from the data, so out
// must begin where the reader's alignment begins.
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    PutBytes(out, text.data(), text.size());
}

// The order of the six words after the name is part of the record format; the matrix flag takes a
// whole word too, which keeps the record aligned.
void PutParameter(std::vector<uint8_t>& out, const ShaderParameterText& p)
{
    PutText(out, p.name);
    for (int32_t v : {p.dataType, p.rows, p.columns, p.isMatrix ? 1 : 0, p.arraySize, p.index})
        PutU32(out, static_cast<uint32_t>(v));
}

void FillTags(SerializedTagMap& map, const std::vector<std::pair<std::string, std::string>>& tags)
{
    for (const auto& tag : tags)
        map.Add(tag.first.c_str(), tag.second.c_str());
}

// What a platform without a text of its own runs.
const ShaderProgramText kTrivialProgram{0, ""};
} // namespace

// The name doubles as the description, and the texture default is filled in whatever the type is.
SerializedProperty MakeShaderProperty(const char* name, int type, float x, float y, float z, float w,
                                      const char* defaultTexture, int textureDimension)
{
    SerializedProperty property;
    property.m_Name = String(name);
    property.m_Description = String(name);
    property.m_Type = type;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    property.m_DefTexture.m_DefaultName = String(defaultTexture);
    property.m_DefTexture.m_TexDim = textureDimension;
    return property;
}

ShaderText MakeSimpleShaderText(const char* name, const char* glslVertex, const char* glslFragment)
{
    ShaderText text;
    text.name = name;
    ShaderSubShaderText subShader;
    ShaderPassText pass;
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        ShaderVariantText variant;
        const char* code = stage == kShaderStageVertex ? glslVertex : glslFragment;
        // Every default platform of the ShaderText gets the same text and program type.
        for (uint32_t platform : text.platforms)
            variant.programs[platform] = ShaderProgramText{2, code};
        // Vertex channels are described for the vertex variant only; the fragment variant keeps an
        // empty list.
        if (stage == kShaderStageVertex)
            variant.channels = {{0, 0}};
        pass.stages[stage].push_back(variant);
    }
    subShader.passes.push_back(pass);
    text.subShaders.push_back(subShader);
    return text;
}

// Serializes one program with the description that goes with it. The fields have no tags, so a
// reader depends on exactly this order and on the counts written before each list.
std::vector<uint8_t> BuildProgramRecord(const ShaderVariantText& given, const ShaderProgramText& program)
{
    ShaderVariantText own;
    if (program.ownDescription)
    {
        // Keywords and source mask belong to the variant, so they are carried over even when the
        // program brings its own description. The hardware tier is not copied because no record
        // holds it.
        own.keywords = given.keywords;
        own.sourceMask = given.sourceMask;
        own.channels = program.channels;
        own.parameters = program.parameters;
        own.constantBuffers = program.constantBuffers;
        own.bindings = program.bindings;
    }
    // A reference to one of the two, so own is declared outside the if to live as long as it is
    // used.
    const ShaderVariantText& variant = program.ownDescription ? own : given;
    std::vector<uint8_t> out;
    PutU32(out, kProgramRecordMagic);
    PutU32(out, static_cast<uint32_t>(program.programType));
    for (int i = 0; i < 4; ++i)
        PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(variant.keywords.size()));
    for (const std::string& keyword : variant.keywords)
        PutText(out, keyword);
    PutBytes(out, program.code.data(), program.code.size());
    PutU32(out, variant.sourceMask);
    PutU32(out, static_cast<uint32_t>(variant.channels.size()));
    for (const auto& channel : variant.channels)
    {
        PutU32(out, channel.first);
        PutU32(out, channel.second);
    }
    // Group 0 holds the loose parameters.
    PutU32(out, static_cast<uint32_t>(variant.constantBuffers.size() + 1));
    // The loose parameters are written in the same shape as a constant buffer: name, size,
    // parameter count, parameters. That is why the count above is one higher than the number of
    // buffers: two buffers give 3.
    PutText(out, "");
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(variant.parameters.size()));
    for (const ShaderParameterText& p : variant.parameters)
        PutParameter(out, p);
    for (const ShaderConstantBufferText& buffer : variant.constantBuffers)
    {
        PutText(out, buffer.name);
        PutU32(out, buffer.size);
        PutU32(out, static_cast<uint32_t>(buffer.parameters.size()));
        for (const ShaderParameterText& p : buffer.parameters)
            PutParameter(out, p);
    }
    PutU32(out, static_cast<uint32_t>(variant.bindings.size()));
    for (const ShaderBindingText& binding : variant.bindings)
    {
        PutText(out, binding.name);
        PutU32(out, static_cast<uint32_t>(binding.kind));
        PutU32(out, static_cast<uint32_t>(binding.index));
        PutU32(out, binding.extra);
    }
    return out;
}

// Lays out a record count, then an offset and length for each record, then the records themselves.
// Offsets are counted from the start of the blob.
std::vector<uint8_t> BuildProgramBlob(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(records.size()));
    // The first record follows the table: with two records it starts at 4 + 2 * 8 = 20.
    uint32_t offset = static_cast<uint32_t>(4 + records.size() * 8);
    for (const std::vector<uint8_t>& record : records)
    {
        PutU32(out, offset);
        PutU32(out, static_cast<uint32_t>(record.size()));
        // The table keeps the true length while the offset moves on by the rounded one: a 10-byte
        // record at 20 puts the next at 32. This must agree with the padding written below, which
        // it does because the table itself ends on a multiple of four.
        offset += static_cast<uint32_t>((record.size() + 3) & ~size_t(3));
    }
    for (const std::vector<uint8_t>& record : records)
    {
        out.insert(out.end(), record.begin(), record.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> CompressProgramBlob(const std::vector<uint8_t>& blob)
{
    Compressor* compressor = CreateCompressor(kCompressionLz4, kMemShader);
    if (compressor == nullptr)
        return {};
    std::vector<uint8_t> out(compressor->GetMaxCompressedSize(blob.size()));
    // Goes in as the capacity of out and comes back as the number of bytes used, to which out is
    // then cut.
    size_t size = out.size();
    const bool compressed = compressor->Compress(blob.data(), blob.size(), out.data(), &size);
    // Destroyed before the result is checked, so the failure path releases it as well.
    DestroyCompressor(compressor);
    if (!compressed)
        return {};
    out.resize(size);
    return out;
}

// Walks subshaders, passes, stages and variants once, filling the description and collecting the
// program records, and only then packs the records platform by platform.
BuiltShader BuildShader(const ShaderText& text)
{
    BuiltShader built;
    SerializedShader& d = built.description;
    d.m_Name = String(text.name.c_str());
    d.m_FallbackName = String(text.fallback.c_str());
    d.m_DisableNoSubshadersMessage = text.disableNoSubshadersMessage;
    for (const SerializedProperty& property : text.properties)
        d.m_PropInfo.m_Props.push_back(property);
    for (const auto& dependency : text.dependencies)
        d.m_Dependencies.push_back(
            SerializedShaderDependency{String(dependency.first.c_str()), String(dependency.second.c_str())});

    // Indexed by platform, then by blob index; the innermost vector is the bytes of one record.
    std::vector<std::vector<std::vector<uint8_t>>> records(text.platforms.size());
    for (const ShaderSubShaderText& subText : text.subShaders)
    {
        SerializedSubShader subShader;
        subShader.m_LOD = subText.lod;
        FillTags(subShader.m_Tags, subText.tags);
        for (const ShaderPassText& passText : subText.passes)
        {
            SerializedPass pass;
            pass.m_Type = passText.type;
            pass.m_State = passText.state;
            pass.m_UseName = String(passText.useName.c_str());
            pass.m_Name = String(passText.grabName.c_str());
            pass.m_TextureName = String(passText.grabTextureName.c_str());
            FillTags(pass.m_Tags, passText.grabTags);
            for (int slot = 1; slot < kShaderStageSlotCount; ++slot)
            {
                if (passText.stages[slot].empty())
                    continue;
                // Slot 0 is never visited, so the lowest bit that can be set is bit 1; a pass with
                // stages in slots 1 and 2 gets mask 6.
                pass.m_ProgramMask |= 1u << slot;
                for (const ShaderVariantText& variantText : passText.stages[slot])
                {
                    SerializedSubProgram variant;
                    // Read before this variant's records are added. Each variant adds one record
                    // to every platform, so the size of the first list is the right index for all
                    // of them. This needs at least one platform in the text.
                    variant.m_BlobIndex = static_cast<uint32_t>(records[0].size());
                    variant.m_ShaderHardwareTier = variantText.hardwareTier;
                    for (const std::string& keyword : variantText.keywords)
                        variant.m_Keywords.Set(KeywordRegistry::GetOrCreate(keyword.c_str()));
                    for (size_t p = 0; p < text.platforms.size(); ++p)
                    {
                        const auto found = variantText.programs.find(text.platforms[p]);
                        // A platform with no text still gets a record; skipping it would shift the
                        // indices of all later variants in that platform's blob.
                        const ShaderProgramText& program =
                            found != variantText.programs.end() ? found->second : kTrivialProgram;
                        // The description has room for one program type, so the first platform's
                        // is used; the others keep theirs in their own records.
                        if (p == 0)
                            variant.m_GpuProgramType = static_cast<int8_t>(program.programType);
                        records[p].push_back(BuildProgramRecord(variantText, program));
                    }
                    pass.programs[slot].m_SubPrograms.push_back(variant);
                }
            }
            subShader.m_Passes.push_back(pass);
        }
        d.m_SubShaders.push_back(subShader);
    }

    // Entry p of the platform, offset and length lists describes the same blob. The offset is
    // taken before the bytes are appended, and blobs follow each other without padding: compressed
    // sizes of 100 and 60 give offsets 0 and 100.
    for (size_t p = 0; p < text.platforms.size(); ++p)
    {
        built.blobs.push_back(BuildProgramBlob(records[p]));
        const std::vector<uint8_t> compressed = CompressProgramBlob(built.blobs.back());
        built.platforms.push_back(text.platforms[p]);
        built.offsets.push_back(static_cast<uint32_t>(built.compressedBlob.size()));
        built.compressedLengths.push_back(static_cast<uint32_t>(compressed.size()));
        built.decompressedLengths.push_back(static_cast<uint32_t>(built.blobs.back().size()));
        built.compressedBlob.insert(built.compressedBlob.end(), compressed.begin(), compressed.end());
    }
    return built;
}

// Writes the fields in the order in which the object is read back, so the order of the transfers
// must not change.
std::vector<uint8_t> WriteShaderObjectData(const BuiltShader& shader, const std::string& name, bool baked,
                                           const std::vector<int64_t>& dependencies)
{
    DynamicArray<uint8_t> buffer(kMemSerialization);
    {
        BinaryWriteTransfer transfer(buffer, 0);
        String objectName(name.c_str());
        SerializedShader description = shader.description;
        transfer.Transfer(objectName, "m_Name");
        transfer.Transfer(description, "m_ParsedForm");
        // Four parallel arrays, each written with its own length.
        for (const std::vector<uint32_t>* words :
             {&shader.platforms, &shader.offsets, &shader.compressedLengths, &shader.decompressedLengths})
        {
            DynamicArray<uint32_t> array(kMemShader);
            array.Assign(words->data(), words->size());
            transfer.Transfer(array, "array");
        }
        DynamicArray<uint8_t> blob(kMemShader);
        blob.Assign(shader.compressedBlob.data(), shader.compressedBlob.size());
        transfer.Transfer(blob, "compressedBlob");
        // The compressed blob can have any length, so the stream is aligned again before the next
        // integer.
        transfer.Align();
        // The dependencies, as pointers into the same file.
        transfer.WriteInt(int32_t(dependencies.size()));
        for (int64_t localID : dependencies)
        {
            // File id 0 stands for the file that holds this object, so the local id serves as the
            // path id.
            int32_t fileID = 0;
            int64_t pathID = localID;
            transfer.TransferBasicData(fileID);
            transfer.TransferBasicData(pathID);
        }
        transfer.Transfer(baked, "m_ShaderIsBaked");
        // The flag is a bool, so the end of the object is padded out after it.
        transfer.Align();
    }
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}
