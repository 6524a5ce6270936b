/*
 * Wraps the shell folder browser. The start folder travels as the callback's lParam and is
 * selected once the dialog reports it is initialized; the chosen item list is then turned into a
 * path and freed.
 */
#include "FolderBrowser.h"

#include <shlobj.h>

namespace {

// Selects the starting folder once the browser is up.
int CALLBACK SelectStartFolder(HWND hBrowser, UINT uMessage, LPARAM /*lParam*/, LPARAM lpStart) {
  if (uMessage == BFFM_INITIALIZED && lpStart) SendMessageW(hBrowser, BFFM_SETSELECTIONW, TRUE, lpStart);
  return 0;
}

}  // namespace

bool BrowseForFolder(HWND hOwner, const std::wstring& strTitle, const std::wstring& strStart, std::wstring& strChosen) {
  wchar_t szDisplayName[MAX_PATH] = {};
  BROWSEINFOW browse{};
  browse.hwndOwner = hOwner;
  browse.pszDisplayName = szDisplayName;
  browse.lpszTitle = strTitle.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  browse.lpfn = SelectStartFolder;
  // A null lParam, sent when the start folder is empty, makes the callback leave the default
  // selection alone.
  browse.lParam = strStart.empty() ? 0 : reinterpret_cast<LPARAM>(strStart.c_str());
  strChosen.clear();
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&browse);
  if (!pidl) return false;
  wchar_t szPath[MAX_PATH] = {};
  // A chosen folder with no file-system path gives false, just as cancelling does.
  bool bChosen = SHGetPathFromIDListW(pidl, szPath) != FALSE;
  CoTaskMemFree(pidl);
  if (bChosen) strChosen = szPath;
  return bChosen;
}
