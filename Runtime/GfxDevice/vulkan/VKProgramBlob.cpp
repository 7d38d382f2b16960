/*
 * Splits a program blob into its stages, loads the SPIR-V words of one stage and rewrites a small
 * uniform block in them into push constants. The rewrite first walks the declarations and gathers
 * sizes, pointer types and decorations, then picks the block's variable and finds the access
 * chains into it. It writes to the code only after its checks have passed. Single words are
 * patched in place, while insertions and removals are collected as edits and applied last, so the
 * positions gathered by the walk stay usable until then.
 */
#include "Runtime/GfxDevice/vulkan/VKProgramBlob.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/GfxDevice/vulkan/CompactSpirv.h"

namespace
{
// SPIR-V opcodes, decorations and storage classes the rewrite reads.
enum : uint32_t
{
    kOpName = 5,
    kOpTypeInt = 21,
    kOpTypeFloat = 22,
    kOpTypeVector = 23,
    kOpTypeMatrix = 24,
    kOpTypeArray = 28,
    kOpTypeStruct = 30,
    kOpTypePointer = 32,
    kOpConstant = 43,
    kOpFunction = 54,
    kOpVariable = 59,
    kOpAccessChain = 65,
    kOpInBoundsAccessChain = 66,
    kOpPtrAccessChain = 67,
    kOpDecorate = 71,
    kOpMemberDecorate = 72,
    kDecorationBinding = 33,
    kDecorationDescriptorSet = 34,
    kDecorationOffset = 35,
    kStorageUniform = 2,
    kStoragePushConstant = 9,
    kSpirvMagic = 0x07230203,
};

// What the walk over the declarations gathers, keyed by id. Fields ending in At hold the word
// position of an instruction, valid only until the first insertion or removal.
struct SpirvInfo
{
    std::unordered_map<uint32_t, uint32_t> typeSizes;
    std::unordered_map<uint32_t, uint32_t> constants;
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> pointers; // id -> storage class, pointee
    std::unordered_map<uint32_t, size_t> pointerAt;
    std::unordered_map<uint64_t, uint32_t> memberOffsets; // struct << 32 | member
    std::unordered_map<uint32_t, uint32_t> sets, bindings;
    std::unordered_map<uint32_t, size_t> setAt, bindingAt;
};

// Gives 0 for an unknown id. A block whose size works out as 0 is not chosen, so a type the walk
// does not know is no error.
uint32_t Lookup(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t id)
{
    const auto found = map.find(id);
    return found != map.end() ? found->second : 0;
}

// Handles one declaration, w pointing at its first word. Sizes build on those of earlier ids,
// which works because SPIR-V puts decorations and the parts of a type ahead of the type itself.
void RecordInstruction(SpirvInfo& info, const uint32_t* w, uint32_t count, size_t at)
{
    const uint32_t op = w[0] & 0xFFFF;
    switch (op)
    {
    case kOpTypeInt:
    case kOpTypeFloat:
        if (count >= 3)
            info.typeSizes[w[1]] = w[2] / 8;
        break;
    // A vector of three 32-bit floats gives 4 * 3 = 12 bytes, a matrix of four 16-byte columns 16
    // * 4 = 64.
    case kOpTypeVector:
    case kOpTypeMatrix:
        if (count >= 4)
            info.typeSizes[w[1]] = Lookup(info.typeSizes, w[2]) * w[3];
        break;
    case kOpTypeArray:
        if (count >= 4)
            info.typeSizes[w[1]] = Lookup(info.typeSizes, w[2]) * Lookup(info.constants, w[3]);
        break;
    case kOpTypeStruct:
        if (count >= 3)
        {
            // The words are the opcode, the id and then the members, so the last member has index
            // count - 3. With that member at offset 64 and 16 bytes long, the size is 80.
            const uint32_t last = count - 3;
            const auto offset = info.memberOffsets.find((uint64_t(w[1]) << 32) | last);
            info.typeSizes[w[1]] =
                (offset != info.memberOffsets.end() ? offset->second : 0) + Lookup(info.typeSizes, w[count - 1]);
        }
        break;
    case kOpTypePointer:
        if (count >= 4)
        {
            info.pointers[w[1]] = {w[2], w[3]};
            info.pointerAt[w[1]] = at;
        }
        break;
    case kOpConstant:
        // Only the first word of the value is kept; array lengths are read from it.
        if (count >= 4)
            info.constants[w[2]] = w[3];
        break;
    case kOpDecorate:
        if (count >= 4 && w[2] == kDecorationDescriptorSet)
        {
            info.sets[w[1]] = w[3];
            info.setAt[w[1]] = at;
        }
        else if (count >= 4 && w[2] == kDecorationBinding)
        {
            info.bindings[w[1]] = w[3];
            info.bindingAt[w[1]] = at;
        }
        break;
    case kOpMemberDecorate:
        if (count >= 5 && w[3] == kDecorationOffset)
            info.memberOffsets[(uint64_t(w[1]) << 32) | w[2]] = w[4];
        break;
    default:
        break;
    }
}

// Every instruction of the module, as (position, word count); false when a
// length runs past the end or is 0.
template <typename Visit> bool ForEachInstruction(const std::vector<uint32_t>& code, Visit visit)
{
    // The five header words are skipped. A visitor that returns false ends the walk early, which
    // still counts as success.
    for (size_t at = 5; at < code.size();)
    {
        const uint32_t count = code[at] >> 16;
        if (count == 0 || at + count > code.size())
            return false;
        if (!visit(at, count))
            return true;
        at += count;
    }
    return true;
}

bool IsAccessChain(uint32_t op)
{
    return op == kOpAccessChain || op == kOpInBoundsAccessChain || op == kOpPtrAccessChain;
}

// Positions of the access chains rooted at the variable (chains of chains
// included); false for malformed code.
bool FindRootedChains(const std::vector<uint32_t>& code, uint32_t variable, std::vector<size_t>& chains)
{
    // A single forward pass relies on the base of a chain standing ahead of it in the code: each
    // chain found adds its result id as a new root.
    std::unordered_set<uint32_t> roots = {variable};
    return ForEachInstruction(code,
                              [&](size_t at, uint32_t count)
                              {
                                  if (IsAccessChain(code[at] & 0xFFFF) && count >= 4 && roots.count(code[at + 3]) != 0)
                                  {
                                      roots.insert(code[at + 2]);
                                      chains.push_back(at);
                                  }
                                  return true;
                              });
}

// Whether any instruction other than the pointer's definition, the debug
// names and the listed result-type slots refers to the id.
bool HasOtherUses(const std::vector<uint32_t>& code, uint32_t id, const std::unordered_set<size_t>& skippedSlots)
{
    bool used = false;
    ForEachInstruction(code,
                       [&](size_t at, uint32_t count)
                       {
                           const uint32_t op = code[at] & 0xFFFF;
                           if (op == kOpName || (op == kOpTypePointer && code[at + 1] == id))
                               return true;
                           // Operand words are compared without telling ids from literals. A
                           // literal that happens to equal the id counts as a use, which at worst
                           // leads to an extra pointer type.
                           for (uint32_t i = 1; i < count && !used; ++i)
                               used = code[at + i] == id && skippedSlots.count(at + i) == 0;
                           return !used;
                       });
    return used;
}

struct CodeEdit
{
    size_t at;
    // Words inserted at the position; with none, 4 words are removed there.
    std::vector<uint32_t> insert;
};

// Gives the slots (result-type words) the push-constant form of the Uniform
// pointer type they name: in place when nothing else uses that type, else
// through a new pointer type inserted after the old one.
void RetypeSlots(std::vector<uint32_t>& code, const SpirvInfo& info, uint32_t type, const std::vector<size_t>& slots,
                 std::vector<CodeEdit>& edits)
{
    const auto pointer = info.pointers.find(type);
    const auto at = info.pointerAt.find(type);
    if (pointer == info.pointers.end() || at == info.pointerAt.end() || pointer->second.first != kStorageUniform)
        return;
    const std::unordered_set<size_t> skipped(slots.begin(), slots.end());
    // The listed slots are to change anyway, so they do not count; any other use must keep the
    // Uniform class.
    if (!HasOtherUses(code, type, skipped))
    {
        code[at->second + 2] = kStoragePushConstant;
        return;
    }
    // Header word 3 is the id bound, above all ids in use, so its old value is free: a bound of 50
    // gives the new type id 50 and becomes 51.
    const uint32_t added = code[3]++;
    for (size_t slot : slots)
        code[slot] = added;
    // OpTypePointer is four words long, so the new type lands directly behind the old one, where
    // its pointee is already declared.
    edits.push_back(
        {at->second + 4, {(4u << 16) | kOpTypePointer, added, kStoragePushConstant, pointer->second.second}});
}
} // namespace

