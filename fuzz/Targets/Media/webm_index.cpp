// A WebM file walked into the media index: tracks, clusters, blocks, frame
// ranges, additions and cues, then the cue lookup and the frame reads.

#include <memory>

#include "Runtime/Media/Video/backends/WebMContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto source = std::make_unique<VideoMemorySource>();
    if (!source->OpenFromBytes(data, size, 0, 0))
        return 0;
    WebMStreamReader reader;
    reader.Adopt(std::move(source));
    WebMIndex index;
    if (!index.Build(reader))
        return 0;
    std::vector<uint8_t> bytes;
    for (const WebMBlockEntry& block : index.blocks)
    {
        (void)index.FindCueBlock(block.track, block.timeNs);
        for (uint32_t i = 0; i < block.frameCount && block.firstFrame + i < index.frames.size(); ++i)
        {
            const WebMFrameRange& frame = index.frames[block.firstFrame + i];
            bytes.resize(frame.size);
            if (reader.Read(int64_t(frame.position), int64_t(frame.size), bytes.data()) != 0)
                __builtin_trap(); // the index names only bytes the file holds
        }
    }
    return 0;
}
