// The driver package's entry point.

#include "SfxMain.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR pCommandLine, int nShowMode) {
  return SfxMain(hInstance, hPrevInstance, pCommandLine, nShowMode);
}
