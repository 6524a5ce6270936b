#pragma once
// The log text of a Kiaro status library result code: the library's name of the code (with its
// description where the library gives one), or the system's message text for a code the library
// does not name.

#include <windows.h>

#include <string>

std::wstring GetKiaroErrorText(DWORD dwCode);
