// The kit's engine: computes the pushed outputs of a linked assembly, row by
// row through float RGBA node rows, shuffling their channels into 8-bit RGBA,
// then adds a box-filtered mip chain.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"

// Clients set callbacks on a context, build a handle from linked bytes, push input values and
// output uids, then call substanceHandleStart. Start works through the pushed outputs before it
// returns, announcing a finished image through the outputCompleted callback. The image has to be
// fetched with substanceHandleGetOutputs from inside that callback, because start releases
// unfetched images at its end. Pixels come from a GraphEvaluation made for one output, which pulls
// rows from a node and, through it, from the node's sources. A handle keeps a plain pointer to its
// context, so the context must outlive it.
struct SubstanceKitContext
{
    void* userData = nullptr;
    SubstanceKitOutputCompletedFunction outputCompleted = nullptr;
    SubstanceKitMemoryShortageFunction memoryShortage = nullptr;
    // Required for output: ComputeOutput gives up when this is null.
    SubstanceKitMallocFunction allocate = nullptr;
    // Called only for images still unfetched at the end of a start; a fetched image is the
    // caller's to free.
    SubstanceKitFreeFunction release = nullptr;
    // Optional; without it image nodes produce zeros.
    SubstanceKitInputImageFunction inputImage = nullptr;
    // Counts starts that had at least one pushed output, not the outputs themselves. Being atomic,
    // it loses no increments when handles on different threads share the context.
    std::atomic<uint64_t> computeCount{0};
};

namespace
{
struct HandleInput
{
    uint32_t uid = 0;
    uint32_t type = 0;
    float value[4] = {0, 0, 0, 0};
    // Borrowed from the caller and kept until another push replaces it, so it must stay valid
    // through each start that may read it.
    const SubstanceKitTextureInput* image = nullptr;
};

struct ReadyOutput
{
    uint32_t uid = 0;
    SubstanceKitOutputImage image{};
    // True while the engine still owns the pixels; fetching the image clears it and passes
    // ownership to the caller.
    bool waiting = false;
};

struct Pixel
{
    float c[4];
};
using PixelBuffer = std::vector<Pixel>;
} // namespace

struct SubstanceKitHandle
{
    SubstanceKitContext* context = nullptr;
    SubstanceKitPackage package;
    // The position in this list is the index that callers push values by and that the inputImage
    // callback receives, so the order must stay fixed after init.
    std::vector<HandleInput> inputs; // the linked inputs: every graph input but the constants
    // Uids for the next start, without duplicates and already checked against the created outputs.
    std::vector<uint32_t> pushed;
    // Filled and emptied within a single start, so it is empty between starts.
    std::vector<ReadyOutput> ready;
    // In bytes, compared with one output's mip chain; 0 means no limit.
    uint32_t budget = 0;
};

namespace
{
// A lattice value in [0, 1) for a cell and seed (an integer hash).
float LatticeValue(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Only the top 24 bits are used, because a float holds them exactly. The largest result is
    // 16777215/16777216, whereas converting all 32 bits could round up to 1.0 and break the range.
    return float(h >> 8) * (1.0f / 16777216.0f);
}

float Smooth(float t)
{
    // Maps 0 to 0 and 1 to 1 with zero slope at both ends, so noise shows no creases where cells
    // meet. For example, 0.25 gives 0.0625 * 2.5 = 0.15625.
    return t * t * (3.0f - 2.0f * t);
}

// Everything one computation reads: the handle, the graph, the size and the
// nodes' state. Nodes are computed a row at a time: each keeps the row it
// computed last, so a chain of nodes works on a few rows in cache instead of
// whole float images. A node whose neighbouring rows are read (a normal
// map's source, and everything that feeds it) keeps its whole image.
class GraphEvaluation
{
public:
    GraphEvaluation(SubstanceKitHandle& handle, const SubstanceKitGraph& graph, int width, int height)
        : m_Handle(handle), m_Graph(graph), m_Width(width), m_Height(height), m_Nodes(graph.nodes.size())
    {
        // The marks must be in place before the first Row call, since Prepare sizes a node's
        // buffer by them. Marking allocates no pixels, so a normal node that is never read costs
        // only flags.
        for (const SubstanceKitNode& node : graph.nodes)
            if (node.kind == kSubstanceNodeNormal)
                MarkWhole(node.sources[0]);
    }

