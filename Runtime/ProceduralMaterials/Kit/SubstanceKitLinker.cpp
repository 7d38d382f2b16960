// The kit's linker: pushed packages are joined into one linked assembly;
// UIDs that an earlier push holds already are renumbered (and reported
// through the collision callback), constants are baked and only the selected
// outputs (with the outputs created from them) are kept.

#include <algorithm>
#include <map>
#include <set>

#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"

// Settings shared by the handles made from it. A handle keeps only a pointer, and each push that
// meets a collision reads it, so the context has to outlive the last push of its handles.
struct SubstanceKitLinkerContext
{
    SubstanceKitUidCollisionFunction collision = nullptr;
};

// Everything gathered between the handle's creation and its release. Pushes add graphs and UIDs,
// later calls name those UIDs as they stand after renumbering, and a link reads it all without
// using it up, so one handle can be linked again with another selection.
struct SubstanceKitLinkerHandle
{
    SubstanceKitLinkerContext* context = nullptr;
    std::vector<SubstanceKitGraph> graphs;
    // Inputs, outputs and created outputs share this one set, so an input UID of a later push also
    // collides with an output UID of an earlier one.
    std::set<uint32_t> usedUids;
    // The largest UID claimed or handed out so far; new numbers are counted up from here.
    uint32_t highestUid = 0;
    std::vector<SubstanceKitConstant> constants;
    std::vector<SubstanceKitCreatedOutput> created;
    std::set<uint32_t> selected;
    // The bytes the last link handed out; the caller's pointer leads into this vector.
    std::vector<uint8_t> linked;
};

namespace
{
bool HasGraphOutput(const SubstanceKitLinkerHandle& handle, uint32_t uid)
{
    for (const SubstanceKitGraph& graph : handle.graphs)
        for (const SubstanceKitGraphOutput& output : graph.outputs)
            if (output.uid == uid)
                return true;
    return false;
}

bool HasGraphInput(const SubstanceKitLinkerHandle& handle, uint32_t uid)
{
    for (const SubstanceKitGraph& graph : handle.graphs)
        for (const SubstanceKitGraphInput& input : graph.inputs)
            if (input.uid == uid)
                return true;
    return false;
}

// A UID no push or created output holds yet, reported when it replaces one.
uint32_t Renumber(SubstanceKitLinkerHandle& handle, uint32_t uid, uint32_t kind)
{
    // With 5 and 9 claimed, an incoming 5 becomes 10 and the callback hears (kind, 5, 10), while
    // an incoming 7 passes unchanged and unreported. The result is not entered in usedUids here;
    // that is left to Claim.
    if (handle.usedUids.count(uid) == 0)
        return uid;
    const uint32_t renamed = ++handle.highestUid;
    if (handle.context->collision != nullptr)
        handle.context->collision(kind, uid, renamed);
    return renamed;
}

// Raises highestUid along with the set, because Renumber and created outputs take their numbers
// from highestUid without looking into the set.
void Claim(SubstanceKitLinkerHandle& handle, uint32_t uid)
{
    handle.usedUids.insert(uid);
    handle.highestUid = std::max(handle.highestUid, uid);
}

// Inputs go first, since node parameters refer to them by UID and have to follow the change. The
// map lives for one graph only, as parameters refer to the inputs of their own graph.
void RenumberGraph(SubstanceKitLinkerHandle& handle, SubstanceKitGraph& graph)
{
    std::map<uint32_t, uint32_t> inputs;
    for (SubstanceKitGraphInput& input : graph.inputs)
    {
        const uint32_t renamed = Renumber(handle, input.uid, 1);
        inputs[input.uid] = renamed;
        input.uid = renamed;
    }
    for (SubstanceKitNode& node : graph.nodes)
        for (SubstanceKitParam& param : node.params)
        {
            auto found = inputs.find(param.inputUid);
            // An inputUid of 0 marks a constant parameter and must stay 0, even if an input of the
            // graph carried that UID.
            if (param.inputUid != 0 && found != inputs.end())
                param.inputUid = found->second;
        }
    // Nodes do not refer to outputs, so no map is needed here. The callback gets kind 0 for an
    // output and 1 for an input.
    for (SubstanceKitGraphOutput& output : graph.outputs)
        output.uid = Renumber(handle, output.uid, 0);
}
} // namespace

