/*
 * Converts between UTF-8 and UTF-16 over raw buffers, with wrappers that size the engine's
 * containers, and repairs ill-formed UTF-8. Towards UTF-16, each sequence is measured by its lead
 * byte, checked, decoded and stored as one unit. Towards UTF-8, both public variants share one
 * encoder and differ only in how they treat unpaired surrogates. The container wrappers first size
 * the output for the worst case and then trim it to what was written. The repair function uses its
 * own sequence check and does not go through UTF-16.
 */
#include "Runtime/Foundation/Strings/UTF8.h"

#include <cstring>

#include "Runtime/Foundation/Strings/String.h"

namespace
{
// The length of the well-formed UTF-8 sequence at text (no overlong forms, no
// surrogates, nothing above U+10FFFF) within the available bytes, or 0.
size_t WellFormedSequenceLength(const unsigned char* text, size_t available)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    // Two-byte leads start at 0xC2 because 0xC0 and 0xC1 could only encode values below 0x80,
    // which one byte already covers.
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // Must come before the read of text[1]: a lead byte at the very end has nothing after it.
    if (length == 0 || length > available)
        return 0;
    const unsigned char second = text[1];
    // Four leads narrow the range of the second byte: 0xE0 and 0xF0 raise the lower bound against
    // overlong forms, 0xED and 0xF4 lower the upper one against surrogates and values above
    // U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Sequence length announced by a lead byte.
inline size_t SequenceLength(uint8_t lead)
{
    // Only the announced length is answered here, not validity: a stray continuation byte such as
    // 0x80 yields 1, and leads from 0xF8 up yield 5 or 6, which IsLegalSequence refuses.
    if (lead >= 0xFC)
        return 6;
    if (lead >= 0xF8)
        return 5;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Well-formedness of one complete sequence of the announced length.
bool IsLegalSequence(const uint8_t* s, size_t length)
{
    if (length > 4)
        return false;
    // Continuation bytes after the second one.
    for (size_t i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        const uint8_t second = s[1];
        if (second > 0xBF)
            return false;
        switch (s[0])
        {
        case 0xE0:
            // A smaller second byte would encode a value below 0x800, which belongs in two bytes.
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            // A smaller second byte would encode a value below 0x10000, which belongs in three
            // bytes.
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            if (second < 0x80)
                return false;
            break;
        }
    }
    return !(s[0] >= 0x80 && s[0] < 0xC2) && s[0] <= 0xF4;
}

// The mask table is indexed by length, so only 1 to 4 may arrive; IsLegalSequence has to run
// first. Example: E2 82 AC starts as 0x02, becomes 0x82 and then 0x20AC.
uint32_t DecodeSequence(const uint8_t* s, size_t length)
{
    static constexpr uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t cp = s[0] & kLeadMask[length];
    for (size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (s[i] & 0x3F);
    return cp;
}
} // namespace

bool ConvertUTF8toUTF16Buffer(const char* utf8, size_t byteCount, uint16_t* output, size_t* unitCount)
{
    *unitCount = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* const end = s + byteCount;
    size_t written = 0;
    while (s < end)
    {
        // The loop condition guarantees the lead byte; the test below it guarantees the rest
        // before anything reads further.
        const size_t length = SequenceLength(*s);
        // An incomplete tail ends the conversion; what came before stands.
        if (length > static_cast<size_t>(end - s))
            break;
        // On this exit the unit count is still the 0 set at the start, although units may already
        // have been written to the output.
        if (!IsLegalSequence(s, length))
            return false;
        const uint32_t cp = DecodeSequence(s, length);
        s += length;
        const bool representable = cp <= 0xFFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        // One unit per sequence, whatever its length, is why byteCount units of output suffice. F0
        // 9F 98 80 decodes to 0x1F600 and is stored as the single unit 0xFFFD.
        output[written++] = static_cast<uint16_t>(representable ? cp : kReplacementCharacter);
    }
    *unitCount = written;
    return true;
}

namespace
{
// A surrogate pair turns two units into 4 bytes, any other unit gives at most 3. No terminator is
// written; the caller uses the returned count.
size_t EncodeUTF16AsUTF8(const uint16_t* units, size_t unitCount, char* output, bool wellFormed)
{
    uint8_t* out = reinterpret_cast<uint8_t*>(output);
    size_t written = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        uint32_t cp = units[i];
        // The bound on i + 1 is tested before the next unit is read, so a high surrogate at the
        // end counts as unpaired.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < unitCount && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // low half is then skipped.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (wellFormed && cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = kReplacementCharacter;
        }
        if (cp < 0x80)
        {
            out[written++] = static_cast<uint8_t>(cp);
        }
        else if (cp < 0x800)
        {
            out[written++] = static_cast<uint8_t>(0xC0 | (cp >> 6));
            out[written++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
        else if (cp <= 0xFFFF)
        {
            // The value is split into 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out[written++] = static_cast<uint8_t>(0xE0 | (cp >> 12));
            out[written++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            out[written++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
        else
        {
            out[written++] = static_cast<uint8_t>(0xF0 | (cp >> 18));
            out[written++] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
            out[written++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
            out[written++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
    }
    return written;
}
} // namespace

size_t ConvertUTF16toUTF8Buffer(const uint16_t* units, size_t unitCount, char* output)
{
    return EncodeUTF16AsUTF8(units, unitCount, output, false);
}

size_t ConvertUTF16toWellFormedUTF8Buffer(const uint16_t* units, size_t unitCount, char* output)
{
    return EncodeUTF16AsUTF8(units, unitCount, output, true);
}

bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, DynamicArray<uint16_t>& output)
{
    if (!output.Resize(byteCount))
    {
        output.Resize(0);
        return false;
    }
    size_t units = 0;
    const bool ok = ConvertUTF8toUTF16Buffer(utf8, byteCount, output.Data(), &units);
    // Trims the worst-case size; after an ill-formed input units is 0, so the array ends up empty.
    output.Resize(units);
    return ok;
}

bool ConvertUTF8StringToUTF16(const String& text, DynamicArray<uint16_t>& output)
{
    return ConvertUTF8toUTF16(text.CStr(), text.Length(), output);
}

bool ConvertUTF16toUTF8(const DynamicArray<uint16_t>& units, String& output)
{
    // The division keeps units.Size() * 4 from wrapping, which would reserve too little for the
    // raw encoder.
    if (units.Size() > (SIZE_MAX - 1) / 4 || !output.Resize(units.Size() * 4))
    {
        output.Resize(0);
        return false;
    }
    const size_t bytes = ConvertUTF16toUTF8Buffer(units.Data(), units.Size(), output.GetMutableData());
    output.Resize(bytes);
    return true;
}

String ReplaceIllFormedUTF8(const char* text)
{
    return ReplaceIllFormedUTF8(text, text != nullptr ? strlen(text) : 0);
}

String ReplaceIllFormedUTF8(const char* text, size_t byteCount)
{
    String result;
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    // A null text gives an empty range, whatever byteCount says.
    const auto* const end = at + (text != nullptr ? byteCount : 0);
    while (at < end)
    {
        const size_t length = WellFormedSequenceLength(at, size_t(end - at));
        if (length == 0)
        {
            result.Append("\xEF\xBF\xBD");
            // Only one byte is skipped, so the next one is examined as a possible start. A text
            // ending in the cut sequence E2 82 gets two replacement characters.
            ++at;
            continue;
        }
        result.Append(reinterpret_cast<const char*>(at), length);
        at += length;
    }
    return result;
}
