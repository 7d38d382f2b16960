#pragma once

// Gives the animation assets this area's user lists.
void InstallUserLists();
