/*
 * Feeds a byte source to the libwebm parser and builds an index of a WebM file: tracks, clusters,
 * blocks, frame ranges and cues. WebMIndex::Build runs one walk in which IndexBuilder's callbacks
 * append to the index, storing where frame data lies instead of the data itself. Entries refer to
 * each other by position in these lists, so their order must be kept. Afterwards FindCueBlock
 * turns a time into a block to start from, and the reader's positioned Read can fetch bytes by
 * offset.
 */
#include "Runtime/Media/Video/backends/WebMContainer.h"

#include <algorithm>
#include <limits>

#include <webm/callback.h>
#include <webm/webm_parser.h>

// A source that fails to open is dropped, so later reads meet a null source and report failure.
bool WebMStreamReader::Open(const char* path, uint64_t offset, uint64_t size)
{
    m_Position = 0;
    m_Source = CreateVideoByteSource(path);
    if (!m_Source->Open(path, offset, size))
    {
        m_Source.reset();
        return false;
    }
    return true;
}

void WebMStreamReader::Adopt(std::unique_ptr<VideoByteSource> source)
{
    m_Source = std::move(source);
    m_Position = 0;
}

// The positioned read: all or nothing, with 0 for success and -1 for failure. A short read fails
// even though part of the buffer may have been written. It leaves m_Position alone.
int WebMStreamReader::Read(int64_t position, int64_t length, uint8_t* buffer)
{
    if (!m_Source || position < 0 || length < 0)
        return -1;
    if (length == 0)
        return 0;
    if (!m_Source->Seek(uint64_t(position)))
        return -1;
    return m_Source->Read(uint64_t(length), buffer) == uint64_t(length) ? 0 : -1;
}

// Total and available are the same, as the whole source counts as present.
int WebMStreamReader::Length(int64_t* total, int64_t* available) const
{
    if (!m_Source)
        return -1;
    *total = *available = int64_t(m_Source->GetSize());
    return 0;
}

