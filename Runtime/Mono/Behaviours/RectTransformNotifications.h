#pragma once

// Gives rect transforms the managed RectTransform's driven-property
// notification.
void InstallRectTransformNotifications();