uint32_t substanceLinkerContextInit(SubstanceKitLinkerContext** context, uint32_t version, uint32_t platform)
{
    if (context == nullptr)
        return kSubstanceKitInvalidArgument;
    // Both numbers must match exactly; on a mismatch nothing is allocated and the caller's pointer
    // stays as it was.
    if (version != kSubstanceKitLinkerVersion || platform != kSubstanceKitLinkerPlatform)
        return kSubstanceKitWrongVersion;
    *context = new SubstanceKitLinkerContext();
    return kSubstanceKitOk;
}

uint32_t substanceLinkerContextSetCallback(SubstanceKitLinkerContext* context, uint32_t kind,
                                           SubstanceKitCallback function)
{
    if (context == nullptr || kind != kSubstanceKitCallbackUidCollision)
        return kSubstanceKitInvalidArgument;
    // The function comes in under a general type and is cast back here, so it must really have the
    // signature of SubstanceKitUidCollisionFunction: calling it through another type is undefined
    // behaviour.
    context->collision = reinterpret_cast<SubstanceKitUidCollisionFunction>(function);
    return kSubstanceKitOk;
}

uint32_t substanceLinkerContextRelease(SubstanceKitLinkerContext* context)
{
    delete context;
    return kSubstanceKitOk;
}

// The handle borrows the context and does not free it on release.
uint32_t substanceLinkerHandleInit(SubstanceKitLinkerHandle** handle, SubstanceKitLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceKitInvalidArgument;
    *handle = new SubstanceKitLinkerHandle();
    (*handle)->context = context;
    return kSubstanceKitOk;
}

uint32_t substanceLinkerHandlePushAssemblyMemory(SubstanceKitLinkerHandle* handle, const void* bytes, size_t size)
{
    if (handle == nullptr)
        return kSubstanceKitInvalidArgument;
    SubstanceKitPackage package;
    // Only plain packages (version 1) can be pushed; a linked assembly has version 2 and is
    // refused. The bytes are parsed into a local package, so a refused push leaves the handle
    // unchanged, and the caller may free them after the call.
    if (!ReadSubstanceKitPackage(bytes, size, package) || package.version != 1)
        return kSubstanceKitInvalidPackage;
    // Renumber against what earlier pushes hold, then claim: UIDs shared by
    // graphs of this one package stay shared.
    std::vector<uint32_t> claimed;
    for (SubstanceKitGraph& graph : package.graphs)
    {
        RenumberGraph(*handle, graph);
        for (const SubstanceKitGraphInput& input : graph.inputs)
            claimed.push_back(input.uid);
        for (const SubstanceKitGraphOutput& output : graph.outputs)
            claimed.push_back(output.uid);
    }
    // Claiming inside the loop above would make the second graph of a package collide with UIDs
    // that the first one has just brought in.
    for (uint32_t uid : claimed)
        Claim(*handle, uid);
    handle->graphs.insert(handle->graphs.end(), package.graphs.begin(), package.graphs.end());
    return kSubstanceKitOk;
}

uint32_t substanceLinkerHandleCreateOutputEx(SubstanceKitLinkerHandle* handle, uint32_t* newUid, uint8_t format,
                                             uint32_t mipmaps, uint32_t kind, const SubstanceKitShuffle* shuffle)
{
    if (handle == nullptr || newUid == nullptr || shuffle == nullptr || kind != 2)
        return kSubstanceKitInvalidArgument;
    // Each channel has to name a graph output by its UID after renumbering, and a component from 0
    // to 3. Created outputs are not searched, so one cannot be built on another.
    for (const SubstanceKitShuffleChannel& channel : shuffle->channels)
        if (!HasGraphOutput(*handle, channel.sourceUid) || channel.sourceChannel > 3)
            return kSubstanceKitUnknownUid;
    SubstanceKitCreatedOutput output;
    output.uid = ++handle->highestUid;
    // Entering the number makes a later push that brings the same UID renumber its own.
    handle->usedUids.insert(output.uid);
    output.format = format;
    output.mipmaps = mipmaps;
    output.shuffle = *shuffle;
    handle->created.push_back(output);
    *newUid = output.uid;
    return kSubstanceKitOk;
}

