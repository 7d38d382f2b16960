// The first picture's scene through the Direct3D 11 device, whose layer runs
// over Direct3D 12 on vkd3d.
#include "Runtime/Rendering/Tests/PlayerPictureDirect3D.h"

using namespace PlayerPictures;

namespace
{
class D3D11PictureTest : public Direct3DPictureTest
{
};

TEST_P(D3D11PictureTest, TheDirect3D11DeviceDrawsTheOpenGLPicture)
{
    ExpectTheOpenGLPicture("-force-d3d11", "d3d11", "Direct3D 11.0 [level 11.0]", "d3d11: ");
}

INSTANTIATE_TEST_SUITE_P(Direct3D11, D3D11PictureTest,
                         ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless), PictureOutputName);
} // namespace
