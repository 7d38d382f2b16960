/*
 * Describes one graph input of a procedural material and how it is stored. A SubstanceInput holds
 * its value as four floats plus a texture reference, and internalType decides how many of the
 * floats count and whether they are read as integers. The Transfer methods serve both reading and
 * writing; reading also restores the rules the code relies on, namely sorted UID sets and a
 * cleared cached flag. FindSubstanceInput picks an input out of the list by name or label.
 */
#pragma once

// The inputs of a procedural material's graph with their stored form.

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/PPtr.h"

class Texture2D;

// `ProceduralInputKind`: what the `type` field names.
enum ProceduralInputKind : int32_t
{
    kProceduralInputBoolean = 0,
    kProceduralInputEnum = 7,
    kProceduralInputTexture = 8,
};

// `SubstanceInputType`: the `internalType` field.
enum SubstanceInputType : int32_t
{
    kSubstanceInputFloat = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInt = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputInt2 = 8,
    kSubstanceInputInt3 = 9,
    kSubstanceInputInt4 = 10,
};

// Value components of an internal type (0 for the image and unknown types).
inline int GetSubstanceInputComponentCount(int internalType)
{
    // Indexed by the internal type, so the order must follow SubstanceInputType: type 8 gives 2,
    // while the image (5) and the unnamed 6 and 7 give 0.
    static const int8_t kCounts[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kCounts[internalType] : 0;
}
inline bool IsSubstanceInputInteger(int internalType)
{
    // The integer types are not contiguous: 4 stands apart from 8 to 10, and 5 between them is the
    // image.
    return internalType == kSubstanceInputInt ||
           (internalType >= kSubstanceInputInt2 && internalType <= kSubstanceInputInt4);
}

// A stored value as an integer, saturated (NaN gives 0).
inline int32_t SubstanceValueToInt(float value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // Converting an out-of-range float to an integer is undefined, so both bounds are tested
    // before the cast.
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // 2147483647 has no exact float and rounds up to 2147483648, so >= catches that value; the
    // next lower float, 2147483520, still converts.
    return value >= 2147483647.0f ? INT32_MAX : int32_t(value);
}

// Input flags.
enum SubstanceInputFlags : uint32_t
{
    // These bits are stored with the input's flags, so changing a value changes the meaning of
    // data already written.
    kSubstanceInputNeverHint = 0x1,
    kSubstanceInputModified = 0x2,
    kSubstanceInputCached = 0x4,
    kSubstanceInputForcePush = 0x8,
    kSubstanceInputClamp = 0x10,
};

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    String text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

// A set of UIDs, stored as a "set"; kept sorted and without repeats.
class SubstanceUIDSet : public TransferVector<uint32_t>
{
public:
    // Binary search needs the sorted order that Insert and Normalize keep; elements added any
    // other way must be followed by Normalize.
    bool Contains(uint32_t uid) const { return std::binary_search(begin(), end(), uid); }
    void Insert(uint32_t uid)
    {
        // Finds the first element not below uid, which is also where it belongs: 5 goes between 3
        // and 9 in {3, 9}, and a second 9 is dropped.
        auto at = std::lower_bound(begin(), end(), uid);
        if (at == end() || *at != uid)
            insert(at, uid);
    }
    void Normalize()
    {
        // unique removes only neighbouring repeats, so the sort has to come first.
        std::sort(begin(), end());
        erase(std::unique(begin(), end()), end());
    }
};
template <> struct SerializeTraits<SubstanceUIDSet>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction> static void Transfer(SubstanceUIDSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
        // Stored elements may come in any order or repeated; {7, 2, 7} becomes {2, 7} before
        // anything searches it.
        if constexpr (TransferFunction::IsReading())
            data.Normalize();
    }
};

struct SubstanceInput
{
    String name;
    String label;
    String group;
    String visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    TransferVector<String> componentLabels;
    // The defaults span the whole finite float range, so an input without stored limits is in
    // effect unbounded.
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0.0f;
    // A new input starts out marked for pushing, the same state a read one gets at the end of
    // Transfer.
    uint32_t flags = kSubstanceInputForcePush;
    SubstanceUIDSet alteredTexturesUID;
    TransferVector<SubstanceEnumItem> enumValues;
    // The UID the current linked assembly knows it by; not stored.
    uint32_t linkedUID = 0;

    bool IsFlagSet(uint32_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
    int GetComponentCount() const { return GetSubstanceInputComponentCount(internalType); }

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(visibleIf, "visibleIf");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        // A read input is not cached and is pushed at the next generation.
        if constexpr (TransferFunction::IsReading())
            flags = (flags & ~uint32_t(kSubstanceInputCached)) | kSubstanceInputForcePush;
    }
};

using SubstanceInputs = TransferVector<SubstanceInput>;

// The first input whose name is the text, else the first whose label is; null when none.
const SubstanceInput* FindSubstanceInput(const SubstanceInputs& inputs, const char* name);
SubstanceInput* FindSubstanceInput(SubstanceInputs& inputs, const char* name);
