#pragma once
// The three English texts of every status code: its identifier, a short text for display and a
// description. The texts are constants: callers neither free nor change them.

#include <windows.h>

// The identifier ("PaperOut"); "-UNKNOWN EStatusID-" for any number outside 1 to 3101.
LPCWSTR EStatusIDToString(DWORD dwID);
// The short text ("Paper out"), empty for a few codes; "-UNKNOWN EStatusID-" outside 1 to 3101.
LPCWSTR EStatusIDToShortString(DWORD dwID);
// The description ("Printer is out of paper."); "-UNKNOWN EStatusID-" outside 1 to 3101.
LPCWSTR EStatusIDToLongString(DWORD dwID);
