// A container in memory through our source-reader layer over FFmpeg: the
// open, the output types the Media Foundation decoder asks for, and the
// first samples of every stream.

#include <memory>

#include "Runtime/Media/Video/backends/MediaFoundation/MFPlatform.h"

// Ownership moves down a chain: the opened source is moved into the byte stream, and the reader is
// created over that stream; failure at either opening step ends the run. Output types are
// requested before any sample is read, and the return to position zero comes last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto source = std::make_unique<VideoMemorySource>();
    if (!source->OpenFromBytes(data, size, 0, 0))
        return 0;
    auto byteStream = std::make_shared<MFRangeByteStream>();
    byteStream->Adopt(std::move(source));
    std::unique_ptr<MFSourceReader> reader;
    if (!Succeeded(MFSourceReader::CreateFromByteStream(byteStream, reader)))
        return 0;
    for (uint32_t stream = 0; stream < 8; ++stream)
    {
        MFMediaType native;
        if (!Succeeded(reader->GetNativeMediaType(stream, 0, native)))
            break;
        MFMediaType wanted;
        wanted.major = native.major;
        // Audio asks for float; otherwise the input length's parity decides, so 101 bytes ask for
        // YV12 and 100 for RGB32.
        wanted.subtype = native.major == MFMajorType::kAudio ? MFSubtype::kFloat
                         : (size & 1) != 0                   ? MFSubtype::kYV12
                                                             : MFSubtype::kRGB32;
        if (Succeeded(reader->SetCurrentMediaType(stream, wanted)))
            reader->SetStreamSelection(stream, true);
    }
    for (uint32_t stream = 0; stream < 8; ++stream)
        for (int i = 0; i < 4; ++i)
        {
            uint32_t flags = 0;
            std::unique_ptr<MFSample> sample;
            // This leaves only the inner loop: a stream that fails or ends early does not keep
            // later indices from being tried.
            if (!Succeeded(reader->ReadSample(stream, flags, sample)) || (flags & kMFSourceReaderEndOfStream) != 0)
                break;
        }
    int64_t duration = 0;
    reader->GetPresentationDuration(duration);
    reader->SetCurrentPosition(0);
    return 0;
}
