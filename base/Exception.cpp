/*
 * Builds the monitor's exception object and the helpers that throw it. AssertOrThrow writes a
 * failed condition through PrintDebugMessage before throwing, so the text reaches the debugger and
 * standard output even when nobody catches the exception.
 */
#include "Exception.h"

#include <cstdio>

static std::string TextOrEmpty(const char* pszText) { return pszText ? pszText : ""; }

// m_strWhat is built from m_strMessage, so it depends on m_strMessage being declared first in the
// class.
CException::CException(const char* pszMessage, const char* pszFile, DWORD dwLine, const char* pszFunction)
    : m_strMessage(TextOrEmpty(pszMessage)),
      m_strWhat(TextOrEmpty(pszFunction) + ": " + m_strMessage),
      m_strDescription(m_strWhat),
      m_strFile(TextOrEmpty(pszFile)),
      m_strFunction(TextOrEmpty(pszFunction)),
      m_dwLine(dwLine) {}

DWORD CException::GetLine() const { return m_dwLine; }
const char* CException::GetFunction() const { return m_strFunction.c_str(); }
const char* CException::GetFile() const { return m_strFile.c_str(); }
const char* CException::GetWhat() const { return m_strWhat.c_str(); }
const char* CException::GetMessage() const { return m_strMessage.c_str(); }
const char* CException::GetDescription() const { return m_strDescription.c_str(); }

void ThrowException(const char* pszMessage, const char* pszFile, DWORD dwLine, const char* pszFunction) {
  throw CException(pszMessage, pszFile, dwLine, pszFunction);
}

void AssertOrThrow(bool bCondition, const char* pszMessage, const char* pszFile, DWORD dwLine,
                   const char* pszFunction) {
  if (bCondition) return;
  // Taken before any string work, which could change the thread's last error.
  DWORD dwError = GetLastError();
  // Built by hand: the C++ runtime's own message texts differ between runtimes.
  std::string strText = TextOrEmpty(pszFile) + " (" + std::to_string(dwLine);
  // For example "Port.cpp (42): error 5: in function \"Open\": no reader\n".
  strText += dwError != 0 ? "): error " + std::to_string(dwError) + ": in function \"" : "): error: in function \"";
  strText += TextOrEmpty(pszFunction) + "\": " + TextOrEmpty(pszMessage) + "\n";
  PrintDebugMessage(strText.c_str());
  ThrowException(pszMessage, pszFile, dwLine, pszFunction);
}

void PrintDebugMessage(const char* pszText) {
  if (!pszText) return;
  OutputDebugStringA(pszText);
  fputs(pszText, stdout);
  // Flushed at once so the text is out before the throw unwinds the stack.
  fflush(stdout);
}
