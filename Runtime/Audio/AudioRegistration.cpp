// What this area installs for the others, level by level (see AreaRegistry.h).
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"

namespace
{
// The hide-flag value that a single-mode load puts on every object it keeps
// before the scene change runs.
constexpr uint32_t kKeptAcrossLoadHideFlag = 4;

// The audio module's scene-change hook, run by a single-mode scene load
// before it destroys the previous scenes' objects: while the module's
// interface exists, every source that the load will destroy stops now, so
// nothing of the old scenes sounds while they are torn down; a source on a
// kept object plays on.
class AudioSceneChangeHook final : public SceneLoadAudioInterface
{
public:
    void AudioSceneChange() override
    {
        AudioManager* manager = GetAudioManager();
        if (GetAudioInterface() == nullptr || manager == nullptr)
            return;
        std::vector<AudioSource*> leaving;
        manager->ForEachAudioSource(
            [&leaving](AudioListMember& member)
            {
                AudioSource* source = dynamic_cast<AudioSource*>(&member);
                const GameObject* owner = source != nullptr ? source->GetGameObject() : nullptr;
                if (owner != nullptr && (owner->GetHideFlags() & kKeptAcrossLoadHideFlag) == 0)
                    leaving.push_back(source);
            });
        for (AudioSource* source : leaving)
            source->Stop(true);
    }
};
AudioSceneChangeHook s_SceneChange;
} // namespace

void RegisterAudioArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
        AddModuleClassRegistration(&RegisterAudioModule);
    else if (level == RegistrationLevel::kServices)
        SceneLoadAudioSeam().Install(&s_SceneChange);
    else if (level == RegistrationLevel::kScene)
        InstallAudioPlayerLoopPhases();
}
