#pragma once

// Installs the loading steps' upload scheduling (the current quality level's
// time slice and buffer size) and fences over the asynchronous upload manager.
void InstallPreloadUploads();
