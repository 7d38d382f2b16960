/*
 * Expands a compact shader stream into SPIR-V words in one forward pass. DecodeCompactSpirv checks
 * the 24-byte header, writes the five words of the module header and then lets Decoder take one
 * instruction after another until the input ends. How the operands of an instruction are coded is
 * looked up by opcode in a table built at compile time. Ids are stored as differences, so the
 * decoder carries the last result id and the last decorated id along, and an instruction cannot be
 * decoded on its own or out of order. Output goes through Emit, which stops at the declared size.
 */
#include "Runtime/GfxDevice/vulkan/CompactSpirv.h"

#include "Runtime/Foundation/Utilities/LoadLittleEndian.h"

namespace
{
constexpr uint32_t kSpirvMagic = 0x07230203;
constexpr int kTableOpcodes = 331; // opcodes above 330: raw operands only

// What the compact form stores for each opcode.
struct OpcodeInfo
{
    bool hasType;
    bool hasResult;
    int8_t deltaOperands; // negative: zigzag-coded deltas
    // Coding of the words left after type, result and deltas: varints when true, raw four-byte
    // words when false. A default entry therefore copies its operands unchanged.
    bool varintOperands;
};

struct OpcodeGroup
{
    bool hasType;
    bool hasResult;
    int8_t deltaOperands;
    bool varintOperands;
    const char* opcodes; // comma-separated numbers and ranges
};

// clang-format off
constexpr OpcodeGroup kGroups[] = {
    {true, true, 0, false, "1,9,18,40-43,46-50,52,53,55,58,60,66-70,76,84-86,108,125,153,192,193,206-217,222,223,"
                           "226,227,229-245,258,259,261-279,282-286,289-296,299,300,303,304,318,320-327,330"},
    {true, true, 0, true, "12,45,54,59,65,328"},
    {true, true, 9, false, "44,51,57,80"},
    {true, true, 1, false, "83,100-102,104,106,107,109-122,124,126,127,154-160,168,200,204,205,316"},
    {true, true, 1, true, "61,77,81,123"},
    {true, true, 2, false, "103,105,128-152,161-167,170-191,194-199"},
    {true, true, 2, true, "13,78,79,82,87,88,91,92,95,98,305,306,309,310,313"},
    {true, true, 3, false, "169,202,203"},
    {true, true, 3, true, "89,90,93,94,96,97,307,308,311,312,314,315"},
    {true, true, 4, false, "201"},
    {false, true, 0, false, "11,73,248"},
    {false, true, 0, true, "19-38"},
    {false, false, 0, true, "3,8,14-17,39,71,72"},
    {false, false, 2, true, "62"},
    {false, false, 3, true, "99"},
    {false, false, -3, false, "224"},
    {false, false, -2, false, "225"},
    {false, false, -2, true, "246,329"},
    {false, false, -1, true, "247"},
    {false, false, -1, false, "249"},
    {false, false, -3, true, "250"},
    // Everything else (0, 2, 4-7, 10, 56, ...): raw operands only.
};
// clang-format on

struct OpcodeTable
{
    OpcodeInfo entries[kTableOpcodes] = {};

