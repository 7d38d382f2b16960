#pragma once

// Rendering's part of the player: the shader start-up and shut-down, the
// quality level's vertical sync and batch mode's cameras at the services
// level (with the VR device made before the graphics device); the frame's
// cameras and overlays and the screenshots' capture at the scene level.
void InstallPlayerRenderingServices();
void InstallPlayerFrameRendering();
