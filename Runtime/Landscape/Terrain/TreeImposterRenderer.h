#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Camera;
class RenderTexture;
class TreeDatabase;
struct TreePrototypeData;

// The imposter atlas of a terrain's trees: every mesh-tree prototype drawn,
// as the view camera sees it from its pitch and yaw, into one cell of a row
// of a shared render texture ("Tree Imposter Texture") by a hidden camera
// ("Imposter Camera"). Far trees are quads sampling their prototype's cell.
// The atlas is drawn again only when the view turns by a tenth of a degree
// or more in pitch or yaw; roll never counts.

// The cells of a row of prototypes of the given billboard aspects (1 for a
// prototype that is no mesh tree), and the atlas width: the required width
// rounded to the nearer power of two (ties up), capped at the maximum.
struct TreeImposterLayout
{
    int width = 0;
    std::vector<Vector4f> cells; // x, y, width, height in texture coordinates
};
TreeImposterLayout ComputeTreeImposterLayout(const std::vector<float>& aspects, int cellHeight, int maxWidth);

// The difference of two angles reduced into (-pi, pi].
float WrappedAngleDifference(float a, float b);

// Whether a view at (pitch, yaw) needs the atlas drawn again after one drawn
// at (lastPitch, lastYaw); +infinity marks an atlas never drawn.
bool TreeImpostersNeedRedraw(float lastPitch, float lastYaw, float pitch, float yaw);

// A pitch in radians as the billboards use it: how much they squash toward
// the ground, and their fade (at least 0.1, smooth from 40 to 90 degrees).
struct TreeImposterPitchTerms
{
    float squash;
    float fade;
};
TreeImposterPitchTerms ComputeTreeImposterPitchTerms(float pitchRadians);

class TreeImposterRenderer
{
public:
    static constexpr int kCellHeight = 256;
    static constexpr int kMaxWidth = 2048;
    // A tenth of a degree, in radians.
    static constexpr float kRedrawAngle = 0.0017453292f;

    // Lays out the atlas for the database's prototype records and creates
    // the texture and the hidden camera.
    explicit TreeImposterRenderer(const TreeDatabase& database);
    ~TreeImposterRenderer();
    TreeImposterRenderer(const TreeImposterRenderer&) = delete;
    TreeImposterRenderer& operator=(const TreeImposterRenderer&) = delete;

    // Draws the atlas again for the view camera's rotation when it turned
    // enough; true when it drew. The two halves below, in order.
    bool UpdateImposters(Camera& viewCamera);
    // The redraw rule alone: takes the view camera's angles (and the hidden
    // camera's rotation and matrix) when the view turned enough, and marks
    // the atlas as due for drawing at them; true when it did. The angles and
    // the matrix the billboards read follow the view on every camera render.
    bool FollowView(Camera& viewCamera);
    // Draws a due atlas at the angles it became due at; true when it drew.
    // The tree renderer calls it only before it draws billboards: an atlas
    // nothing samples is not drawn (nor its mips made), and the one drawn
    // later shows the view of the render it became due in.
    bool DrawIfDue();
    bool IsDrawDue() const { return m_DrawDue; }
    // The rule alone: whether a view at these angles needs a new atlas.
    bool NeedsRedraw(float pitch, float yaw) const
    {
        return TreeImpostersNeedRedraw(m_LastPitch, m_LastYaw, pitch, yaw);
    }
    // Remembers the angles of a drawn atlas.
    void SetDrawnAngles(float pitch, float yaw)
    {
        m_LastPitch = pitch;
        m_LastYaw = yaw;
    }

    RenderTexture* GetAtlas() const { return m_Atlas; }
    int GetAtlasWidth() const { return m_Width; }
    Vector4f GetCellRect(size_t prototype) const
    {
        return prototype < m_CellRects.size() ? m_CellRects[prototype] : Vector4f(0, 0, 0, 0);
    }
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    Camera* GetCamera() const { return m_Camera; }
    TreeImposterPitchTerms PitchTerms() const { return ComputeTreeImposterPitchTerms(m_LastPitch); }
    int GetDrawCount() const { return m_DrawCount; }

private:
    void DrawCell(size_t index, const TreePrototypeData& record);

    const TreeDatabase& m_Database;
    std::vector<Vector4f> m_CellRects;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Atlas = nullptr;
    int m_Width = 0;
    float m_LastPitch = std::numeric_limits<float>::infinity();
    float m_LastYaw = std::numeric_limits<float>::infinity();
    Matrix4x4f m_CameraToWorld;
    int m_DrawCount = 0;
    bool m_DrawDue = false;
};
