#pragma once
// Unpacking the runtime archive (ZKCore.dll and its wizard files) from the program file into the
// private temporary folder, before the runtime library can be loaded.

#include "OverlayHeader.h"

#include <string>

// The fatal codes of a package that cannot start; the program's exit code is the negated code.
enum EFatalCode : int {
  FATAL_NONE = 0,
  FATAL_TEMP_FOLDER = 1,     // the temporary folder cannot be created
  FATAL_TEMP_RUNTIME = 2,    // a runtime file cannot be written there
  FATAL_DAMAGED_PACKAGE = 3, // the package's own data are damaged
};

// Unpacks every entry of the runtime archive into the folder (which ends with "\"). A damaged
// archive, or an entry whose name would leave the folder, ends the start before anything is
// written; a file that exists already or cannot be written ends it with FATAL_TEMP_RUNTIME.
EFatalCode UnpackRuntimeArchive(const std::wstring& strProgramPath, const TOverlayInfo& info,
                                const std::wstring& strFolder);
