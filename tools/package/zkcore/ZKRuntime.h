#pragma once
// The stand-in runtime library's state: the script variables and their evaluation, the "#"
// messages and page headings of its data files, the test script, and the record of what the
// package asked of it.
//
// Evaluation: a text that starts with "#" has its first word replaced by the message of that name
// (the rest of the text stays); then every %NAME% is replaced by the variable's value, itself
// evaluated, so a variable may hold "#Message" or "%OTHER%". "%%" is a percent sign.

#include "ZKScript.h"

#include <windows.h>

#include <map>
#include <set>
#include <string>

struct TNoCaseLess {
  bool operator()(const std::wstring& strA, const std::wstring& strB) const {
    return _wcsicmp(strA.c_str(), strB.c_str()) < 0;
  }
};

class CZKRuntime {
public:
  // The one runtime of the process, set up on first use.
  static CZKRuntime& Get();

  HMODULE Module() const { return m_hModule; }
  CZKScript& Script() { return m_script; }

  void SetVar(const std::wstring& strName, const std::wstring& strValue);
  std::wstring Evaluate(const std::wstring& strText) const;
  // The page's heading from the runtime's zkdlg.dat, evaluated.
  std::wstring PageHeading(const std::wstring& strPage) const;

  // Appends a line to the script's record, when it names one.
  void Record(const std::wstring& strLine) const;
  // Raises an access violation when the script asks this function to crash.
  void CrashIfScripted(const std::wstring& strFunction) const;

private:
  CZKRuntime();
  std::wstring EvaluateAt(const std::wstring& strText, int nDepth) const;
  std::wstring DataFilePath(LPCWSTR pName) const;

  HMODULE m_hModule = nullptr;
  CZKScript m_script;
  std::map<std::wstring, std::wstring, TNoCaseLess> m_variables;
  std::set<std::wstring, TNoCaseLess> m_locked;
  std::map<std::wstring, std::wstring, TNoCaseLess> m_messages;
  std::map<std::wstring, std::wstring, TNoCaseLess> m_headings;
};
