// The stored VideoClip read into one clip: the first input byte picks the
// form (plain binary, byte-swapped binary, or guided by the class's own type
// tree); every query then runs on what was read, track indices past the
// vectors included, and the clip is written back.

#include "Runtime/Media/Video/VideoClip.h"
#include "fuzz/ObjectStoredForms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    VideoClip* clip = NewFuzzedObject<VideoClip>();
    ReadStoredObject(*clip, StoredObjectForm(data[0] % 3), data + 1, size - 1);
    volatile double length = clip->GetLength();
    (void)length;
    for (uint16_t track = 0; track <= clip->GetAudioTrackCount() && track < 70; ++track)
    {
        volatile uint32_t rate = clip->GetAudioSampleRate(track) + clip->GetAudioChannelCount(track);
        (void)rate;
        (void)clip->GetAudioLanguage(track);
    }
    WriteStoredObject(*clip);
    DestroyObjectInstance(clip);
    return 0;
}
