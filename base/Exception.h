#pragma once
// The one exception type of the monitor. Programming errors (a request queued twice, a missing
// writer or reader, a state without a sender) are thrown as CException; printer problems never are,
// they become status entries.

// windows.h is included here on purpose: it renames GetMessage to GetMessageW, and every user of
// this class must see the same name.
#include <windows.h>

#include <string>

class CException {
public:
  // Null texts are taken as empty ones.
  CException(const char* pszMessage, const char* pszFile, DWORD dwLine, const char* pszFunction);

  virtual DWORD GetLine() const;
  virtual const char* GetFunction() const;
  virtual const char* GetFile() const;
  // The function, ": " and the message.
  virtual const char* GetWhat() const;
  virtual const char* GetMessage() const;
  // The same text as GetWhat.
  virtual const char* GetDescription() const;

private:
  std::string m_strMessage;
  std::string m_strWhat;
  std::string m_strDescription;
  std::string m_strFile;
  std::string m_strFunction;
  DWORD m_dwLine;
};

// Throws a CException built from its arguments. The family code passes its own source file name and
// the qualified function name.
[[noreturn]] void ThrowException(const char* pszMessage, const char* pszFile, DWORD dwLine,
                                 const char* pszFunction);

// Returns at once when bCondition holds, leaving the thread's last error untouched. Otherwise prints
//   <file> (<line>): error <last error>: in function "<function>": <message>
// (or "): error: in function" when the last error is 0) and throws like ThrowException.
void AssertOrThrow(bool bCondition, const char* pszMessage, const char* pszFile, DWORD dwLine,
                   const char* pszFunction);

// Sends the text to the debugger output and writes it unchanged to standard output.
void PrintDebugMessage(const char* pszText);
