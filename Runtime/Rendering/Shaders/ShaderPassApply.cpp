// Applying a pass for a draw: program choice with the retry on failed
// variants, the error shader's programs when the pass cannot draw, binding and
// render state; and the hash of a pass's inputs.
#include <xxhash.h>

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/GrabPass.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
// Bounds the retries in ChoosePrograms; when the rounds run out the pass falls back to the error
// shader's programs.
constexpr int kMaxProgramRounds = 10;
// The device program kind that serves both stages by itself.
constexpr int32_t kCombinedProgramKind = 6;

// Keeps the list free of duplicates, as the same keyword set can be excluded by several programs
// and again in later rounds.
void AddUnique(std::vector<KeywordBitSet>& sets, const KeywordBitSet& set)
{
    if (std::find(sets.begin(), sets.end(), set) == sets.end())
        sets.push_back(set);
}

// The first variant of each stage of the error shader's first pass.
bool ChooseErrorPrograms(SubProgram** chosen)
{
    // Clears what a failed ChoosePrograms may have left behind, so programs of the pass and of the
    // error shader never mix. On a false return all slots stay null.
    for (int i = 0; i < kShaderStageSlotCount; ++i)
        chosen[i] = nullptr;
    Shader* error = GetErrorShader();
    ParsedShader* form = error != nullptr ? error->GetParsedForm() : nullptr;
    if (form == nullptr || form->GetSubShaderCount() == 0 || form->GetSubShader(0).passes.empty())
        return false;
    ShaderPass* pass = form->GetSubShader(0).passes[0];
    for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
        if (ShaderProgram* program = pass->GetProgram(slot))
            if (program->GetVariantCount() > 0)
            {
                // The variant is taken by position and not through keyword matching, so its device
                // program is requested here, before BindPrograms reads it.
                chosen[slot] = program->GetVariant(0);
                chosen[slot]->EnsureDeviceProgram();
            }
    return true;
}

void BindPrograms(SubProgram* const* chosen, const PropertyValueSheet* local, const ShaderGlobalState& record)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Slots without a chosen variant stay null and are still handed to the device, as the array
    // always covers every stage slot.
    GpuProgram* programs[kShaderStageSlotCount] = {};
    for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
        if (chosen[slot] != nullptr)
            programs[slot] = chosen[slot]->GetDeviceProgram();
    device->SetShadersMainThread(programs, local, &record.properties);
}
} // namespace

// Works in two steps: the exclusion lists of all programs are gathered into m_FailedSets under the
// write lock, then variants are removed using a private copy of that list. The list only grows, so
// sets found in earlier rounds keep counting.
void ShaderPass::RemoveFailedVariants(bool graphicsJobs)
{
    m_FailedGuard.WriteLock();
    for (ShaderProgram* program : m_Programs)
        if (program != nullptr)
            for (const KeywordBitSet& set : program->GetExcluded())
                AddUnique(m_FailedSets, set);
    // The copy lets the searching, logging and removal below run without holding the guard.
    const std::vector<KeywordBitSet> failed = m_FailedSets;
    m_FailedGuard.WriteUnlock();
    if (failed.empty())
        return;
    // Looks before acting, so a list whose variants are already gone causes neither a warning nor
    // another removal.
    bool holdsFailed = false;
    for (ShaderProgram* program : m_Programs)
        holdsFailed = holdsFailed || (program != nullptr && program->HasVariantIn(failed));
    if (!holdsFailed)
        return;
    // With graphics jobs the variants stay and m_FailedProgram is left alone, so ChoosePrograms
    // simply goes on to its next round.
    if (graphicsJobs)
    {
        WarningString("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can "
                      "not be removed.");
        return;
    }
    for (ShaderProgram* program : m_Programs)
        if (program != nullptr)
        {
            program->RemoveVariants(failed);
            // A stage with nothing left fails the whole pass for good: later calls to Apply skip
            // the program choice and go straight to the error programs.
            if (program->GetVariantCount() == 0)
                m_FailedProgram = true;
        }
}

// Each round looks up one variant per filled slot. A device failure excludes the keywords, cleans
// up and starts again from the first slot; a slot with no match ends the search at once. On false,
// chosen may be partly filled, and deviceFailure tells whether any round hit a device failure,
// even if the last one did not.
bool ShaderPass::ChoosePrograms(ShaderGlobalState& record, SubProgram** chosen, bool* deviceFailure)
{
    *deviceFailure = false;
    for (int round = 0; round < kMaxProgramRounds; ++round)
    {
        bool retry = false;
        for (int slot = 0; slot < kShaderStageSlotCount && !retry; ++slot)
        {
            chosen[slot] = nullptr;
            ShaderProgram* program = m_Programs[slot];
            if (program == nullptr)
                continue;
            KeywordBitSet failedSet;
            VariantStatus status = kVariantOk;
            SubProgram* variant = program->GetMatchingSubProgram(record.keywords, &failedSet, &status);
            if (status == kVariantDeviceProgramFailed)
            {
                // The exclusion goes to every stage, not just the failing one, so that the next
                // round chooses all stages anew under the same exclusions.
                for (ShaderProgram* other : m_Programs)
                    if (other != nullptr)
                    {
                        other->AddExcluded(record.keywords);
                        other->AddExcluded(failedSet);
                    }
                retry = true;
                *deviceFailure = true;
                break;
            }
            if (variant == nullptr)
                return false;
            chosen[slot] = variant;
        }
        if (!retry)
            return !m_FailedProgram;
        // The pointers are dropped before removal, so chosen never refers to a variant that
        // RemoveVariants takes out.
        for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
            chosen[slot] = nullptr;
        RemoveFailedVariants(record.graphicsJobs);
        if (m_FailedProgram)
            return false;
    }
    return false;
}