// The stage pointers point into data, which must outlive their use. On false, out may already hold
// the flags and some stages, so it counts only on true.
bool ReadProgramBlob(const uint8_t* data, size_t size, VKProgramBlob& out)
{
    out = VKProgramBlob();
    if (data == nullptr || size < kVKProgramBlobHeaderSize)
        return false;
    // 11 words make the 44 header bytes: the flags, then an offset and a byte count per stage, so
    // stage 1 reads words 3 and 4. Copying them avoids any demand on the alignment of data.
    uint32_t words[11];
    memcpy(words, data, sizeof(words));
    out.flags = words[0];
    for (int s = 0; s < kVKProgramStageCount; ++s)
    {
        const uint32_t offset = words[1 + 2 * s], bytes = words[2 + 2 * s];
        if (offset == 0 || bytes == 0)
            continue;
        // The sum is taken in 64 bits, since in 32 bits a large offset could wrap round and pass
        // the check.
        if (offset < kVKProgramBlobHeaderSize || bytes % 4 != 0 || uint64_t(offset) + bytes > size)
            return false;
        out.code[s] = data + offset;
        out.size[s] = bytes;
    }
    return true;
}

int32_t ConvertUniformBlockToPushConstants(std::vector<uint32_t>& code, uint32_t sizeLimit)
{
    if (code.size() < 5)
        return 0;
    SpirvInfo info;
    // Instructions start at word 5, so 0 can stand for no variable found.
    size_t variableAt = 0;
    bool malformed = false;
    // Types declared after the block (its access chains' pointers) are recorded too.
    for (size_t at = 5; at < code.size();)
    {
        const uint32_t count = code[at] >> 16, op = code[at] & 0xFFFF;
        if (count == 0 || at + count > code.size())
        {
            malformed = true;
            break;
        }
        // Types and global variables come ahead of the first function. The lengths inside the
        // functions are checked later, by FindRootedChains.
        if (op == kOpFunction)
            break;
        RecordInstruction(info, &code[at], count, at);
        if (op == kOpVariable && count >= 4 && code[at + 3] == kStorageUniform && variableAt == 0)
        {
            const auto pointer = info.pointers.find(code[at + 1]);
            const uint32_t size = pointer != info.pointers.end() ? Lookup(info.typeSizes, pointer->second.second) : 0;
            if (size != 0 && size <= sizeLimit)
                variableAt = at;
        }
        at += count;
    }
    if (malformed)
        return 0;
    if (variableAt == 0)
        return -1;
    const uint32_t variable = code[variableAt + 2], variableType = code[variableAt + 1];
    const auto setAt = info.setAt.find(variable), bindingAt = info.bindingAt.find(variable);
    std::vector<size_t> chains;
    // The two decorations go whole: they must be exactly four words each.
    if (setAt == info.setAt.end() || bindingAt == info.bindingAt.end() || (code[setAt->second] >> 16) != 4 ||
        (code[bindingAt->second] >> 16) != 4 || !FindRootedChains(code, variable, chains))
        return 0;
    // Set 1 and binding 3 give 0x70010003.
    const int32_t word = int32_t((Lookup(info.sets, variable) << 16) | Lookup(info.bindings, variable) | 0x70000000u);

    std::vector<CodeEdit> edits;
    // The failure returns all lie above this first write, so the code is either left alone or
    // rewritten to the end.
    code[variableAt + 3] = kStoragePushConstant;
    RetypeSlots(code, info, variableType, {variableAt + 1}, edits);
    // Grouping by result type hands RetypeSlots all slots of a type at once; one at a time, the
    // remaining slots would count as other uses.
    std::map<uint32_t, std::vector<size_t>> chainTypes;
    for (size_t at : chains)
        chainTypes[code[at + 1]].push_back(at + 1);
    for (const auto& [type, slots] : chainTypes)
        RetypeSlots(code, info, type, slots, edits);
    edits.push_back({setAt->second, {}});
    edits.push_back({bindingAt->second, {}});
    // From the back, so that earlier positions stay valid.
    // At one position the removal goes first, so that it takes the old words.
    std::sort(edits.begin(), edits.end(),
              [](const CodeEdit& a, const CodeEdit& b)
              { return a.at != b.at ? a.at > b.at : a.insert.empty() && !b.insert.empty(); });
    for (const CodeEdit& edit : edits)
    {
        if (edit.insert.empty())
            code.erase(code.begin() + std::ptrdiff_t(edit.at), code.begin() + std::ptrdiff_t(edit.at) + 4);
        else
            code.insert(code.begin() + std::ptrdiff_t(edit.at), edit.insert.begin(), edit.insert.end());
    }
    return word;
}

bool ReadStageCode(const uint8_t* code, uint32_t size, std::vector<uint32_t>& words)
{
    words.clear();
    // 20 bytes are the five header words, so words[0] exists for the check at the end.
    if (code == nullptr || size < 20 || size % 4 != 0)
        return false;
    uint32_t magic;
    memcpy(&magic, code, 4);
    if (magic == kCompactSpirvMagic)
    {
        // The declared size is the stream's word: held to a bound before anything is allocated.
        const size_t declared = CompactSpirvDecodedSize(code, size);
        // A stream of 100 bytes may declare at most 6400 bytes.
        if (declared < 20 || declared % 4 != 0 || declared > kVKMaxDecodedStageSize ||
            declared > size_t(size) * kVKMaxStageExpansion)
            return false;
        words.resize(declared / 4);
        if (!DecodeCompactSpirv(code, size, words.data(), declared))
        {
            words.clear();
            return false;
        }
    }
    else
    {
        words.resize(size / 4);
        memcpy(words.data(), code, size);
    }
    // Decoded code has to pass the same test as plain code.
    if (words[0] != kSpirvMagic)
    {
        words.clear();
        return false;
    }
    return true;
}
