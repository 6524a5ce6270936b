/*
 * Holds the process's one runtime, built on the first Get: it reads the message and heading texts
 * from data files beside its own module, loads the script that ZKCORE_SCRIPT names, adds
 * zkfprop.dat's file rules after the script's own, and seeds the variables from the presets.
 * SetVar then changes unlocked variables, and Evaluate expands texts against them.
 */
#include "ZKRuntime.h"

#include "TextFiles.h"

namespace {

// Variables that refer to each other in a circle stop being expanded here.
constexpr int MAX_EVALUATION_DEPTH = 8;

// "name=text" lines; "\n" in a text is a line break.
std::map<std::wstring, std::wstring, TNoCaseLess> ReadNamedTexts(const std::wstring& strPath) {
  std::map<std::wstring, std::wstring, TNoCaseLess> texts;
  for (const std::wstring& strLine : ReadTextLines(strPath)) {
    size_t nEquals = strLine.find(L'=');
    if (strLine.empty() || strLine[0] == L'#' || nEquals == std::wstring::npos) continue;
    std::wstring strText = strLine.substr(nEquals + 1);
    // The search resumes after each inserted break, so "a\nb\nc" yields three lines.
    for (size_t nBreak = strText.find(L"\\n"); nBreak != std::wstring::npos; nBreak = strText.find(L"\\n", nBreak + 1)) {
      strText.replace(nBreak, 2, L"\n");
    }
    texts[strLine.substr(0, nEquals)] = strText;
  }
  return texts;
}

std::wstring EnvironmentValue(LPCWSTR pName) {
  wchar_t szValue[MAX_PATH * 2] = {};
  DWORD cch = GetEnvironmentVariableW(pName, szValue, MAX_PATH * 2);
  // An unset variable gives 0 and one too long gives the size it needs, at least the buffer's;
  // both return an empty text.
  return cch > 0 && cch < MAX_PATH * 2 ? szValue : L"";
}

}  // namespace

CZKRuntime& CZKRuntime::Get() {
  static CZKRuntime runtime;
  return runtime;
}

CZKRuntime::CZKRuntime() {
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&CZKRuntime::Get), &m_hModule);
  m_messages = ReadNamedTexts(DataFilePath(L"zklng.dat"));
  m_headings = ReadNamedTexts(DataFilePath(L"zkdlg.dat"));
  m_script.Load(EnvironmentValue(L"ZKCORE_SCRIPT"));
  // Added after Load, so the script's own file rules come first and win in FindFileRule, which
  // takes the first match.
  m_script.AddFileRules(ReadTextLines(DataFilePath(L"zkfprop.dat")));
  // Presets bypass SetVar, so a lock cannot block its own value and nothing is recorded.
  for (const auto& [strName, strValue] : m_script.Presets()) m_variables[strName] = strValue;
  m_locked.insert(m_script.Locked().begin(), m_script.Locked().end());
}

std::wstring CZKRuntime::DataFilePath(LPCWSTR pName) const {
  wchar_t szModule[MAX_PATH] = {};
  GetModuleFileNameW(m_hModule, szModule, MAX_PATH);
  std::wstring strPath = szModule;
  return strPath.substr(0, strPath.find_last_of(L"\\/") + 1) + pName;
}

void CZKRuntime::SetVar(const std::wstring& strName, const std::wstring& strValue) {
  if (m_locked.count(strName)) {
    Record(L"SetVar " + strName + L"=" + strValue + L" ignored: locked");
    return;
  }
  m_variables[strName] = strValue;
  Record(L"SetVar " + strName + L"=" + strValue);
}

std::wstring CZKRuntime::Evaluate(const std::wstring& strText) const { return EvaluateAt(strText, 0); }

std::wstring CZKRuntime::EvaluateAt(const std::wstring& strText, int nDepth) const {
  // Past the limit the text comes back unexpanded: with A="%B%" and B="%A%", evaluating "%A%" ends
  // with the raw "%B%" of the ninth level.
  if (nDepth > MAX_EVALUATION_DEPTH) return strText;
  std::wstring strSource = strText;
  if (!strSource.empty() && strSource[0] == L'#') {
    // For "#Done now" the name is "Done" and " now" is kept after the message; an unknown name
    // leaves the text, "#" included, unchanged.
    size_t nEnd = strSource.find(L' ');
    auto message = m_messages.find(strSource.substr(1, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - 1));
    if (message != m_messages.end()) {
      strSource = message->second + (nEnd == std::wstring::npos ? L"" : strSource.substr(nEnd));
    }
  }
  std::wstring strResult;
  for (size_t nPosition = 0; nPosition < strSource.size();) {
    size_t nOpen = strSource.find(L'%', nPosition);
    size_t nClose = nOpen == std::wstring::npos ? nOpen : strSource.find(L'%', nOpen + 1);
    if (nClose == std::wstring::npos) {
      strResult += strSource.substr(nPosition);
      break;
    }
    strResult += strSource.substr(nPosition, nOpen - nPosition);
    std::wstring strName = strSource.substr(nOpen + 1, nClose - nOpen - 1);
    // An unknown variable gives nothing, so "a%X%b" becomes "ab" when X is unset.
    if (strName.empty()) {
      strResult += L'%';
    } else if (auto variable = m_variables.find(strName); variable != m_variables.end()) {
      strResult += EvaluateAt(variable->second, nDepth + 1);
    }
    nPosition = nClose + 1;
  }
  return strResult;
}

std::wstring CZKRuntime::PageHeading(const std::wstring& strPage) const {
  auto heading = m_headings.find(strPage);
  return heading != m_headings.end() ? Evaluate(heading->second) : L"";
}

void CZKRuntime::Record(const std::wstring& strLine) const {
  if (!m_script.LogPath().empty()) AppendTextLine(m_script.LogPath(), strLine);
}

void CZKRuntime::CrashIfScripted(const std::wstring& strFunction) const {
  if (!m_script.CrashesIn(strFunction)) return;
  Record(L"crash in " + strFunction);
  RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}