    // Parses the group strings during constant evaluation: "9,18,40-43" fills entries 9, 18 and 40
    // to 43. The strings may hold digits, hyphens and commas and nothing else, since another
    // character would not move p forward. An opcode above 330 would write outside the array, which
    // constant evaluation rejects, so kTableOpcodes has to grow with the list.
    constexpr OpcodeTable()
    {
        for (const OpcodeGroup& g : kGroups)
        {
            const char* p = g.opcodes;
            while (*p)
            {
                int first = 0;
                while (*p >= '0' && *p <= '9')
                    first = first * 10 + (*p++ - '0');
                int last = first;
                if (*p == '-')
                {
                    ++p;
                    last = 0;
                    while (*p >= '0' && *p <= '9')
                        last = last * 10 + (*p++ - '0');
                }
                for (int op = first; op <= last; ++op)
                    entries[op] = {g.hasType, g.hasResult, g.deltaOperands, g.varintOperands};
                if (*p == ',')
                    ++p;
            }
        }
    }
};
constexpr OpcodeTable kOpcodeTable;

// Codes that stand for other opcodes; every other code is the opcode itself.
uint32_t CodeToOpcode(uint32_t code)
{
    // Each pair works in both directions: code 1 means opcode 61 and code 61 means opcode 1, so no
    // opcode is left without a code. A number may stand in one pair only, or the mapping is no
    // longer reversible.
    static constexpr uint32_t kSwaps[][2] = {{0, 71},  {1, 61}, {2, 62},   {3, 65},   {4, 79},  {7, 72},
                                             {8, 248}, {9, 59}, {10, 133}, {11, 129}, {14, 32}, {15, 127}};
    for (const auto& s : kSwaps)
    {
        if (code == s[0])
            return s[1];
        if (code == s[1])
            return s[0];
    }
    return code;
}

inline uint32_t Zigzag(uint32_t v)
{
    // Unsigned form of a signed difference, with the sign in the lowest bit: 0, 1, 2, 3 become 0,
    // -1, 1, -2 modulo 2^32.
    return (v >> 1) ^ (0u - (v & 1));
}

class Decoder
{
public:
    Decoder(const uint8_t* data, size_t size, uint32_t* out, size_t outWords)
        : m_Data(data), m_Size(size), m_Pos(kCompactSpirvHeaderSize), m_Out(out), m_OutWords(outWords)
    {
    }

    bool AtEnd() const { return m_Pos >= m_Size; }
    size_t WordsWritten() const { return m_Written; }

    bool Emit(uint32_t word)
    {
        if (m_Written >= m_OutWords)
            return false;
        m_Out[m_Written++] = word;
        return true;
    }