    // Row y of a node's image, valid until that node is asked for another row.
    const Pixel* Row(uint32_t index, int y)
    {
        // This reference survives the recursion through ComputeRow, because m_Nodes is sized once
        // in the constructor. The recursion itself ends only if the graph's sources form no cycle.
        NodeState& state = m_Nodes[index];
        if (!state.prepared)
            Prepare(m_Graph.nodes[index], state);
        if (state.whole)
        {
            if (!state.complete)
            {
                // The first request for any row fills the whole image, so pointers to several rows
                // stay valid together afterwards.
                for (int row = 0; row < m_Height; ++row)
                    ComputeRow(m_Graph.nodes[index], state, row, &state.pixels[size_t(row) * m_Width]);
                state.complete = true;
            }
            return &state.pixels[size_t(y) * m_Width];
        }
        // Asking again for the same row costs nothing. An output that takes four channels from one
        // node therefore computes each of its rows once.
        if (state.row != y)
        {
            ComputeRow(m_Graph.nodes[index], state, y, state.pixels.data());
            state.row = y;
        }
        return state.pixels.data();
    }

private:
    // Filled in stages: the constructor sets whole, Prepare sets the parameters and buffers, and
    // Row then maintains complete, row and pixels.
    struct NodeState
    {
        bool prepared = false;
        bool whole = false;
        bool complete = false;
        // Matches no real row, so the first request always computes.
        int row = -1;
        PixelBuffer pixels; // one row, or every row of a whole node
        Pixel colours[2] = {};
        // The weight of a blend, the low and high of a levels node, or the strength of a normal
        // map in the first entry.
        float values[2] = {0, 0};
        int cells = 1;
        uint32_t seed = 0;
        std::vector<int> columnCell;       // checker and noise: the cell of each column
        std::vector<float> columnFraction; // noise: the smoothed position in it
        int latticeRow = -1;               // noise: the cell row the lattice rows hold
        std::vector<float> lattice[2];
        SubstanceKitTextureInput image{}; // image: what the callback answered
    };

    void MarkWhole(uint32_t index)
    {
        // Stops a source shared by several nodes from being walked again.
        if (m_Nodes[index].whole)
            return;
        m_Nodes[index].whole = true;
        const SubstanceKitNode& node = m_Graph.nodes[index];
        // These counts must match the sources ComputeRow reads for the same kinds; a new kind with
        // sources has to be added in both places.
        const int sources = node.kind == kSubstanceNodeBlend                                         ? 2
                            : node.kind == kSubstanceNodeLevels || node.kind == kSubstanceNodeNormal ? 1
                                                                                                     : 0;
        // The marking has to reach all the way down. A blend can hold a row of some node while its
        // other branch fills a whole image from that same node; with a one-row buffer the held row
        // would be overwritten by the last row of the image.
        for (int i = 0; i < sources; ++i)
            MarkWhole(node.sources[i]);
    }

    float Param(const SubstanceKitNode& node, int index) const
    {
        const SubstanceKitParam& param = node.params[index];
        // Uid 0 means the parameter is not linked and its own constant applies. That constant is
        // also the fallback when the uid is found nowhere.
        if (param.inputUid == 0)
            return param.constant;
        if (const float* value = InputValue(param.inputUid))
            return value[param.component];
        return param.constant;
    }

    const float* InputValue(uint32_t uid) const
    {
        // Pushed values and package constants cannot clash, because substanceHandleInit leaves
        // constants out of the inputs.
        for (const HandleInput& input : m_Handle.inputs)
            if (input.uid == uid)
                return input.value;
        for (const SubstanceKitConstant& constant : m_Handle.package.constants)
            if (constant.uid == uid)
                return constant.value;
        return nullptr;
    }

    int InputIndex(uint32_t uid) const
    {
        // Constants are not searched, so an image node whose input was made constant gets -1 and
        // yields zeros.
        for (size_t i = 0; i < m_Handle.inputs.size(); ++i)
            if (m_Handle.inputs[i].uid == uid)
                return int(i);
        return -1;
    }

    void Prepare(const SubstanceKitNode& node, NodeState& state);
    void ComputeRow(const SubstanceKitNode& node, NodeState& state, int y, Pixel* out);
    void NoiseRow(NodeState& state, int y, Pixel* out);
    void NormalRow(const SubstanceKitNode& node, const NodeState& state, int y, Pixel* out);
    void ImageRow(const NodeState& state, int y, Pixel* out) const;

