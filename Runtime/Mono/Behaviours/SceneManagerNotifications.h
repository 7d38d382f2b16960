#pragma once

// Gives the scene manager the managed SceneManager's notifications.
void InstallSceneManagerNotifications();
