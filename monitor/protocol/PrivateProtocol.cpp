#include "PrivateProtocol.h"

#include "InfoSettings.h"
#include "JSONDocument.h"
#include "LanguageTable.h"
#include "PortContext.h"
#include "SharedMemory.h"
#include "System.h"
#include "TPortHandlerClass.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The commands, in the order a value name is matched against them.
const wchar_t* const g_vecCommandNames[] = {
    L"QVMGetStatus",         L"QVMPassThrough",   L"QVMPassFileThrough",       L"QVMSENDFILE",
    L"QVMOpenDoc",           L"QVMInternalStatus", L"QVMPassThroughExSecurePort", L"QVMPassThroughExSecure",
    L"QVMPassThroughExPort", L"QVMPassThroughEx", L"QVMPassThroughPort",       L"QVMPassFileThroughPort",
    L"QVMReadData",          L"QVMReadDataEx",    L"QVMCloseDoc",              L"QVMCheck",
    L"QVMGetJSON",
};

// The pass-through commands, longest first: Ex reads the answer, Secure reads it in several
// reads, Port opens a document for the transfer when none is open.
struct TPassThroughCommand {
  const wchar_t* pszName;
  BOOL bEx, bSecure, bPort;
};
const TPassThroughCommand g_aPassThroughCommands[] = {
    {L"QVMPassThroughExSecurePort", 1, 1, 1}, {L"QVMPassThroughExSecure", 1, 1, 0}, {L"QVMPassThroughExPort", 1, 0, 1},
    {L"QVMPassThroughEx", 1, 0, 0},           {L"QVMPassThroughPort", 0, 0, 1},     {L"QVMPassThrough", 0, 0, 0},
};

bool BeginsWith(LPCWSTR pText, LPCWSTR pPrefix) { return wcsncmp(pText, pPrefix, wcslen(pPrefix)) == 0; }

const wchar_t* Behind(LPCWSTR pText, LPCWSTR pPrefix) { return pText + wcslen(pPrefix); }

bool IsCommand(LPCWSTR pValueName) {
  for (const wchar_t* pszName : g_vecCommandNames)
    if (BeginsWith(pValueName, pszName)) return true;
  return false;
}

// The block version an output of this size asks for: 1 to 5, or 0 for a size of none.
DWORD BlockVersion(DWORD cbOutput) {
  if (cbOutput >= PRINTER_STATUS_SIZE) return 5;
  for (DWORD i = 0; i < 4; ++i)
    if (cbOutput == PRINTER_STATUS_SIZES[i]) return i + 1;
  return 0;
}

// The reading of the printer's "Info" value that comes before every command.
void ReadInfoXmlStatusSettings(LPCWSTR pPrinterName, TPortHandlerClassCommon& handler) {
  if (!g_pMonitorInit || !g_pMonitorInit->pMonitorReg) {
    handler.SetStatusCheckTimeout(3000);
    handler.SetStatusCheckType(STATUS_CHECK_DEFAULT);
    return;
  }
  CSystemWorking system(nullptr);  // only the registry callbacks are used
  CInfoSettings info(system, pPrinterName);
  if (std::optional<long> nTimeout = info.Get(L"PI_StatusCheckTimeout")) handler.SetStatusCheckTimeout(*nTimeout);
  if (std::optional<long> nType = info.Get(L"PI_StatusCheckType")) handler.SetStatusCheckType(*nType);
}

// One command of a handler: its answer bytes go into the output.
class CCommand {
public:
  CCommand(TPortHandlerClassCommon& handler, LPCWSTR pValueName, DWORD dwBiDirType, LPBYTE pOutput, DWORD cbOutput,
           LPDWORD pcbReturned)
      : m_handler(handler),
        m_pValueName(pValueName),
        m_dwBiDirType(dwBiDirType),
        m_pOutput(pOutput),
        m_cbOutput(cbOutput),
        m_pcbReturned(pcbReturned) {}