    SubstanceKitHandle& m_Handle;
    const SubstanceKitGraph& m_Graph;
    int m_Width;
    int m_Height;
    std::vector<NodeState> m_Nodes;
};

// What a node computes from its parameters once, before its first row.
void GraphEvaluation::Prepare(const SubstanceKitNode& node, NodeState& state)
{
    // Runs on a node's first row request, so nodes that no output reaches are never prepared.
    // Parameters are read once here and hold for the whole evaluation.
    state.prepared = true;
    state.pixels.resize(state.whole ? size_t(m_Width) * m_Height : size_t(m_Width));
    switch (node.kind)
    {
    case kSubstanceNodeUniform:
        state.colours[0] = {{Param(node, 0), Param(node, 1), Param(node, 2), Param(node, 3)}};
        break;
    case kSubstanceNodeChecker:
        // The lower bound keeps at least one cell, whatever value was pushed.
        state.cells = SubstanceKitClampToInt(Param(node, 0), 1, 4096);
        state.colours[0] = {{Param(node, 1), Param(node, 2), Param(node, 3), Param(node, 4)}};
        state.colours[1] = {{Param(node, 5), Param(node, 6), Param(node, 7), Param(node, 8)}};
        state.columnCell.resize(size_t(m_Width));
        // The product is taken in 64 bits so it cannot overflow before the division. With 8 cells
        // over 256 columns, column 100 gives 800 / 256 = cell 3.
        for (int x = 0; x < m_Width; ++x)
            state.columnCell[size_t(x)] = int(int64_t(x) * state.cells / m_Width);
        break;
    case kSubstanceNodeNoise:
    {
        state.cells = SubstanceKitClampToInt(Param(node, 0), 1, 4096);
        // Going through a signed int gives negative seeds a defined unsigned value by wrapping.
        state.seed = uint32_t(SubstanceKitClampToInt(Param(node, 1), INT32_MIN, INT32_MAX));
        // The graph-wide seed is added to the node's own, so one input changes all noise nodes
        // while nodes with different seeds stay different. The sum wraps harmlessly.
        for (const SubstanceKitGraphInput& input : m_Graph.inputs)
            if (input.name == "$randomseed")
                if (const float* value = InputValue(input.uid))
                    state.seed += uint32_t(SubstanceKitClampToInt(value[0], INT32_MIN, INT32_MAX));
        state.columnCell.resize(size_t(m_Width));
        state.columnFraction.resize(size_t(m_Width));
        for (int x = 0; x < m_Width; ++x)
        {
            // Samples at pixel centres. With 2 cells over 4 columns u is 0.25, 0.75, 1.25 and
            // 1.75, giving cells 0, 0, 1, 1. The modulo below keeps the index inside the lattice
            // even if rounding lifts u to the cell count.
            const float u = (float(x) + 0.5f) * float(state.cells) / float(m_Width);
            state.columnCell[size_t(x)] = int(uint32_t(u) % uint32_t(state.cells));
            state.columnFraction[size_t(x)] = Smooth(u - std::floor(u));
        }
        state.lattice[0].resize(size_t(state.cells));
        state.lattice[1].resize(size_t(state.cells));
        break;
    }
    case kSubstanceNodeBlend:
        // The clamp keeps the blend between its two sources instead of extrapolating.
        state.values[0] = std::clamp(Param(node, 0), 0.0f, 1.0f);
        break;
    case kSubstanceNodeLevels:
    case kSubstanceNodeNormal:
        state.values[0] = Param(node, 0);
        state.values[1] = Param(node, 1);
        break;
    case kSubstanceNodeImage:
    {
        const int index = InputIndex(node.params[0].inputUid);
        // Leaving here keeps state.image empty, which ImageRow turns into zeros.
        if (index < 0 || m_Handle.context->inputImage == nullptr)
            break;
        // The request starts from the pushed description, if there is one, so the callback sees
        // its other fields, such as the format.
        SubstanceKitTextureInput request{};
        if (const SubstanceKitTextureInput* pushed = m_Handle.inputs[size_t(index)].image)
            request = *pushed;
        // Clearing the data means only pixels supplied by the callback are used. The output size
        // is offered as a request; the callback may answer with another, since ImageRow resamples.
        request.data = nullptr;
        request.width = uint16_t(m_Width);
        request.height = uint16_t(m_Height);
        m_Handle.context->inputImage(&m_Handle, uint32_t(index), &request);
        // An answer with no data or a zero dimension is dropped, as it has no pixel to sample.
        // Accepted data must stay readable until the output is computed.
        if (request.data != nullptr && request.width != 0 && request.height != 0)
            state.image = request;
        break;
    }
    default:
        break;
    }
}

void GraphEvaluation::ComputeRow(const SubstanceKitNode& node, NodeState& state, int y, Pixel* out)
{
    switch (node.kind)
    {
    case kSubstanceNodeUniform:
        std::fill(out, out + m_Width, state.colours[0]);
        break;
    case kSubstanceNodeChecker:
    {
        // The parity of column cell plus row cell picks the colour: cell column 3 in cell row 2
        // sums to 5, which is odd and takes colours[1].
        const int cy = int(int64_t(y) * state.cells / m_Height);
        for (int x = 0; x < m_Width; ++x)
            out[x] = state.colours[(state.columnCell[size_t(x)] + cy) & 1];
        break;
    }
    case kSubstanceNodeNoise:
        NoiseRow(state, y, out);
        break;
    case kSubstanceNodeBlend:
    {
        // Both pointers hold at once: a node shared by the two branches is either asked for this
        // same row or keeps its whole image.
        const Pixel* a = Row(node.sources[0], y);
        const Pixel* b = Row(node.sources[1], y);
        const float weight = state.values[0];
        // Alpha is blended like the colours. Values 0.2 and 0.6 with weight 0.25 give 0.3.
        for (int x = 0; x < m_Width; ++x)
            for (int c = 0; c < 4; ++c)
                out[x].c[c] = a[x].c[c] + (b[x].c[c] - a[x].c[c]) * weight;
        break;
    }
    case kSubstanceNodeLevels:
    {
        const Pixel* a = Row(node.sources[0], y);
        const float low = state.values[0], high = state.values[1];
        for (int x = 0; x < m_Width; ++x)
        {
            // Copies the pixel first so alpha passes through; only the three colour channels are
            // remapped.
            out[x] = a[x];
            for (int c = 0; c < 3; ++c)
            {
                const float v = a[x].c[c];
                // With low 0.2 and high 0.7, 0.45 becomes 0.5. When high is not above low the node
                // acts as a threshold at low, which avoids dividing by zero: with both at 0.5, 0.5
                // gives 1 and 0.49 gives 0.
                out[x].c[c] = high > low ? std::clamp((v - low) / (high - low), 0.0f, 1.0f) : (v >= low ? 1.0f : 0.0f);
            }
        }
        break;
    }
    case kSubstanceNodeNormal:
        NormalRow(node, state, y, out);
        break;
    case kSubstanceNodeImage:
        ImageRow(state, y, out);
        break;
    default:
        // An unknown kind yields transparent black rather than leaving the buffer unwritten.
        std::fill(out, out + m_Width, Pixel{});
        break;
    }
}

void GraphEvaluation::NoiseRow(NodeState& state, int y, Pixel* out)
{
    const uint32_t cells = uint32_t(state.cells);
    const float v = (float(y) + 0.5f) * float(cells) / float(m_Height);
    // The next cell row wraps to 0 after the last, so the noise tiles. With a single cell both
    // rows are the same and the image is flat.
    const uint32_t y0 = uint32_t(v) % cells, y1 = (y0 + 1) % cells;
    const float fy = Smooth(v - std::floor(v));
    // The lattice values of the two cell rows, kept while rows stay in one cell row.
    if (state.latticeRow != int(y0))
    {
        // With 8 cells over 256 rows this refill happens once per 32 rows when rows are asked for
        // in order. The seed is not part of the check, because it is fixed once Prepare has run.
        for (uint32_t i = 0; i < cells; ++i)
        {
            state.lattice[0][i] = LatticeValue(i, y0, state.seed);
            state.lattice[1][i] = LatticeValue(i, y1, state.seed);
        }
        state.latticeRow = int(y0);
    }
    const float* row0 = state.lattice[0].data();
    const float* row1 = state.lattice[1].data();
    for (int x = 0; x < m_Width; ++x)
    {
        const uint32_t x0 = uint32_t(state.columnCell[size_t(x)]), x1 = (x0 + 1) % cells;
        const float fx = state.columnFraction[size_t(x)];
        // Interpolates along x on both lattice rows, then along y between the two results.
        const float top = row0[x0] + (row0[x1] - row0[x0]) * fx;
        const float bottom = row1[x0] + (row1[x1] - row1[x0]) * fx;
        const float value = top + (bottom - top) * fy;
        out[x] = {{value, value, value, 1.0f}};
    }
}

void GraphEvaluation::NormalRow(const SubstanceKitNode& node, const NodeState& state, int y, Pixel* out)
{
    const float strength = state.values[0];
    // The source keeps its whole image, so the three rows stay valid together.
    const Pixel* above = Row(node.sources[0], (y + m_Height - 1) % m_Height);
    const Pixel* here = Row(node.sources[0], y);
    const Pixel* below = Row(node.sources[0], (y + 1) % m_Height);
    for (int x = 0; x < m_Width; ++x)
    {
        // Neighbours wrap round the edges so the normal map tiles. Adding the width before
        // subtracting keeps the remainder from going negative at column 0.
        const int left = (x + m_Width - 1) % m_Width, right = (x + 1) % m_Width;
        // Only the first channel is read as height. The difference spans two pixels and is not
        // scaled by the image size, so the same picture at a higher resolution gives flatter
        // normals.
        const float dx = (here[right].c[0] - here[left].c[0]) * strength;
        const float dy = (below[x].c[0] - above[x].c[0]) * strength;
        const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
        // Packs the unit vector from -1..1 into 0..1. Flat ground gives (0.5, 0.5, 1); a dx of 0.4
        // with dy 0 gives a length of about 1.077 and so roughly (0.314, 0.5, 0.964).
        out[x] = {{-dx / length * 0.5f + 0.5f, -dy / length * 0.5f + 0.5f, 1.0f / length * 0.5f + 0.5f, 1.0f}};
    }
}

void GraphEvaluation::ImageRow(const NodeState& state, int y, Pixel* out) const
{
    const SubstanceKitTextureInput& request = state.image;
    if (request.data == nullptr)
    {
        std::fill(out, out + m_Width, Pixel{{0, 0, 0, 0}});
        return;
    }
    // Format bits 4 and 8 choose the channel count: neither set means 4 channels, only 8 set means
    // 3, anything else means 1. Bit 16 selects two bytes per channel.
    const int channels = (request.format & 12) == 0 ? 4 : (request.format & 12) == 8 ? 3 : 1;
    const int bytesPerChannel = (request.format & 16) != 0 ? 2 : 1;
    const uint8_t* pixels = static_cast<const uint8_t*>(request.data);
    // Nearest sampling without filtering. A source of 64 rows under 256 output rows maps row 100
    // to 25, and since y is below m_Height the result stays below the source height.
    const size_t sy = size_t(y) * request.height / m_Height;
    for (int x = 0; x < m_Width; ++x)
    {
        const size_t sx = size_t(x) * request.width / m_Width;
        // Rows are taken as tightly packed, so the callback's data must have no padding between
        // them.
        const uint8_t* p = pixels + (sy * request.width + sx) * channels * bytesPerChannel;
        Pixel& pixel = out[x];
        for (int c = 0; c < 4; ++c)
        {
            // A one-channel image repeats its value in the colour channels. The minimum keeps the
            // alpha pass of a three-channel image inside the pixel; its value is replaced below.
            const int from = channels == 1 ? 0 : std::min(c, channels - 1);
            // Two-byte channels are read low byte first, whatever the machine's byte order.
            float value =
                bytesPerChannel == 2 ? float(p[from * 2] | p[from * 2 + 1] << 8) / 65535.0f : float(p[from]) / 255.0f;
            if (c == 3 && channels < 4)
                value = 1.0f;
            pixel.c[c] = value;
        }
    }
}

uint8_t ToByte(float value)
{
    // Clamps before the cast, because converting an out-of-range float to an integer is undefined.
    // The added half rounds to nearest, so 0.5 gives 128.
    return value > 0.0f ? uint8_t(std::min(value, 1.0f) * 255.0f + 0.5f) : 0; // NaN gives 0
}

const SubstanceKitGraph* GraphOfOutput(const SubstanceKitPackage& package, uint32_t uid, uint32_t& node)
{
    // The first match wins. When nothing matches, node keeps the value it had, so the returned
    // pointer has to be checked first.
    for (const SubstanceKitGraph& graph : package.graphs)
        for (const SubstanceKitGraphOutput& output : graph.outputs)
            if (output.uid == uid)
            {
                node = output.node;
                return &graph;
            }
    return nullptr;
}

// The output size of a graph: its "$outputsize" value (log2) or its own.
void GraphSize(const SubstanceKitHandle& handle, const SubstanceKitGraph& graph, int& width, int& height)
{
    uint32_t log2Width = graph.log2Width, log2Height = graph.log2Height;
    for (const SubstanceKitGraphInput& input : graph.inputs)
    {
        if (input.name != "$outputsize")
            continue;
        // The input's default is replaced by a linked value, and that by a package constant if one
        // exists.
        const float* value = input.defaultValue;
        for (const HandleInput& linked : handle.inputs)
            if (linked.uid == input.uid)
                value = linked.value;
        for (const SubstanceKitConstant& constant : handle.package.constants)
            if (constant.uid == input.uid)
                value = constant.value;
        // The clamp bounds the shifts below. Values of 9 and 8 give an image of 512 by 256.
        log2Width = uint32_t(SubstanceKitClampToInt(value[0], 0, int(kSubstanceKitMaxLog2Size)));
        log2Height = uint32_t(SubstanceKitClampToInt(value[1], 0, int(kSubstanceKitMaxLog2Size)));
    }
    width = 1 << log2Width;
    height = 1 << log2Height;
}

int FullMipCount(int width, int height)
{
    int count = 1;
    // The longer side decides the count: 256 by 64 takes 8 halvings to reach 1 by 1, so it has 9
    // levels.
    while (width > 1 || height > 1)
    {
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++count;
    }
    return count;
}

// Writes the box-filtered smaller levels after the top level at out, one
// after another.
void WriteMipLevels(int width, int height, int levels, uint8_t* out)
{
    // Each level is made from the one before it, not from the top. The buffer must hold
    // MipChainBytes for the same arguments, and with one level nothing is written.
    const uint8_t* previous = out;
    uint8_t* level = out + size_t(width) * height * 4;
    for (int i = 1; i < levels; ++i)
    {
        const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // Once a side is down to 1, the clamp reads the same texel twice, so the sum
                    // still has four terms and the divisor stays right.
                    const int x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
                    const int y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
                    const int sum =
                        previous[(size_t(y0) * width + x0) * 4 + c] + previous[(size_t(y0) * width + x1) * 4 + c] +
                        previous[(size_t(y1) * width + x0) * 4 + c] + previous[(size_t(y1) * width + x1) * 4 + c];
                    // Adding 2 rounds to nearest, with halves going up: a sum of 6 gives 2.
                    // Without it the chain would darken from level to level.
                    level[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + 2) / 4);
                }
        previous = level;
        level += size_t(w) * h * 4;
        width = w;
        height = h;
    }
}

