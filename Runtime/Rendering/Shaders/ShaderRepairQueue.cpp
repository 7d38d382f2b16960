// Shaders that failed at draw time, queued from any thread and repaired on
// the main thread.
#include "Runtime/Rendering/Shaders/ShaderRepairQueue.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// Both lists are guarded by the one lock. Entries are PPtr rather than raw pointers and are
// resolved only when the repair runs.
struct RepairLists
{
    std::mutex lock;
    std::vector<PPtr<Shader>> prune, errorForm;
};

RepairLists& Lists()
{
    static RepairLists lists;
    return lists;
}

// Adds a shader once, however often it fails. For the shared lists the caller must hold the lock.
void Queue(std::vector<PPtr<Shader>>& list, Shader* shader)
{
    const PPtr<Shader> entry(shader);
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}
} // namespace

void QueueShaderForPruning(Shader* shader)
{
    std::lock_guard<std::mutex> guard(Lists().lock);
    Queue(Lists().prune, shader);
}

void QueueShaderForErrorForm(Shader* shader)
{
    std::lock_guard<std::mutex> guard(Lists().lock);
    Queue(Lists().errorForm, shader);
}

bool IsShaderQueuedForRepair(const Shader* shader, bool errorForm)
{
    std::lock_guard<std::mutex> guard(Lists().lock);
    const std::vector<PPtr<Shader>>& list = errorForm ? Lists().errorForm : Lists().prune;
    return std::find(list.begin(), list.end(), PPtr<Shader>(const_cast<Shader*>(shader))) != list.end();
}

void ProcessQueuedShaderRepairs()
{
    // The shared lists are swapped into locals so that repairs run without the lock; shaders
    // queued meanwhile wait for the next call.
    std::vector<PPtr<Shader>> prune, errorForm;
    {
        std::lock_guard<std::mutex> guard(Lists().lock);
        prune.swap(Lists().prune);
        errorForm.swap(Lists().errorForm);
    }
    for (PPtr<Shader>& entry : prune)
    {
        Shader* shader = entry.Resolve();
        ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
        // The shared error form must not be pruned, since other shaders may be using it.
        if (form == nullptr || form == GetSharedErrorForm())
            continue;
        // A shader that cannot be pruned joins the local error list, which the loop below handles
        // in this same call. One that can is analysed again with its remaining subshaders.
        if (!form->PruneFailedSubShaders(shader->GetName()))
            Queue(errorForm, shader);
        else
            form->Analyse(shader);
    }
    bool replaced = false;
    for (PPtr<Shader>& entry : errorForm)
    {
        Shader* shader = entry.Resolve();
        if (shader == nullptr || shader->GetParsedForm() == GetSharedErrorForm())
            continue;
        shader->UseErrorForm();
        replaced = true;
    }
    // One reset after the loop covers all replaced shaders, and none happens if nothing changed.
    if (replaced)
        Material::ResetCachesOfAllMaterials(nullptr);
}

void ClearQueuedShaderRepairs()
{
    std::lock_guard<std::mutex> guard(Lists().lock);
    Lists().prune.clear();
    Lists().errorForm.clear();
}