int ShaderPass::Apply(uint32_t stateKey, const PropertyValueSheet* local, ShaderGlobalState& record, Shader* owner,
                      int subShaderIndex, ShaderPassResult* out)
{
    (void)subShaderIndex;
    if (GfxDevice* device = GetGfxDevice())
        ++device->GetFrameStats().GetCounters().setPassCalls;
    // Use and grab passes bind no programs or state. They return -1 and an empty result, so out
    // never keeps the programs of an earlier call.
    if (m_Kind != kShaderPassNormal)
    {
        if (m_Kind == kShaderPassGrab)
            GrabForCurrentCamera();
        if (out != nullptr)
            *out = ShaderPassResult();
        return -1;
    }

    SubProgram* chosen[kShaderStageSlotCount] = {};
    bool deviceFailure = false;
    bool ok = !m_FailedProgram && ChoosePrograms(record, chosen, &deviceFailure);
    // Without a vertex variant, a fragment program of the combined kind sends the pass to the
    // error shader. A fragment program of another kind, or none at all, is accepted.
    if (ok && chosen[kShaderStageVertex] == nullptr)
    {
        const GpuProgram* fragment =
            chosen[kShaderStageFragment] != nullptr ? chosen[kShaderStageFragment]->GetDeviceProgram() : nullptr;
        ok = fragment == nullptr || fragment->kind != kCombinedProgramKind;
    }
    if (!ok)
    {
        // The result can be ignored: when there is no usable error shader, chosen is all null and
        // the calls below bind null programs.
        ChooseErrorPrograms(chosen);
        if (owner != nullptr)
        {
            // A device failure queues the owner for pruning; any other failure, such as a missing
            // variant or a pass already marked failed, queues it for the error form.
            if (deviceFailure)
                QueueShaderForPruning(owner);
            else
                QueueShaderForErrorForm(owner);
        }
    }
    if (out != nullptr)
        std::copy(chosen, chosen + kShaderStageSlotCount, out->programs);
    BindPrograms(chosen, local, record);
    ApplyRenderState(stateKey, local, record);
    return chosen[kShaderStageVertex] != nullptr ? static_cast<int>(chosen[kShaderStageVertex]->channels.mask) : -1;
}

// Packs the pass identity, the keyword words and the parameter values into one buffer and hashes
// it. A pass reading one float and one matrix gives 4 + 32 + 4 + 64 = 104 bytes. The order of
// slots and parameters is part of the result.
uint32_t ShaderPass::ComputeInputHash(const PropertyValueSheet* local, const ShaderGlobalState& record)
{
    std::vector<uint8_t> buffer;
    const uint32_t identity = m_Identity;
    const uint8_t* id = reinterpret_cast<const uint8_t*>(&identity);
    buffer.insert(buffer.end(), id, id + sizeof(identity));
    const uint8_t* keywords = reinterpret_cast<const uint8_t*>(record.keywords.words);
    buffer.insert(buffer.end(), keywords, keywords + sizeof(record.keywords.words));
    for (ShaderProgram* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        VariantStatus status;
        SubProgram* variant = program->GetMatchingSubProgram(record.keywords, nullptr, &status);
        // A stage with no variant or no parameters adds nothing, so the hash then rests on the
        // identity, the keywords and the other stages.
        if (variant == nullptr || variant->parameters == nullptr)
            continue;
        for (const ValueParameter& v : variant->parameters->globals.values)
        {
            const bool matrix = (v.flags & 1) != 0;
            const FastPropertyName name{v.nameId};
            const ResolvedProperty r = matrix ? PropertyValueSheet::ResolveMatrix(local, &record.properties, name)
                                       : v.colCount <= 1 && v.rowCount <= 1
                                           ? PropertyValueSheet::ResolveFloat(local, &record.properties, name)
                                           : PropertyValueSheet::ResolveVector(local, &record.properties, name);
            // The size must match the kind resolved above: 64 bytes for a matrix, 4 for a scalar,
            // and 16 for any vector, even one with two or three components.
            const size_t bytes = matrix ? 64 : (v.colCount <= 1 && v.rowCount <= 1 ? 4 : 16);
            if (r.value == nullptr)
            {
                // Zeros keep the following values at their usual offsets. An unresolved float
                // therefore hashes like one set to 0.0.
                buffer.insert(buffer.end(), bytes, 0);
                continue;
            }
            const uint8_t* value = static_cast<const uint8_t*>(r.value);
            buffer.insert(buffer.end(), value, value + bytes);
        }
    }
    return XXH32(buffer.data(), buffer.size(), kShaderHashSeed);
}

SORVI_DEFINE_SEAM(GrabPassSeam, GrabPassInterface, NullGrabPassInterface, Rendering, kRequired)

void ShaderPass::GrabForCurrentCamera()
{
    GrabPassSeam()->GrabForCurrentCamera(grabTextureName);
}
