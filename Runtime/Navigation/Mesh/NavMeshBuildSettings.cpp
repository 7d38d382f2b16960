/*
 * Turns requested build settings into a corrected set and collects advice text on the way. The
 * entry function works on a local copy: it corrects the agent's values first, then settles the
 * voxel size and the tile size, and last checks how the results fit together. That order matters,
 * because an automatic voxel size derives from the corrected radius and the final checks divide by
 * the voxel size. The checks report through one shared sink, which may have no list behind it.
 */
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"

#include <cmath>
#include <cstdarg>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kMinAutoRadius = 0.05f;
constexpr float kMinCellSize = 0.01f;
constexpr int32_t kMinTileSize = 16;
constexpr int32_t kMaxTileSize = 1024;
constexpr float kAdvisedMaxSlope = 60.0f;

// Borrows the caller's list; with a null list the text is dropped before it is formatted, so the
// checks can report without testing for one.
class Advice
{
public:
    explicit Advice(std::vector<String>* messages) : m_Messages(messages) {}
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_Messages == nullptr)
            return;
        va_list args;
        va_start(args, format);
        m_Messages->push_back(FormatStringV(format, args));
        va_end(args);
    }

private:
    std::vector<String>* m_Messages;
};

void CheckManualCellSize(NavMeshBuildSettings& s, Advice& advice)
{
    // Clamped before the divisions below, which would otherwise meet a zero or negative voxel
    // size.
    if (s.cellSize < kMinCellSize)
    {
        s.cellSize = kMinCellSize;
        advice.Add("The voxel size must be larger than %.4f.", kMinCellSize);
    }
    const float voxelsPerRadius = s.cellSize > 0.0f ? s.agentRadius / s.cellSize : 0.0f;
    // A voxel is half as tall as it is wide: height 2 with cell size 0.01 gives about 400 layers,
    // and the advice names 2 / 250 * 2 = 0.016.
    if (std::floor(s.agentHeight / (s.cellSize * 0.5f)) > 250.0f)
        advice.Add("The number of voxels per agent height is too high. This will reduce the accuracy of the navmesh. "
                   "Consider using voxel size of at least %.4f.",
                   s.agentHeight / 250.0f * 2.0f);
    if (voxelsPerRadius < 1.0f)
        advice.Add("The number of voxels per agent radius is too small. The agent may not avoid walls and ledges "
                   "properly. Consider using a voxel size less than %.4f (2 voxels per agent radius).",
                   s.agentRadius * 0.5f);
    else if (voxelsPerRadius > 8.0f)
        advice.Add("The number of voxels per agent radius is too high. It can cause excessive build times. Consider "
                   "using voxel size closer to %.4f (8 voxels per radius).",
                   s.agentRadius * 0.125f);
}

void CheckVoxelCounts(const NavMeshBuildSettings& s, const NavMeshBuildSettings& input, const AABB& bounds,
                      Advice& advice)
{
    const float cellHeight = s.cellSize * 0.5f;
    const float climbVoxels = std::ceil(s.agentClimb / cellHeight);
    const float slopeVoxels = std::ceil(std::tan(s.agentSlope / 180.0f * kPi) * s.cellSize * 2.0f / cellHeight);
    // With cell size 1/6 a climb of 0.4 is 5 layers and a 60 degree slope rises 7 over two cells,
    // so the advice is a slope below about 51.3 degrees or a step above 0.5.
    if (climbVoxels < slopeVoxels)
        advice.Add("Step Height conflicts with Max Slope. This makes some slopes unwalkable.\nConsider decreasing "
                   "Max Slope to < %.3f degrees.\nOr, increase Step Height to > %.3f.",
                   std::atan(climbVoxels * cellHeight / (s.cellSize * 2.0f)) / kPi * 180.0f,
                   (slopeVoxels - 1.0f) * cellHeight);
    // Takes the climb and height as the caller gave them, before any clamping.
    const float agentSize = input.agentClimb + input.agentHeight;
    if (std::ceil(agentSize / cellHeight) > 255.0f)
        advice.Add("The NavMesh may not be generated properly as the ratio between Agent size and voxel size is "
                   "large. Try setting voxel size to larger than %.3f.",
                   agentSize / 255.0f * 2.0f);
    if (std::ceil(bounds.m_Extent.y * 2.0f / cellHeight) >= 65535.0f)
        advice.Add("The NavMesh may not be generated properly as the vertical dimension of your Scene is too large. "
                   "Try limiting the vertical size to less than %.1f.",
                   std::floor(cellHeight * 65535.0f));
}

