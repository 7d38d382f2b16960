#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"

// The matrix operations of the scripts' GL calls on the calling thread's
// device, saving into the immediate-mode matrix stacks. With single-pass
// stereo the two eyes' projection, view and world-to-camera matrices are
// saved and restored too. Nothing happens without a device.
void GLPushMatrix();
// Restores projection, view and world from the stacks (an unmatched pop still
// sets the bottom entries).
void GLPopMatrix();
// Saves the matrices, invalidates the device's cached state and restores
// them, so that the matrices survive the invalidation.
void GLInvalidateState();
void GLLoadIdentity();
void GLLoadProjectionAndIdentityView(const Matrix4x4f& projection);