size_t MipChainBytes(int width, int height, int levels)
{
    // For 4 by 4 with three levels this is 64 + 16 + 4 = 84 bytes. The halving must match
    // WriteMipLevels, or that function would write past the allocation.
    size_t bytes = 0;
    for (int i = 0; i < levels; ++i)
    {
        bytes += size_t(width) * height * 4;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return bytes;
}

// Computes one created output into an image whose pixels come from the
// allocation callback; false when its sources are missing or memory is not given.
bool ComputeOutput(SubstanceKitHandle& handle, const SubstanceKitCreatedOutput& output, SubstanceKitOutputImage& image)
{
    uint32_t node = 0;
    // The first channel's source decides the graph, and with it the size, for the whole output.
    const SubstanceKitGraph* graph = GraphOfOutput(handle.package, output.shuffle.channels[0].sourceUid, node);
    if (graph == nullptr || handle.context->allocate == nullptr)
        return false;
    int width, height;
    GraphSize(handle, *graph, width, height);
    const int full = FullMipCount(width, height);
    // A request for 0 levels means the full chain, and larger requests are cut to it: 12 levels at
    // 256 by 256 become 9.
    const int levels = output.mipmaps == 0 ? full : int(std::min<uint32_t>(output.mipmaps, uint32_t(full)));
    const size_t bytes = MipChainBytes(width, height, levels);
    // The callback is only a notice; the allocation is tried afterwards either way.
    if (handle.budget != 0 && bytes > handle.budget && handle.context->memoryShortage != nullptr)
        handle.context->memoryShortage(&handle);
    // Allocated before any node is computed, so a refusal costs no rendering work.
    void* pixels = handle.context->allocate(bytes, 16);
    if (pixels == nullptr)
        return false;
    // Which node feeds each channel; a channel of another graph stays 0.
    int sources[4];
    // Node indices only have meaning within one graph, and the evaluation below covers just the
    // chosen one.
    for (int c = 0; c < 4; ++c)
    {
        uint32_t sourceNode = 0;
        const bool ours = GraphOfOutput(handle.package, output.shuffle.channels[c].sourceUid, sourceNode) == graph;
        sources[c] = ours ? int(sourceNode) : -1;
    }
    // Made anew for each output, so no cached row can outlive a changed input; outputs that share
    // nodes compute them again.
    GraphEvaluation evaluation(handle, *graph, width, height);
    uint8_t* top = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = top + size_t(y) * width * 4;
        for (int c = 0; c < 4; ++c)
        {
            if (sources[c] < 0)
            {
                for (int x = 0; x < width; ++x)
                    row[x * 4 + c] = 0;
                continue;
            }
            const SubstanceKitShuffleChannel& channel = output.shuffle.channels[c];
            // The channel is fully written before the next Row call, so this pointer need not
            // outlast the loop pass.
            const Pixel* source = evaluation.Row(uint32_t(sources[c]), y);
            const uint32_t from = channel.sourceChannel;
            if (output.shuffle.flags == 1)
            {
                // Maps 0..1 onto low..high before rounding: with 0.25 and 0.75, a source of 1.0
                // gives 0.75 and byte 191. A low above the high inverts the channel.
                const float low = channel.levelLow, range = channel.levelHigh - channel.levelLow;
                for (int x = 0; x < width; ++x)
                    row[x * 4 + c] = ToByte(low + source[x].c[from] * range);
            }
            else
                for (int x = 0; x < width; ++x)
                    row[x * 4 + c] = ToByte(source[x].c[from]);
        }
    }
    WriteMipLevels(width, height, levels, top);
    // A full chain is reported with a level count of 0, as it was requested, even though the
    // buffer holds all levels.
    image = {
        pixels, uint16_t(width), uint16_t(height), kSubstanceKitRGBA8, 0, uint8_t(output.mipmaps == 0 ? 0 : levels)};
    return true;
}

