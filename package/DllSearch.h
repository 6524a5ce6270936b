#pragma once
// The program's first action: libraries it loads by name come from the system folder only, never
// from the folder it was started from (a download folder may hold planted DLLs).

void HardenDllSearch();
