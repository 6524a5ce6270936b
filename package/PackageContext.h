#pragma once
// What the parts of one package run share: the program's identity, where its archives lie, and its
// runtime library. The start sets it up; the install script and the extraction read it.

#include "OverlayHeader.h"
#include "RuntimeLibrary.h"

#include <windows.h>

#include <string>

struct TPackageContext {
  HINSTANCE hInstance = nullptr;
  std::wstring strTitle;        // the caption of every message the package shows
  std::wstring strProgramPath;  // the program's own file, which carries the archives
  TOverlayInfo overlay;
  CRuntimeLibrary runtime;

  // An error message that stays above every other window.
  void ShowTopMostError(const std::wstring& strText) const {
    MessageBoxW(nullptr, strText.c_str(), strTitle.c_str(), MB_ICONERROR | MB_TOPMOST);
  }
};