int CreatedOutputIndex(const SubstanceKitHandle& handle, uint32_t uid)
{
    // The index found here is also the one the outputCompleted callback receives and
    // substanceHandleGetOutputDesc accepts.
    for (size_t i = 0; i < handle.package.createdOutputs.size(); ++i)
        if (handle.package.createdOutputs[i].uid == uid)
            return int(i);
    return -1;
}
} // namespace

uint32_t substanceContextInit(SubstanceKitContext** context, void* userData, uint32_t version, uint32_t)
{
    // Both checks come before the allocation, so a failed call leaves the caller's pointer
    // untouched.
    if (context == nullptr)
        return kSubstanceKitInvalidArgument;
    if (version != kSubstanceKitEngineVersion)
        return kSubstanceKitWrongVersion;
    *context = new SubstanceKitContext();
    (*context)->userData = userData;
    return kSubstanceKitOk;
}

uint32_t substanceContextSetCallback(SubstanceKitContext* context, uint32_t kind, SubstanceKitCallback function)
{
    if (context == nullptr)
        return kSubstanceKitInvalidArgument;
    // The generic pointer is cast to the signature for its kind with no check, so the caller must
    // pair them correctly. Passing null removes a callback.
    switch (kind)
    {
    case kSubstanceKitCallbackOutputCompleted:
        context->outputCompleted = reinterpret_cast<SubstanceKitOutputCompletedFunction>(function);
        break;
    case kSubstanceKitCallbackMemoryShortage:
        context->memoryShortage = reinterpret_cast<SubstanceKitMemoryShortageFunction>(function);
        break;
    case kSubstanceKitCallbackMalloc:
        context->allocate = reinterpret_cast<SubstanceKitMallocFunction>(function);
        break;
    case kSubstanceKitCallbackFree:
        context->release = reinterpret_cast<SubstanceKitFreeFunction>(function);
        break;
    case kSubstanceKitCallbackInputImage:
        context->inputImage = reinterpret_cast<SubstanceKitInputImageFunction>(function);
        break;
    case kSubstanceKitCallbackNoAction:
        break;
    default:
        return kSubstanceKitInvalidArgument;
    }
    return kSubstanceKitOk;
}

