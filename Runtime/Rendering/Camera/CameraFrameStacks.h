#pragma once

class Camera;
struct CameraStackState;

// The stacks of a frame's camera loop: the stack a camera joins (cameras
// that share a target form one, its flags those of its cameras together),
// set up for that camera, and the stack's end, which releases its textures.
CameraStackState* JoinFrameStack(Camera& camera);
void FinishFrameStack(CameraStackState* state);
// The render targets' current-camera query (with the camera's class).
void InstallCurrentCameraQuery();