    // Base-128 little-endian; at the end of the stream the bits read so far
    // (0 when none). Bits beyond the 32nd are dropped.
    uint32_t ReadVarint()
    {
        uint32_t value = 0;
        for (unsigned shift = 0; m_Pos < m_Size; shift += 7)
        {
            const uint8_t b = m_Data[m_Pos++];
            // The fifth byte arrives at shift 28 and gives four bits; longer runs are consumed
            // without shifting, because a shift by 32 or more is undefined. The bytes 0xAC 0x02
            // give 44 + (2 << 7) = 300.
            if (shift < 32)
                value |= static_cast<uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        return value;
    }

    bool ReadByte(uint8_t* b)
    {
        if (m_Pos >= m_Size)
            return false;
        *b = m_Data[m_Pos++];
        return true;
    }

    bool ReadRaw(uint32_t* word)
    {
        // The subtraction cannot wrap: ReadHeader has ensured at least 24 bytes, where m_Pos
        // starts, and the reads never move m_Pos beyond m_Size.
        if (m_Size - m_Pos < 4)
            return false;
        *word = LoadLE32(m_Data + m_Pos);
        m_Pos += 4;
        return true;
    }

    bool DecodeInstruction();

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos;
    uint32_t* m_Out;
    size_t m_OutWords;
    size_t m_Written = 0;
    uint32_t m_LastResult = 0;
    uint32_t m_LastDecorationTarget = 0;
};

bool Decoder::DecodeInstruction()
{
    const uint32_t h = ReadVarint();
    // The low byte holds the low four bits of the code and of the word count, so frequent short
    // instructions need a single byte. The byte 0x01 has count 1 and code 1, which is opcode 61;
    // the 3 words added back make it 4, and 0x0004003D is emitted.
    uint32_t wordCount = (((h >> 20) << 4) | ((h >> 4) & 15)) + 1;
    const uint32_t code = (((h >> 8) & 4095) << 4) | (h & 15);
    const uint32_t opcode = CodeToOpcode(code);
    // Operands the compact form leaves out are counted back in.
    if (opcode == 79 || opcode == 13)
        wordCount += 4;
    else if (opcode == 71)
        wordCount += 2;
    else if (opcode == 61 || opcode == 65)
        wordCount += 3;

    // Opcode 13 is the stream's own mark for a shuffle with packed components; the module receives
    // an ordinary opcode 79.
    const bool compactShuffle = opcode == 13;
    const uint32_t emittedOpcode = compactShuffle ? 79 : opcode;
    if (!Emit(emittedOpcode | (wordCount << 16)))
        return false;
    uint32_t words = 1;

    const OpcodeInfo info = opcode < kTableOpcodes ? kOpcodeTable.entries[opcode] : OpcodeInfo{};
    if (info.hasType)
    {
        if (!Emit(ReadVarint()))
            return false;
        ++words;
    }
    if (info.hasResult)
    {
        // The step may be negative: after id 20 the varint 3 means -2 and gives 18. m_LastResult
        // is updated before the operands are read, so their differences count from this
        // instruction's own result.
        m_LastResult += Zigzag(ReadVarint());
        if (!Emit(m_LastResult))
            return false;
        ++words;
    }
    if (opcode == 71 || opcode == 72)
    {
        // Decorations keep a running base of their own, shared by both opcodes, as their targets
        // are unrelated to the latest result id.
        m_LastDecorationTarget += ReadVarint();
        if (!Emit(m_LastDecorationTarget))
            return false;
        ++words;
    }

    const int delta = info.deltaOperands;
    const uint32_t deltaCount = static_cast<uint32_t>(delta < 0 ? -delta : delta);
    // A positive table entry reaches back from the last result: 20 with varint 3 gives 17. A
    // negative one is zigzag-coded and can also name an id still to come: 20 with varint 1 gives
    // 21.
    for (uint32_t i = 0; i < deltaCount && words < wordCount; ++i, ++words)
    {
        uint32_t v = ReadVarint();
        if (delta < 0)
            v = Zigzag(v);
        if (!Emit(m_LastResult - v))
            return false;
    }

    if (compactShuffle && wordCount <= 9)
    {
        // Up to four 2-bit component indices in one byte, highest bits first.
        uint8_t b;
        if (!ReadByte(&b))
            return false;
        // Five words are already out, so a word count of 7 takes two components and 9 takes four.
        // The byte 0x1B yields 0, 1, 2, 3.
        for (uint32_t i = 0; i < 4 && wordCount > 5 + i; ++i)
            if (!Emit((b >> (6 - 2 * i)) & 3))
                return false;
        return true;
    }

    // A count larger than the stream can fill ends here through a failing Emit or ReadRaw.
    for (; words < wordCount; ++words)
    {
        uint32_t word;
        if (info.varintOperands)
            word = ReadVarint();
        else if (!ReadRaw(&word))
            return false;
        if (!Emit(word))
            return false;
    }
    return true;
}

bool ReadHeader(const void* data, size_t byteSize, uint32_t fields[6])
{
    if (data == nullptr || byteSize < kCompactSpirvHeaderSize)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (int i = 0; i < 6; ++i)
        fields[i] = LoadLE32(p + 4 * i);
    return fields[0] == kCompactSpirvMagic && (fields[1] == 0x00010000 || fields[1] == 0x00010100);
}
} // namespace

size_t CompactSpirvDecodedSize(const void* data, size_t byteSize)
{
    uint32_t fields[6];
    return ReadHeader(data, byteSize, fields) ? fields[5] : 0;
}

bool DecodeCompactSpirv(const void* data, size_t byteSize, uint32_t* output, size_t outputCapacityBytes)
{
    uint32_t fields[6];
    if (!ReadHeader(data, byteSize, fields))
        return false;
    const size_t declared = fields[5];
    if (declared == 0 || output == nullptr || outputCapacityBytes < declared)
        return false;

    // The capacity is the declared size, not the caller's larger buffer. A size that is not a
    // multiple of 4 rounds down here and then fails the final comparison.
    Decoder decoder(static_cast<const uint8_t*>(data), byteSize, output, declared / 4);
    // Module header: SPIR-V magic, then version, generator, id bound, schema.
    if (!decoder.Emit(kSpirvMagic))
        return false;
    for (int i = 1; i <= 4; ++i)
        if (!decoder.Emit(fields[i]))
            return false;
    // A stream with no instructions is just the five header words, 20 bytes.
    if (decoder.AtEnd())
        return declared == 20;

    while (!decoder.AtEnd())
        if (!decoder.DecodeInstruction())
            return false;
    return decoder.WordsWritten() * 4 == declared;
}
