#pragma once
// The package's private temporary folder, which holds its runtime while it runs: a fresh folder
// "zk" followed by eight upper-case hexadecimal digits in the system's temporary path.

#include <windows.h>

#include <string>

// How many names are tried before the package gives up.
constexpr int TEMP_FOLDER_ATTEMPTS = 100;

// The starting seed of the folder names: tick count, thread and process of this run.
DWORD TempFolderSeed();
// The folder of that seed in the temporary path (which ends with "\"), without a final "\".
std::wstring TempFolderName(const std::wstring& strTempPath, DWORD dwSeed);
// Creates the folder of the first free name, adding the tick count to the seed after each taken
// one; the folder ends with "\". False after any other failure or when every attempt was taken.
bool CreateTempFolder(const std::wstring& strTempPath, DWORD dwSeed, std::wstring& strFolder);
// Deletes the folder's contents recursively and then the folder (whose path ends with "\").
// Returns 0, or the first Windows error.
DWORD RemoveTempFolder(const std::wstring& strFolder);
