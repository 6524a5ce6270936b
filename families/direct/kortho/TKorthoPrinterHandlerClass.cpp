#include "TKorthoPrinterHandlerClass.h"

#include "System.h"
#include "TParseHandlerKortho.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD SEND_RETRIES = 10;
constexpr DWORD SEND_PAUSE_MS = 10;
constexpr DWORD EMPTY_READ_PAUSE_MS = 10;  // a port with nothing to read is asked again after this

const char BATCH_START[] = "^R..S0000011BATCH_START";
const char BATCH_COMPLETE[] = "^R..S0000014BATCH_COMPLETE";
const char ACKNOWLEDGED[] = "^.2.40000002OK";
const char PRINT_COMPLETE[] = "^.2.40000016PRINT_COMPLETE";

}  // namespace

TKorthoPrinterHandlerClass::TKorthoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerKortho>());
}

DWORD TKorthoPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) {
  return IsComUsbLanLptPort(pPortName, dwBiDirType);
}

DWORD TKorthoPrinterHandlerClass::HandleDriverCommand(DWORD dwFunction, DWORD dwParameter) {
  const char* pszCommand = nullptr;
  const char* pszAwaited = ACKNOWLEDGED;
  switch (dwFunction) {
    case TParseHandlerKortho::FUNCTION_BATCH_START:
      pszCommand = BATCH_START;
      break;
    case TParseHandlerKortho::FUNCTION_PRINT_COMPLETE:
      pszAwaited = PRINT_COMPLETE;
      break;
    case TParseHandlerKortho::FUNCTION_BATCH_COMPLETE:
      pszCommand = BATCH_COMPLETE;
      break;
    default:
      return TPortHandlerClass::HandleDriverCommand(dwFunction, dwParameter);
  }
  if (pszCommand) {
    DWORD cbWritten = 0;
    std::vector<BYTE> vecCommand(pszCommand, pszCommand + strlen(pszCommand));
    SendToPrinter(vecCommand.data(), static_cast<DWORD>(vecCommand.size()), &cbWritten, SEND_RETRIES, SEND_PAUSE_MS,
                  nullptr);
  }
  // A printer that does not answer holds the job up only for the wait: a "not yet" would run the
  // whole exchange again with every offer of the job's data.
  WaitForText(pszAwaited);
  return 1;
}

bool TKorthoPrinterHandlerClass::WaitForText(const char* pszText) {
  std::vector<BYTE> vecBuffer(WAIT_BUFFER_SIZE, 0);
  const size_t cbText = strlen(pszText);
  const DWORD dwStart = m_pSystem->GetTickCount();
  DWORD cbReceived = 0;
  // The last byte stays free, as it always did for the text's end.
  while (cbReceived < WAIT_BUFFER_SIZE - 1 && m_pSystem->GetTickCount() - dwStart < WAIT_MS) {
    DWORD cbRead = 0;
    const DWORD cbFree = WAIT_BUFFER_SIZE - 1 - cbReceived;
    if (!m_pSystem->ReadPort(m_hPort, vecBuffer.data() + cbReceived, cbFree, &cbRead) || cbRead == 0) {
      m_pSystem->Sleep(EMPTY_READ_PAUSE_MS);
      continue;
    }
    cbRead = std::min(cbRead, cbFree);
    LogDataFromPrinter(vecBuffer.data() + cbReceived, cbRead);
    cbReceived += cbRead;
    if (std::search(vecBuffer.begin(), vecBuffer.begin() + cbReceived, pszText, pszText + cbText) !=
        vecBuffer.begin() + cbReceived)
      return true;
  }
  return false;
}
