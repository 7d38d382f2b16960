// Headers of unrelated areas compile into one program: their types of the
// same shape keep names of their own.
#include <type_traits>

#include <gtest/gtest.h>

#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Playables/Playable.h"

namespace
{
TEST(AreaHeadersTogether, PlayableAndSoundListLinksAreTypesOfTheirOwn)
{
    static_assert(!std::is_same_v<PlayableListNode, OwnedListNode<int>>);
    PlayableListNode playableLink;
    OwnedListNode<int> soundLink;
    EXPECT_EQ(playableLink.owner, nullptr);
    EXPECT_EQ(soundLink.owner, nullptr);
}
} // namespace
