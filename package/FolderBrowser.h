#pragma once
// The shell's folder browser, as the folder page's Browse button opens it.

#include <windows.h>

#include <string>

// Lets the user choose a file-system folder, starting at strStart when it is not empty. True when
// a folder was chosen (strChosen holds it); false leaves strChosen empty.
bool BrowseForFolder(HWND hOwner, const std::wstring& strTitle, const std::wstring& strStart, std::wstring& strChosen);