uint64_t substanceContextGetComputeCount(SubstanceKitContext* context)
{
    return context != nullptr ? context->computeCount.load() : 0;
}

uint32_t substanceContextRelease(SubstanceKitContext* context)
{
    // Null is fine here. Handles still pointing at this context must be released first.
    delete context;
    return kSubstanceKitOk;
}

uint32_t substanceHandleInit(SubstanceKitHandle** handle, SubstanceKitContext* context, const void* linkedBytes,
                             size_t size, void*)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceKitInvalidArgument;
    // Parsed into a local first, so a bad package creates no handle and leaves the caller's
    // pointer unchanged.
    SubstanceKitPackage package;
    if (!ReadSubstanceKitPackage(linkedBytes, size, package) || package.version != 2)
        return kSubstanceKitInvalidPackage;
    SubstanceKitHandle* made = new SubstanceKitHandle();
    made->context = context;
    made->package = std::move(package);
    for (const SubstanceKitGraph& graph : made->package.graphs)
        for (const SubstanceKitGraphInput& input : graph.inputs)
        {
            bool constant = false;
            for (const SubstanceKitConstant& c : made->package.constants)
                constant = constant || c.uid == input.uid;
            // Constants were fixed at link time and get no index, so callers cannot push values to
            // them.
            if (constant)
                continue;
            HandleInput linked;
            linked.uid = input.uid;
            linked.type = input.type;
            std::copy(input.defaultValue, input.defaultValue + 4, linked.value);
            made->inputs.push_back(linked);
        }
    *handle = made;
    return kSubstanceKitOk;
}