void ClampTileSize(NavMeshBuildSettings& s, Advice& advice)
{
    if (!s.manualTileSize)
    {
        // Whatever the field held is discarded in automatic mode.
        s.tileSize = 256;
        return;
    }
    if (s.tileSize < kMinTileSize || s.tileSize > kMaxTileSize)
    {
        s.tileSize = s.tileSize < kMinTileSize ? kMinTileSize : kMaxTileSize;
        advice.Add("Tile size must be in range %d - %d.", kMinTileSize, kMaxTileSize);
    }
}
} // namespace

void ValidateBuildSettings(NavMeshBuildSettings& corrected, std::vector<String>* messages,
                           const NavMeshBuildSettings& settings, const AABB& sceneBounds)
{
    Advice advice(messages);
    NavMeshBuildSettings s = settings;
    bool radiusClamped = false;
    // An automatic voxel size is a fraction of the radius, so the radius needs a floor above zero
    // here; with a manual voxel size a radius of 0 is accepted.
    if (!s.manualCellSize && s.agentRadius < kMinAutoRadius)
    {
        s.agentRadius = kMinAutoRadius;
        radiusClamped = true;
        advice.Add("The agent radius you've set is really small, this can slow down the build.\nIf you intended to "
                   "allow the agent to move close to the borders and walls, please adjust voxel size in to ensure "
                   "correct bake.");
    }
    else if (s.manualCellSize && s.agentRadius < 0.0f)
    {
        s.agentRadius = 0.0f;
        advice.Add("The agent radius must be larger than 0.");
    }
    if (s.agentHeight < 0.001f)
    {
        s.agentHeight = 0.001f;
        advice.Add("The agent height must be larger than zero.");
    }
    if (s.agentSlope < 0.0f)
    {
        s.agentSlope = 0.0f;
        advice.Add("The agent max slope must be larger than zero.");
    }
    if (s.agentSlope > kAdvisedMaxSlope)
        advice.Add("The maximum slope should be set to less than %.1f degrees to prevent NavMesh build artifacts on "
                   "slopes.",
                   kAdvisedMaxSlope);
    // Tested against the corrected height, so this must follow the height clamp: height 0 has
    // become 0.001 by now, and a climb of 0.4 is cut to just about that.
    if (s.agentClimb >= s.agentHeight)
    {
        advice.Add("Step height should be less than agent height.\nClamping step height to %.1f internally when "
                   "baking.",
                   s.agentHeight);
        s.agentClimb = static_cast<float>(double(s.agentHeight) - std::ldexp(1.0, -23));
    }
    bool runChecks = true;
    if (s.manualCellSize)
        CheckManualCellSize(s, advice);
    else
    {
        // A third of the radius: 0.5 gives 1/6, and the smallest radius, 0.05, gives about 0.0167,
        // still above kMinCellSize.
        s.cellSize = s.agentRadius * 2.0f / 6.0f;
        // A raised radius has already produced its own advice, so the voxel count checks are
        // skipped.
        runChecks = !radiusClamped;
    }
    ClampTileSize(s, advice);
    if (runChecks)
        CheckVoxelCounts(s, settings, sceneBounds, advice);
    // Written last, so corrected may be the same object as settings, which the voxel checks still
    // read.
    corrected = s;
}
