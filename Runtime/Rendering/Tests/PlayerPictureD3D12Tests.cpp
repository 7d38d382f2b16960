// The first picture's scene through the Direct3D 12 device on vkd3d.
#include "Runtime/Rendering/Tests/PlayerPictureDirect3D.h"

using namespace PlayerPictures;

namespace
{
class D3D12PictureTest : public Direct3DPictureTest
{
};

TEST_P(D3D12PictureTest, TheDirect3D12DeviceDrawsTheOpenGLPicture)
{
    ExpectTheOpenGLPicture("-force-d3d12", "d3d12", "Direct3D 12 [level 11.0]", "d3d12: could not");
}

INSTANTIATE_TEST_SUITE_P(Direct3D12, D3D12PictureTest,
                         ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless), PictureOutputName);
} // namespace
