/*
 * Sets raw values on a fresh Projector for each table row, runs CheckConsistency and compares the
 * four corrected results.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"

TEST(ProjectorTest, ConsistencyKeepsThePlanesApart)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane, fov, aspect;
        float wantNear, wantFar, wantFov, wantAspect;
    };
    // In perspective, near 0 rises to 0.01 and far 0.005 to 0.02. Orthographic planes keep their
    // order and move 0.01 apart: far 5 becomes 5.01, but 4.995, already below near 5, becomes
    // 4.99. Values too close to zero keep their sign: aspect -1e-9 gives -1e-8.
    const Case cases[] = {
        {false, 0.0f, 0.005f, 60, 1, 0.01f, 0.02f, 60, 1},
        {true, 5.0f, 5.0f, 60, 1, 5.0f, 5.01f, 60, 1},
        {true, 5.0f, 4.995f, 60, 1, 5.0f, 4.99f, 60, 1},
        {false, 1.0f, 100.0f, 0.0f, -1e-9f, 1.0f, 100.0f, 1e-8f, -1e-8f},
    };
    for (const Case& c : cases)
    {
        Projector* projector = Object::Produce<Projector>();
        projector->Reset();
        projector->SetOrthographic(c.orthographic);
        projector->SetNearClipPlane(c.nearPlane);
        projector->SetFarClipPlane(c.farPlane);
        projector->SetFieldOfView(c.fov);
        projector->SetAspectRatio(c.aspect);
        projector->CheckConsistency();
        EXPECT_FLOAT_EQ(projector->GetNearClipPlane(), c.wantNear);
        EXPECT_FLOAT_EQ(projector->GetFarClipPlane(), c.wantFar);
        EXPECT_FLOAT_EQ(projector->GetFieldOfView(), c.wantFov);
        EXPECT_FLOAT_EQ(projector->GetAspectRatio(), c.wantAspect);
        DestroyObjectInstance(projector);
    }
}