  // Runs the command the value name names; false when no command handled it.
  bool Run(DWORD& dwResult) {
    LPCWSTR pName = m_pValueName;
    if (BeginsWith(pName, L"QVMGetStatus")) return dwResult = GetStatus(), true;
    if (BeginsWith(pName, L"QVMOpenDoc")) return dwResult = OpenDoc(), true;
    if (wcscmp(pName, L"QVMInternalStatus") == 0) return dwResult = InternalStatus(), true;
    for (const TPassThroughCommand& command : g_aPassThroughCommands)
      if (BeginsWith(pName, command.pszName))
        return dwResult = m_handler.PassThrough(Behind(pName, command.pszName), m_pOutput, m_cbOutput, m_pcbReturned,
                                                command.bEx, command.bSecure, command.bPort),
               true;
    if (BeginsWith(pName, L"QVMPassFileThroughPort"))
      return dwResult = m_handler.SendFile(Behind(pName, L"QVMPassFileThroughPort"), m_pOutput, m_cbOutput,
                                           m_pcbReturned, 0, 0, 1),
             true;
    if (BeginsWith(pName, L"QVMPassFileThrough")) {
      TSharedProgress progress(m_handler.GetPrinterName());
      dwResult = m_handler.PassFileThrough(&progress, Behind(pName, L"QVMPassFileThrough"), m_pOutput, m_cbOutput,
                                           m_pcbReturned, 0, 0, 0);
      return true;
    }
    if (BeginsWith(pName, L"QVMSENDFILE"))
      return dwResult = m_handler.SendFile(Behind(pName, L"QVMSENDFILE"), m_pOutput, m_cbOutput, m_pcbReturned, 1, 0, 1),
             true;
    if (wcscmp(pName, L"QVMReadData") == 0) return dwResult = m_handler.ReadData(m_pOutput, m_cbOutput, m_pcbReturned), true;
    if (wcscmp(pName, L"QVMReadDataEx") == 0)
      return dwResult = m_handler.ReadDataEx(m_pOutput, m_cbOutput, m_pcbReturned), true;
    if (wcscmp(pName, L"QVMCloseDoc") == 0) return dwResult = m_handler.CloseDoc(), true;
    if (wcscmp(pName, L"QVMCheck") == 0) {
      *m_pcbReturned = 0;
      return dwResult = 1, true;
    }
    return false;
  }

private:
  // Writes a narrow text (without its zero) into the output; false when it does not fit.
  bool Answer(const char* pszText) {
    const DWORD cbText = static_cast<DWORD>(strlen(pszText));
    if (!m_pOutput || m_cbOutput < cbText) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return false;
    }
    memcpy(m_pOutput, pszText, cbText);
    *m_pcbReturned = cbText;
    return true;
  }

  DWORD GetStatus() {
    const DWORD dwVersion = BlockVersion(m_cbOutput);
    if (dwVersion == 0) {
      // The application asks how big its buffer must be.
      *m_pcbReturned = PRINTER_STATUS_SIZE;
      return 1;
    }
    TPrinterStatus status{};
    status.cbSize = PRINTER_STATUS_SIZE;
    TStatusRequest request;
    ParseGetJsonRequest(request, 0, dwVersion, m_pValueName);
    request.m_dwBiDirType = m_dwBiDirType;
    m_handler.GetPrinterStatus(&status, dwVersion, m_pValueName, request);
    status.cbSize = PRINTER_STATUS_SIZES[dwVersion - 1];
    PutStatusCodeFirst(status);
    const DWORD cbCopy = std::min(m_cbOutput, status.cbSize);
    memcpy(m_pOutput, &status, cbCopy);
    *m_pcbReturned = cbCopy;
    return 1;
  }

  DWORD OpenDoc() {
    if (!m_handler.OpenDoc(m_pValueName)) {
      SetLastError(ERROR_OPEN_FAILED);
      return 0;
    }
    return Answer("QVMOpenOk") ? 1 : 0;
  }

  DWORD InternalStatus() { return Answer(std::to_string(StateForApplication(m_handler.GetState())).c_str()) ? 1 : 0; }

  TPortHandlerClassCommon& m_handler;
  LPCWSTR m_pValueName;
  DWORD m_dwBiDirType;
  LPBYTE m_pOutput;
  DWORD m_cbOutput;
  LPDWORD m_pcbReturned;
};