// The sequential read the parser uses. It seeks to m_Position each time, because a positioned read
// may have moved the shared source in between. With 40 bytes left, a request for 100 returns 40
// and a partial status, and the next call reports the end.
webm::Status WebMStreamReader::Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* actuallyRead)
{
    *actuallyRead = 0;
    if (!m_Source || !m_Source->Seek(m_Position))
        return webm::Status(webm::Status::kEndOfFile);
    const uint64_t got = m_Source->Read(count, buffer);
    *actuallyRead = got;
    m_Position += got;
    if (got == 0)
        return webm::Status(webm::Status::kEndOfFile);
    return webm::Status(got == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

// Only moves m_Position; the next sequential read does the seek. At position 900 of 1000, skipping
// 300 moves 100 and reports a partial skip.
webm::Status WebMStreamReader::Skip(std::uint64_t count, std::uint64_t* actuallySkipped)
{
    const uint64_t size = GetSize();
    // The comparison comes first because the subtraction is unsigned and would wrap if the
    // position lay past the end.
    const uint64_t left = m_Position < size ? size - m_Position : 0;
    const uint64_t skipped = std::min(count, left);
    *actuallySkipped = skipped;
    m_Position += skipped;
    if (skipped == 0)
        return webm::Status(webm::Status::kEndOfFile);
    return webm::Status(skipped == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

namespace
{
// Collects the index while the parser walks the file.
class IndexBuilder : public webm::Callback
{
public:
    IndexBuilder(WebMIndex& index, uint64_t fileSize) : m_Index(index), m_FileSize(fileSize) {}

    // Cleared when an element or a frame reaches past the end of the file; Build then rejects the
    // index.
    bool framesInFile = true;

    // The parser makes room for a string or binary element's whole claimed
    // size before it reads: an element that claims more than the file holds
    // fails the walk. A segment or cluster cut short still plays what it has.
    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // Elements of unknown size have nothing to compare, and segments and clusters may claim
        // more than is there.
        if (metadata.size == webm::kUnknownElementSize || metadata.id == webm::Id::kSegment ||
            metadata.id == webm::Id::kCluster)
            return Ok();
        const uint64_t header = metadata.header_size == webm::kUnknownHeaderSize ? 0 : metadata.header_size;
        const uint64_t start = metadata.position + header;
        // The start is tested first so that the subtraction cannot wrap, and subtracting avoids
        // the overflow that start + size could cause. In a file of 1000 bytes, an element starting
        // at 900 with size 200 fails, since 200 > 100.
        if (metadata.position == webm::kUnknownElementPosition || start > m_FileSize ||
            metadata.size > m_FileSize - start)
        {
            framesInFile = false;
            return webm::Status(webm::Status::kInvalidElementSize);
        }
        return Ok();
    }

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml&) override
    {
        m_Index.sawEbmlHeader = true;
        return Ok();
    }
    webm::Status OnSegmentBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        if (m_Index.sawSegment)
        {
            // Only the first segment is played.
            *action = webm::Action::kSkip;
            return Ok();
        }
        m_Index.sawSegment = true;
        // Cluster positions in cues count from here, the first byte after the segment's header, so
        // OnClusterBegin subtracts it.
        m_SegmentDataStart = metadata.position + metadata.header_size;
        *action = webm::Action::kRead;
        return Ok();
    }
    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        // A scale of 0 would put every time at 0, so it falls back to 1,000,000 ns, one
        // millisecond per tick. ScaledTime uses the scale held when it is called.
        m_Index.timecodeScale = info.timecode_scale.value() != 0 ? info.timecode_scale.value() : 1000000;
        if (info.duration.is_present())
        {
            const double ns = info.duration.value() * double(m_Index.timecodeScale);
            // Converting a double that does not fit into int64_t is undefined, so the value is
            // bounded just below 2^63. A NaN fails both comparisons and is not stored.
            if (ns >= 0.0 && ns < 9.0e18)
                m_Index.durationNs = int64_t(ns);
        }
        return Ok();
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        WebMTrackEntry track;
        track.number = entry.track_number.value();
        track.type = uint64_t(entry.track_type.value());
        track.codecId = entry.codec_id.value();
        track.codecPrivate = entry.codec_private.value();
        track.language = entry.language.is_present() ? entry.language.value() : std::string();
        track.defaultDuration = entry.default_duration.value();
        const webm::Video& video = entry.video.value();
        track.pixelWidth = video.pixel_width.value();
        track.pixelHeight = video.pixel_height.value();
        // A file that gives no display size is shown at its pixel size.
        track.displayWidth = video.display_width.is_present() ? video.display_width.value() : track.pixelWidth;
        track.displayHeight = video.display_height.is_present() ? video.display_height.value() : track.pixelHeight;
        track.alphaMode = video.alpha_mode.value();
        track.frameRate = video.frame_rate.value();
        m_Index.tracks.push_back(std::move(track));
        return Ok();
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata& metadata, const webm::Cluster& cluster,
                                webm::Action* action) override
    {
        WebMClusterEntry entry;
        // Relative to the segment's data, to match the cues: a cluster at 5052 with data starting
        // at 52 is stored as 5000. The min stops the unsigned subtraction from wrapping.
        entry.position = metadata.position - std::min(metadata.position, m_SegmentDataStart);
        // The cluster's blocks are a run in the shared list that starts at its present end;
        // OnClusterEnd fills in the length.
        entry.firstBlock = uint32_t(m_Index.blocks.size());
        m_Index.clusters.push_back(entry);
        m_ClusterTimecode = cluster.timecode.value();
        *action = webm::Action::kRead;
        return Ok();
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override
    {
        BeginBlock(block);
        *action = webm::Action::kRead;
        return Ok();
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        BeginBlock(block);
        *action = webm::Action::kRead;
        return Ok();
    }
    // The additions are complete only once the group ends, by which time its block is the last one
    // in the list.
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        if (m_Index.blocks.empty() || !group.additions.is_present())
            return Ok();
        const auto& mores = group.additions.value().block_mores;
        // The alpha channel is the addition with id 1.
        for (const auto& more : mores)
            if (more.value().id.value() == 1)
            {
                m_Index.blocks.back().addition = more.value().data.value();
                break;
            }
        return Ok();
    }
    // Records the frame's place and size and adds it to the latest block; a block with several
    // frames owns consecutive entries from its firstFrame.
    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader,
                         std::uint64_t* bytesRemaining) override
    {
        if (metadata.position > m_FileSize || metadata.size > m_FileSize - metadata.position)
        {
            framesInFile = false;
            return webm::Status(webm::Status::kInvalidElementSize);
        }
        if (!m_Index.blocks.empty())
        {
            m_Index.frames.push_back(WebMFrameRange{metadata.position, metadata.size});
            ++m_Index.blocks.back().frameCount;
        }
        // The base class skips the payload through the reader, so frame data is not loaded during
        // the walk.
        return webm::Callback::OnFrame(metadata, reader, bytesRemaining);
    }
    webm::Status OnClusterEnd(const webm::ElementMetadata&, const webm::Cluster&) override
    {
        if (!m_Index.clusters.empty())
            m_Index.clusters.back().blockCount = uint32_t(m_Index.blocks.size()) - m_Index.clusters.back().firstBlock;
        return Ok();
    }
    // One cue point may cover several tracks; each gets its own entry with the same time.
    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& point) override
    {
        const int64_t timeNs = ScaledTime(int64_t(std::min<uint64_t>(point.time.value(), kMaxTicks)));
        for (const auto& position : point.cue_track_positions)
            m_Index.cues.push_back(
                WebMCueEntry{timeNs, position.value().track.value(), position.value().cluster_position.value()});
        return Ok();
    }

