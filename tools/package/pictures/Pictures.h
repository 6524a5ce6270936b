#pragma once
// PNG pictures: the stand-in runtime's page images, and pictures of windows as the screen shows
// them, saved for a person to look at what the package's pages and messages looked like in a test.

#include <windows.h>

#include <functional>
#include <string>

// Waits (up to half a minute) until no other window covers the window, then copies its area of
// the screen into a PNG file: programs that run side by side share the screen. wait(ms) passes the
// time; a window of the calling thread needs it to dispatch its messages, to be painted again.
bool SaveWindowPicture(HWND hWindow, const std::wstring& strPngPath,
                       const std::function<void(DWORD dwMilliseconds)>& wait = Sleep);

// The PNG file as a bitmap for a static control; nullptr when it cannot be read.
HBITMAP LoadPicture(const std::wstring& strPngPath);