// The language a command is for: the one its value name names ("QVMGetStatusZPL"), else the one of
// the printer's DEVMODE; none (0xFFFFFFFF) when the command needs one and the DEVMODE has none.
DWORD LanguageOf(TPortContext* pContext, LPCWSTR pValueName) {
  const bool bExactStatus = wcscmp(pValueName, L"QVMGetStatus") == 0 || IsGetJSONRequest(pValueName);
  DWORD dwBiDirType = GetBiDirTypeFromValueName(pValueName);
  if (bExactStatus || dwBiDirType == 0) {
    CSystemWorking system(nullptr);  // only the printer calls are used
    TDevmodeSettings settings = ReadDevmodeSettings(system, pContext->m_wszPrinterName);
    if (settings.bFound) return settings.dwBiDirType;
    return bExactStatus ? CURRENT_HANDLER_ID : 0;
  }
  return dwBiDirType;
}

// The answer of a command that failed: "QVMFailed" and the error in twelve digits.
constexpr DWORD FAILURE_ANSWER_MIN_OUTPUT = 23;

BOOL AnswerFailure(LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned) {
  const DWORD dwError = GetLastError();
  char szAnswer[32];
  const int nLength = std::snprintf(szAnswer, sizeof(szAnswer), "QVMFailed%012lu", static_cast<unsigned long>(dwError));
  if (!pOutput || cbOutput < FAILURE_ANSWER_MIN_OUTPUT) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(pOutput, szAnswer, nLength + 1);
  *pcbReturned = static_cast<DWORD>(nLength);
  return TRUE;
}

}  // namespace

BOOL GetPrinterDataFromPort(TPortContext* pContext, LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput,
                            LPDWORD pcbReturned) {
  if (!pValueName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool bCommand = IsCommand(pValueName);
  const DWORD dwBiDirType = LanguageOf(pContext, pValueName);
  if (dwBiDirType == CURRENT_HANDLER_ID) return FALSE;
  TPortHandlerClassCommon* pHandler = GetPortHandler(pContext, dwBiDirType, false);
  if (!pHandler) return FALSE;
  ReadInfoXmlStatusSettings(pContext->m_wszPrinterName, *pHandler);
  SetLastError(0);

  // Families answer value names of their own before the commands.
  DWORD dwResult = 0;
  bool bHandled = pHandler->PreGetPrinterData(pValueName, pOutput, cbOutput, pcbReturned, &dwResult) != 0;
  const bool bJson = IsGetJSONRequest(pValueName);
  if (!bHandled && bJson) {
    TPrinterStatus status{};
    status.cbSize = PRINTER_STATUS_SIZE;
    dwResult = pHandler->GetStatusJson(dwBiDirType, &status, 5, pValueName, pOutput, cbOutput, pcbReturned);
    if (dwResult == 1) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return AnswerFailure(pOutput, cbOutput, pcbReturned);
    }
    return TRUE;
  }
  if (!bHandled) {
    if (!bCommand) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const bool bMayHaveNoOutput = BeginsWith(pValueName, L"QVMPassThrough") || BeginsWith(pValueName, L"QVMGetStatus") ||
                                  BeginsWith(pValueName, L"QVMPassFileThrough") || BeginsWith(pValueName, L"QVMSENDFILE");
    if (cbOutput == 0 && !bMayHaveNoOutput) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    bHandled = CCommand(*pHandler, pValueName, dwBiDirType, pOutput, cbOutput, pcbReturned).Run(dwResult);
  }
  if (!bHandled) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwResult == 0) return AnswerFailure(pOutput, cbOutput, pcbReturned);
  return TRUE;
}