uint32_t substanceHandleGetInputDesc(SubstanceKitHandle* handle, uint32_t index, SubstanceKitInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceKitInvalidArgument;
    if (index >= handle->inputs.size())
        return kSubstanceKitNoIndex;
    const HandleInput& input = handle->inputs[index];
    desc->uid = input.uid;
    desc->type = input.type;
    // Gives the value the input holds now, which is the package default until a push replaces it.
    std::copy(input.value, input.value + 4, desc->defaultValue);
    return kSubstanceKitOk;
}

uint32_t substanceHandlePushSetInput(SubstanceKitHandle* handle, uint32_t flags, uint32_t index, uint32_t type,
                                     const void* value, void*)
{
    if (handle == nullptr)
        return kSubstanceKitInvalidArgument;
    if (index >= handle->inputs.size())
        return kSubstanceKitNoIndex;
    // A hint changes nothing, but its index has already been checked.
    if (flags == kSubstanceKitPushInputHint)
        return kSubstanceKitOk;
    HandleInput& input = handle->inputs[index];
    // The type must match the input's exactly; a float is not accepted for an integer input or for
    // a wider vector.
    if (flags != kSubstanceKitPushSetValue || type != input.type || value == nullptr)
        return kSubstanceKitInvalidArgument;
    switch (type)
    {
    case kSubstanceKitFloat:
    case kSubstanceKitFloat2:
    case kSubstanceKitFloat3:
    case kSubstanceKitFloat4:
        // Four floats are copied whatever the vector width, so the caller's buffer must hold 16
        // bytes even for a single float.
        std::memcpy(input.value, value, sizeof(input.value));
        break;
    case kSubstanceKitInt:
    case kSubstanceKitInt2:
    case kSubstanceKitInt3:
    case kSubstanceKitInt4:
    {
        const int32_t* ints = static_cast<const int32_t*>(value);
        // Integers are kept as floats, exact up to 16777216 in size; 16777217 would be stored as
        // 16777216.
        for (int i = 0; i < 4; ++i)
            input.value[i] = float(ints[i]);
        break;
    }
    case kSubstanceKitImage:
        input.image = static_cast<const SubstanceKitTextureInput*>(value);
        break;
    default:
        return kSubstanceKitInvalidArgument;
    }
    return kSubstanceKitOk;
}