uint32_t substanceLinkerHandleSetConstantInput(SubstanceKitLinkerHandle* handle, uint32_t inputUid,
                                               const float value[4])
{
    if (handle == nullptr || value == nullptr)
        return kSubstanceKitInvalidArgument;
    if (!HasGraphInput(*handle, inputUid))
        return kSubstanceKitUnknownUid;
    // A second value for the same input replaces the first, so the linked assembly holds at most
    // one constant for each UID.
    for (SubstanceKitConstant& constant : handle->constants)
        if (constant.uid == inputUid)
        {
            std::copy(value, value + 4, constant.value);
            return kSubstanceKitOk;
        }
    SubstanceKitConstant constant;
    constant.uid = inputUid;
    std::copy(value, value + 4, constant.value);
    handle->constants.push_back(constant);
    return kSubstanceKitOk;
}

// Selections add up until they are all cleared, and selecting a UID twice has no further effect.
// Only graph outputs can be selected; created outputs follow from their source at link time.
uint32_t substanceLinkerHandleSelectOutputs(SubstanceKitLinkerHandle* handle, uint32_t mode, uint32_t uid)
{
    if (handle == nullptr)
        return kSubstanceKitInvalidArgument;
    if (mode == kSubstanceKitUnselectAll)
    {
        handle->selected.clear();
        return kSubstanceKitOk;
    }
    if (mode != kSubstanceKitSelectOne)
        return kSubstanceKitInvalidArgument;
    if (!HasGraphOutput(*handle, uid))
        return kSubstanceKitUnknownUid;
    handle->selected.insert(uid);
    return kSubstanceKitOk;
}

// The returned pointer belongs to the handle and holds until the next link or the release, so the
// caller copies the bytes if they are needed longer.
uint32_t substanceLinkerHandleLink(SubstanceKitLinkerHandle* handle, const void** bytes, size_t* size)
{
    if (handle == nullptr || bytes == nullptr || size == nullptr)
        return kSubstanceKitInvalidArgument;
    if (handle->selected.empty())
        return kSubstanceKitNothingSelected;
    SubstanceKitPackage linked;
    linked.version = 2;
    linked.graphs = handle->graphs;
    linked.constants = handle->constants;
    // Created outputs reading a selected output, then selected outputs that
    // none reads, as they are.
    std::set<uint32_t> covered;
    // Channel 0 alone decides. With 7 selected, a created output 12 that reads 7 in channel 0 and
    // 9 in channel 3 is kept and stands in for 7. Output 9 need not be selected, as all graphs are
    // linked whole.
    for (const SubstanceKitCreatedOutput& output : handle->created)
        if (handle->selected.count(output.shuffle.channels[0].sourceUid) != 0)
        {
            linked.createdOutputs.push_back(output);
            covered.insert(output.shuffle.channels[0].sourceUid);
        }
    for (uint32_t uid : handle->selected)
    {
        if (covered.count(uid) != 0)
            continue;
        // A plain output keeps the graph output's own UID and maps each channel to itself with
        // levels 0 to 1, so readers of the assembly find every result among the created outputs.
        SubstanceKitCreatedOutput plain;
        plain.uid = uid;
        for (uint32_t c = 0; c < 4; ++c)
            plain.shuffle.channels[c] = {uid, c, 0.0f, 1.0f};
        linked.createdOutputs.push_back(plain);
    }
    handle->linked = WriteSubstanceKitPackage(linked);
    *bytes = handle->linked.data();
    *size = handle->linked.size();
    return kSubstanceKitOk;
}

uint32_t substanceLinkerHandleRelease(SubstanceKitLinkerHandle* handle)
{
    // Frees the linked bytes too, so pointers from substanceLinkerHandleLink end here.
    delete handle;
    return kSubstanceKitOk;
}