private:
    // Caps tick counts before they become signed, so that adding a block's offset cannot overflow.
    static constexpr uint64_t kMaxTicks = uint64_t(1) << 40;

    static webm::Status Ok() { return webm::Status(webm::Status::kOkCompleted); }

    // Works in double and saturates, as the product may exceed int64_t: too large gives the
    // maximum, too far below zero gives 0.
    int64_t ScaledTime(int64_t ticks) const
    {
        const double ns = double(ticks) * double(m_Index.timecodeScale);
        return ns > 9.0e18 ? std::numeric_limits<int64_t>::max() : ns < -9.0e18 ? 0 : int64_t(ns);
    }

    // Block times are signed offsets from the cluster's time: cluster 5000 and block -20 make tick
    // 4980, or 4.98 s at one millisecond per tick. The frame count starts empty and grows in
    // OnFrame.
    void BeginBlock(const webm::Block& block)
    {
        WebMBlockEntry entry;
        entry.track = block.track_number;
        const int64_t ticks = int64_t(std::min<uint64_t>(m_ClusterTimecode, kMaxTicks)) + block.timecode;
        entry.timeNs = ScaledTime(ticks);
        entry.cluster = uint32_t(m_Index.clusters.empty() ? 0 : m_Index.clusters.size() - 1);
        entry.firstFrame = uint32_t(m_Index.frames.size());
        m_Index.blocks.push_back(std::move(entry));
    }

    WebMIndex& m_Index;
    uint64_t m_FileSize;
    uint64_t m_SegmentDataStart = 0;
    uint64_t m_ClusterTimecode = 0;
};
} // namespace

// Starts from an empty index, so nothing of an earlier file remains. On failure the index may be
// partly filled and should not be used.
bool WebMIndex::Build(WebMStreamReader& reader)
{
    *this = WebMIndex();
    IndexBuilder builder(*this, reader.GetSize());
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&builder, &reader);
    // A file cut short still plays what was read, as long as its headers came.
    const bool parsed = status.completed_ok() || status.code == webm::Status::kEndOfFile;
    if (!parsed || !builder.framesInFile || !sawEbmlHeader || !sawSegment)
        return false;
    // A cluster the walk broke off in never reached OnClusterEnd and still has count 0. It takes
    // the blocks up to the end of the list: first block 120 of 150 gives 30.
    for (WebMClusterEntry& cluster : clusters)
        if (cluster.blockCount == 0 && cluster.firstBlock < blocks.size())
            cluster.blockCount = uint32_t(blocks.size()) - cluster.firstBlock;
    return true;
}

// Returns an index into blocks, or -1 when the track has no cue, no cluster lies at the cue's
// position, or that cluster holds no block of the track. The block found is the track's first in
// the cluster, which may be earlier than the cue's time.
int64_t WebMIndex::FindCueBlock(uint64_t track, int64_t timeNs) const
{
    // The last cue at or before the time; a time before every cue (a stream
    // whose video starts a little after 0) takes the first.
    const WebMCueEntry* best = nullptr;
    const WebMCueEntry* first = nullptr;
    for (const WebMCueEntry& cue : cues)
    {
        if (cue.track != track)
            continue;
        // The cues need not be sorted, as all are looked at. With cues at 0, 2 and 4 s, a time of
        // 3 s picks 2 s; among equal times the later entry wins.
        if (cue.timeNs <= timeNs && (best == nullptr || cue.timeNs >= best->timeNs))
            best = &cue;
        if (first == nullptr || cue.timeNs < first->timeNs)
            first = &cue;
    }
    if (best == nullptr)
        best = first;
    if (best == nullptr)
        return -1;
    for (const WebMClusterEntry& cluster : clusters)
    {
        if (cluster.position != best->clusterPosition)
            continue;
        // The second bound keeps the run inside the list whatever the cluster's count says.
        for (uint32_t i = cluster.firstBlock; i < cluster.firstBlock + cluster.blockCount && i < blocks.size(); ++i)
            if (blocks[i].track == track)
                return int64_t(i);
        return -1;
    }
    return -1;
}