uint32_t substanceHandlePushOutputs(SubstanceKitHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count,
                                    void*)
{
    if (handle == nullptr || (uids == nullptr && count != 0))
        return kSubstanceKitInvalidArgument;
    if (flags != kSubstanceKitPushCompute && flags != kSubstanceKitPushOutputHint)
        return kSubstanceKitInvalidArgument;
    // All uids are checked before any is recorded, so one unknown uid leaves the pushed list
    // unchanged.
    for (uint32_t i = 0; i < count; ++i)
        if (CreatedOutputIndex(*handle, uids[i]) < 0)
            return kSubstanceKitUnknownUid;
    // Hints end with the check above. Repeated uids are dropped here, so an output is computed
    // once per start.
    if (flags == kSubstanceKitPushCompute)
        for (uint32_t i = 0; i < count; ++i)
            if (std::find(handle->pushed.begin(), handle->pushed.end(), uids[i]) == handle->pushed.end())
                handle->pushed.push_back(uids[i]);
    return kSubstanceKitOk;
}

uint32_t substanceHandleSwitchHard(SubstanceKitHandle* handle, void*, const uint8_t* resources, void*, void*)
{
    if (handle == nullptr || resources == nullptr)
        return kSubstanceKitInvalidArgument;
    // Copies bytes because the field may not be aligned for a direct read. The caller's block must
    // reach at least 72 bytes; only this field is taken from it.
    std::memcpy(&handle->budget, resources + 68, 4);
    return kSubstanceKitOk;
}

uint32_t substanceHandleStart(SubstanceKitHandle* handle, uint32_t)
{
    if (handle == nullptr)
        return kSubstanceKitInvalidArgument;
    std::vector<uint32_t> pushed;
    // Taking the list first lets a callback push outputs without disturbing the loop below; those
    // wait for the next start.
    pushed.swap(handle->pushed);
    if (!pushed.empty())
        handle->context->computeCount.fetch_add(1);
    for (uint32_t uid : pushed)
    {
        // Never -1, since substanceHandlePushOutputs accepted only known uids and the created
        // outputs do not change after init.
        const int index = CreatedOutputIndex(*handle, uid);
        ReadyOutput ready;
        ready.uid = uid;
        // A failed output is skipped without its callback, and start still returns ok, so callers
        // notice only that the callback never came.
        if (!ComputeOutput(*handle, handle->package.createdOutputs[size_t(index)], ready.image))
            continue;
        ready.waiting = true;
        // Must come before the callback, which looks for the image in this list when it fetches.
        handle->ready.push_back(ready);
        if (handle->context->outputCompleted != nullptr)
            handle->context->outputCompleted(handle, uint32_t(index));
    }
    // Outputs nobody fetched go back to the allocator.
    for (ReadyOutput& ready : handle->ready)
        if (ready.waiting && handle->context->release != nullptr)
            handle->context->release(ready.image.pixels);
    // Fetched entries are dropped too; their pixels now belong to the caller.
    handle->ready.clear();
    return kSubstanceKitOk;
}

uint32_t substanceHandleFlush(SubstanceKitHandle* handle)
{
    // There is nothing to wait for, as start has finished its work by the time it returns.
    return handle != nullptr ? kSubstanceKitOk : kSubstanceKitInvalidArgument;
}

uint32_t substanceHandleGetOutputDesc(SubstanceKitHandle* handle, uint32_t index, SubstanceKitOutputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceKitInvalidArgument;
    if (index >= handle->package.createdOutputs.size())
        return kSubstanceKitNoIndex;
    const SubstanceKitCreatedOutput& output = handle->package.createdOutputs[index];
    desc->uid = output.uid;
    desc->format = kSubstanceKitRGBA8;
    // The field has 8 bits, so larger counts are capped instead of wrapping; 0 still stands for a
    // full chain.
    desc->mipmaps = uint8_t(std::min<uint32_t>(output.mipmaps, 255));
    return kSubstanceKitOk;
}

uint32_t substanceHandleGetOutputs(SubstanceKitHandle* handle, uint32_t mode, uint32_t uid, uint32_t count,
                                   SubstanceKitOutputImage* image)
{
    // Supports exactly one output per call, named by uid.
    if (handle == nullptr || image == nullptr || mode != kSubstanceKitFetchByUid || count != 1)
        return kSubstanceKitInvalidArgument;
    for (ReadyOutput& ready : handle->ready)
        if (ready.waiting && ready.uid == uid)
        {
            *image = ready.image;
            // Ownership passes to the caller: start will not release these pixels, and fetching
            // the same image again reports an unknown uid.
            ready.waiting = false;
            return kSubstanceKitOk;
        }
    return kSubstanceKitUnknownUid;
}

uint32_t substanceHandleRelease(SubstanceKitHandle* handle)
{
    // Must not be called from a callback during a start, because start goes on using the handle
    // afterwards. The context is left alone.
    delete handle;
    return kSubstanceKitOk;
}
