// An audio mixer's constant read from outside data. The first byte picks
// the reader: 0 binary, 1 byte-swapped binary. A constant that reads and
// validates is looked up and driven through snapshot transitions, as the
// mixer's run time would.

#include <limits>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/MixerSnapshots.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

// The reader gets its block allocator through a transfer context, and both are declared before the
// constant so that they outlive it. The transition state is given pointers into local vectors
// sized from the constant's own counts, so those vectors must keep their size while the state is
// in use. Single-snapshot transitions run first, then a weighted one on the same state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* position = data + 1;
    const size_t length = size - 1;
    ChainedBlockAllocator allocator(4096, kMemAudio);
    BlobTransferContext context;
    context.allocator = &allocator;
    AudioMixerConstant constant;
    if ((data[0] & 1) == 0)
    {
        BinaryReadTransfer read(position, length, 0, kMemSerialization);
        SetBlobTransferContext(read, &context);
        read.Transfer(constant, "m_MixerConstant");
    }
    else
    {
        SwappedBinaryReadTransfer read(position, length, 0, kMemSerialization);
        SetBlobTransferContext(read, &context);
        read.Transfer(constant, "m_MixerConstant");
    }
    // The counts used below size vectors and bound loops, so a constant that failed to read or
    // validate must stop here.
    if (context.failed || ValidateAudioMixerConstant(constant) != nullptr)
        return 0;
    FindSnapshotIndexByName(constant, "Snapshot");
    FindExposedParameterIndex(constant, "Volume");
    FindGroupIndexByGUID(constant, ConstantGUID());

    const uint32_t parameters = GetMixerParameterCount(constant);
    std::vector<float> start(parameters), current(parameters), blend(parameters);
    std::vector<float> exposed(constant.exposedParameterCount, -std::numeric_limits<float>::infinity());
    MixerTransitionState state;
    state.parameterCount = parameters;
    state.startValues = start.data();
    state.currentValues = current.data();
    state.blendTarget = blend.data();
    state.exposedCount = constant.exposedParameterCount;
    state.exposedValues = exposed.data();
    for (uint32_t s = 0; s < constant.snapshotCount && s < 8; ++s)
    {
        StartSnapshotTransition(state, int(s), 1.0f);
        // Progress is set by hand, so evaluation sees a half-finished transition without any
        // clock. Twenty snapshots would give eight such passes, for indices 0 to 7.
        state.progress = 0.5f;
        EvaluateMixerParameters(state, constant);
        ApplyExposedParameters(constant, state);
    }
    // Five snapshots give the pair 0 and 4; a single one gives index 0 twice.
    const int indices[2] = {0, int(constant.snapshotCount - 1)};
    const float weights[2] = {1.0f, 3.0f};
    StartWeightedTransition(constant, state, indices, weights, 2, 0.0f);
    state.progress = 1.0f;
    EvaluateMixerParameters(state, constant);
    // A finite value replaces the first exposed entry before the last apply; with no exposed
    // parameters there is no entry to write.
    if (!exposed.empty())
        exposed[0] = 1.0f;
    ApplyExposedParameters(constant, state);
    for (uint32_t j = 0; j < constant.exposedParameterCount; ++j)
        GetExposedParameterValue(state, constant, int(j));
    return 0;
}
