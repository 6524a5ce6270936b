#include "TSatoPrinterHandlerClass.h"

#include "AnswerEnd.h"
#include "BiDirType.h"
#include "AsciiControl.h"
#include "Exception.h"
#include "PortContext.h"
#include "System.h"
#include "TParseHandlerSato.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;


constexpr DWORD JOB_TIME_TIMEOUT_MS = 4000;

// ESC "Z" waits for the printer's ACK: 25 rounds at most, within 20000 ms.
constexpr int ACK_ROUNDS = 25;
constexpr DWORD ACK_LIMIT_MS = 20000;
constexpr DWORD ACK_READ_BYTES = 200;
// The handshakes and the direct exchanges read for 20000 ms at most, 250 ms apart.
constexpr DWORD READ_LIMIT_MS = 20000;
constexpr DWORD EMPTY_READ_PAUSE_MS = 250;
constexpr DWORD HANDSHAKE_DRAIN_BYTES = 100;
constexpr int HANDSHAKE_ATTEMPTS = 4;
constexpr size_t HANDSHAKE_ENOUGH_BYTES = 6;
// Sends of the direct exchanges: 5 attempts, 200 ms after a failed one.
constexpr int SEND_ATTEMPTS = 5;
constexpr DWORD FAILED_SEND_PAUSE_MS = 200;
constexpr DWORD CLEAR_ANSWER_PAUSE_MS = 200;
// Job-time queries of the SATMBI printers come only every 100 bytes sent.
constexpr DWORD STATUS_BYTES_SPACING = 100;
// The SATMBI printers take a job on USB in packets, with a pause between them.
constexpr DWORD SATMBI_USB_PACKET = 24000;
constexpr DWORD SATMI2_USB_PACKET = 4000;
constexpr DWORD USB_PACKET_PAUSE_MS = 1000;
constexpr DWORD PACKET_PAUSE_KIND = 2;

constexpr std::wstring_view CLEAR_ALL_PREFIX = L"QVMCLRALLDLF";
constexpr std::wstring_view CLEAR_PREFIX = L"QVMCLRDLF";
constexpr std::wstring_view SEND_FILE_PREFIX = L"QVMSENDFILE";

bool BeginsWith(LPCWSTR pText, std::wstring_view prefix) { return wcsncmp(pText, prefix.data(), prefix.size()) == 0; }

bool IsOneOf(DWORD dwId, std::initializer_list<DWORD> ids) { return std::find(ids.begin(), ids.end(), dwId) != ids.end(); }

// The models that take the Sato command set through TParseHandlerSato, and a job in one piece.
bool IsSbplModel(DWORD dwId) {
  return IsOneOf(dwId, {BIDIR_TYPE_SATCT, BIDIR_TYPE_SATENH, BIDIR_TYPE_SAUTO, BIDIR_TYPE_SATCG4});
}

}  // namespace

const TSatoQueryCommand g_aSatoQueryCommands[SATO_QUERY_COMMANDS] = {
    {L"QVMMG", "\x01MG", true},
    {L"QVMME", "\x01ME", true},
    {L"QVMSG", "\x01SG", true},
    {L"QVMHC", "\x01HC", true},
    {L"QVMFG", "\x01" "FG", true},
    {L"QVMEB", "\x01" "EB", true},
    {L"QVMSB", "\x01SB", true},
    {L"QVMGM", "\x01GM", true},
    {L"QVMIG", "\x01IG", true},
    {L"QVMH1", "\x01H1", true},
    {L"QVMH2", "\x01H2", true},
    {L"QVMH3", "\x01H3", true},
    {L"QVMH4", "\x01H4", true},
    {L"QVMH5", "\x01H5", true},
    {L"QVMFO", "\x01" "FO", true},
    {L"QVM*&", "\x1b" "A\x1b*&\x1bZ", false},
    {L"QVM*X", "\x1b" "A\x1b*X\x1bZ", false},
    {L"QVM*T", "\x1b" "A\x1b*T\x1bZ", false},
    {L"QVMREADDATA", "", true},
    {L"QVMCHECKMODECT", "\x04", true},
    {L"QVMCHECKMODECL", "\x04" "2", true},
    {L"QVMDODLF", "\x02" "0\x03", true},
    {L"QVMCANDLF", "\x02" "1\x03", true},
    {L"QVMGETDFINFO1", "\x01" "FG", true},
    {L"QVMGETDFINFO2", "\x02" "0\x03", true},
};

TSatoPrinterHandlerClass::TSatoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetContextPointers();
  SetParseHandler(std::make_unique<TParseHandlerSatoHook>());
}

void TSatoPrinterHandlerClass::SetContextPointers() {
  TSatoStateContext& data = m_Machine.Context();
  data.m_pSystem = &System();
  data.m_pszPrinterName = GetPrinterName();
  data.m_pszPortName = m_strPortName.c_str();
}

bool TSatoPrinterHandlerClass::IsMbiModel() { return IsOneOf(GetId(), {BIDIR_TYPE_SATMBI, BIDIR_TYPE_SATMI2}); }

void TSatoPrinterHandlerClass::SetId(DWORD dwBiDirType) {
  TPortHandlerClassMachine::SetId(dwBiDirType);
  if (ParseHandler2()) return;
  if (IsSbplModel(dwBiDirType))
    SetParseHandler2(std::make_unique<TParseHandlerSato>());
  else if (IsOneOf(dwBiDirType, {BIDIR_TYPE_SATMBI, BIDIR_TYPE_SATMI2}))
    SetParseHandler2(std::make_unique<TParseHandlerSatoMBI>());
}

// --- Port settings ---

bool TSatoPrinterHandlerClass::GetPortTimeouts(DWORD dwPortType, COMMTIMEOUTS& timeouts) {
  if (!IsOneOf(GetId(), {BIDIR_TYPE_SATENH, BIDIR_TYPE_SAUTO, BIDIR_TYPE_SATCG4})) return false;
  switch (dwPortType) {
    case PORT_TYPE_COM:
    case PORT_TYPE_LPT: timeouts = {0xFFFFFFFF, 100, 100, 100, 100}; break;
    case PORT_TYPE_USB: timeouts = {1, 1, 5, 200, 1}; break;
    case PORT_TYPE_LAN: timeouts = {1500, 1500, 3000, 1500, 1500}; break;
    case PORT_TYPE_OTHER: timeouts = {0xFFFFFFFF, 1000, 1000, 1000, 1000}; break;
    default: break;  // the caller's values stay
  }
  return true;
}

DWORD TSatoPrinterHandlerClass::UseFamilyParserFirst() { return IsMbiModel() ? 1 : 0; }

DWORD TSatoPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwSize) {
  const bool bUsb = GetPortType(m_strPortName.c_str()) == PORT_TYPE_USB;
  const DWORD dwId = GetId();
  if (IsSbplModel(dwId))
    *pdwSize = 0;
  else if (dwId == BIDIR_TYPE_SATMBI && bUsb)
    *pdwSize = SATMBI_USB_PACKET;
  else if (dwId == BIDIR_TYPE_SATMI2 && bUsb)
    *pdwSize = SATMI2_USB_PACKET;
  return 1;
}

DWORD TSatoPrinterHandlerClass::GetPacketDelay(DWORD dwKind, DWORD) {
  const bool bUsb = GetPortType(m_strPortName.c_str()) == PORT_TYPE_USB;
  return dwKind == PACKET_PAUSE_KIND && IsMbiModel() && bUsb ? USB_PACKET_PAUSE_MS : 0;
}

// --- Status ---

DWORD TSatoPrinterHandlerClass::GetTimeout(TStatusRequest&, DWORD dwTimeoutType) {
  switch (dwTimeoutType) {
    case 0: return 0xFFFFFFFF;
    case 1: return JOB_TIME_TIMEOUT_MS;
    default:
      ThrowException(("Wrong TimeoutType: " + std::to_string(dwTimeoutType)).c_str(), "Sato", __LINE__,
                     "TSatoPrinterHandlerClass::GetTimeout");
  }
}

void TSatoPrinterHandlerClass::BeforeStartDocument() {
  TSatoStateContext& data = m_Machine.Context();
  data.m_dwStatusProtocol = SATO_PROTOCOL_UNKNOWN;
  ReadSatoBiDirProtocol(System(), GetPrinterName(), m_strPortName.c_str(), data.m_dwStatusProtocol);
  // The job's byte count is cleared after this hook: the mark starts from the last job's.
  m_dwStatusBytesMark = m_dwJobBytesSent + 1;
}

DWORD TSatoPrinterHandlerClass::GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context,
                                                     DWORD dwVersion) {
  Log("<Start: GetStatusFromPrinter>");
  SetContextPointers();
  return TPortHandlerClassMachine::GetStatusFromPrinter(request, context, dwVersion);
}

DWORD TSatoPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) {
  // A job-time step asks the printer whatever the port is.
  return m_bJobTimeStep ? 1 : TPortHandlerClassMachine::IsBiDirPort(pPortName, dwBiDirType);
}

DWORD TSatoPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  const bool bSpaced = IsMbiModel();
  if (bSpaced) {
    if (m_dwJobBytesSent - m_dwStatusBytesMark < STATUS_BYTES_SPACING) {
      // Skipped: nothing asked, so the block's code still says so and the status stays what the
      // printer last gave.
      *context.m_pCheckResult = 1;
      if (m_dwStatusCheckType == STATUS_CHECK_REPORT_ONLY) *context.m_pStatusWord = ACTIVITY_IDLE;
      SetJobStatusFromResult(*context.m_pResult);
      ++m_dwStatusBytesMark;
      return 1;
    }
    m_dwStatusBytesMark = m_dwJobBytesSent;
  }
  SetContextPointers();
  m_bJobTimeStep = true;
  try {
    TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
  } catch (...) {
    m_bJobTimeStep = false;
    throw;
  }
  m_bJobTimeStep = false;
  if (m_Machine.m_eCurrentState != SBPL_Init) {
    // The chain still runs: the status stays the last complete one, with the job's name and counter.
    context.m_pStatus->nStatusCode = STATUS_CODE_IN_PROGRESS;
  }
  if (bSpaced) ++m_dwStatusBytesMark;
  return 1;
}

// --- Printer I/O of the handshakes and direct exchanges ---

bool TSatoPrinterHandlerClass::Send(const void* pData, DWORD cbData, DWORD& cbWritten) {
  cbWritten = 0;
  return SendToPrinter(static_cast<LPBYTE>(const_cast<void*>(pData)), cbData, &cbWritten, 10, 10, nullptr);
}

bool TSatoPrinterHandlerClass::SendWithRetries(const void* pData, DWORD cbData) {
  bool bSent = false;
  DWORD cbWritten = 0;
  for (int nAttempt = 0; nAttempt < SEND_ATTEMPTS && cbWritten == 0; ++nAttempt) {
    bSent = Send(pData, cbData, cbWritten);
    if (!bSent) System().Sleep(FAILED_SEND_PAUSE_MS);
  }
  return bSent;
}

DWORD TSatoPrinterHandlerClass::ReadOnce(LPBYTE pBuffer, DWORD cbBuffer) {
  DWORD cbRead = 0;
  if (!System().ReadPort(m_hPort, pBuffer, cbBuffer, &cbRead)) return 0;
  cbRead = std::min(cbRead, cbBuffer);
  if (cbRead != 0) LogDataFromPrinter(pBuffer, cbRead);
  return cbRead;
}

template <class F>
void TSatoPrinterHandlerClass::ReadUntil(std::string& strReceived, F bDone) {
  const DWORD dwStart = System().GetTickCount();
  for (;;) {
    BYTE abPiece[256];
    const DWORD cbRead = ReadOnce(abPiece, sizeof(abPiece));
    strReceived.append(reinterpret_cast<const char*>(abPiece), cbRead);
    if (bDone() || System().GetTickCount() - dwStart >= READ_LIMIT_MS) return;
    if (cbRead == 0) System().Sleep(EMPTY_READ_PAUSE_MS);
  }
}

DWORD TSatoPrinterHandlerClass::WaitForAck() {
  const DWORD dwStart = System().GetTickCount();
  bool bAck = false;
  for (int nRound = 0; nRound < ACK_ROUNDS && !bAck && System().GetTickCount() - dwStart < ACK_LIMIT_MS; ++nRound) {
    // The pauses grow: 20 ms for the first rounds, then 20 ms more each round.
    if (nRound > 0) System().Sleep(nRound < 3 ? 20 : 20 * nRound - 40);
    BYTE abRead[ACK_READ_BYTES];
    const DWORD cbRead = ReadOnce(abRead, sizeof(abRead));
    bAck = std::find(abRead, abRead + cbRead, static_cast<BYTE>(ACK)) != abRead + cbRead;
  }
  return 1;
}

bool TSatoPrinterHandlerClass::Handshake(std::string_view command, std::string_view answer) {
  const std::string strAcknowledged = std::string(answer) + ACK;
  for (int nAttempt = 0; nAttempt < HANDSHAKE_ATTEMPTS; ++nAttempt) {
    DWORD cbWritten = 0;
    if (!Send(command.data(), static_cast<DWORD>(command.size()), cbWritten) || cbWritten < command.size()) return false;
    std::string strReceived;
    ReadUntil(strReceived, [&] {
      return strReceived.size() >= HANDSHAKE_ENOUGH_BYTES || strReceived.find(answer) != std::string::npos;
    });
    if (strReceived.size() >= HANDSHAKE_ENOUGH_BYTES && strReceived.find(strAcknowledged) != std::string::npos)
      return true;
    if (strReceived.empty()) return false;
  }
  return false;
}

DWORD TSatoPrinterHandlerClass::SendMDHandshake(bool bOn) {
  // What the printer sent before is not the answer.
  BYTE abDrain[HANDSHAKE_DRAIN_BYTES];
  ReadOnce(abDrain, sizeof(abDrain));
  Handshake(bOn ? "\x02\x01MD1\x03"sv : "\x02\x01MD0\x03"sv, "MD"sv);
  return 1;
}

DWORD TSatoPrinterHandlerClass::SendSZHandshake() {
  std::string strReceived;
  ReadUntil(strReceived, [&] {
    return strReceived.size() >= HANDSHAKE_ENOUGH_BYTES || strReceived.find("SF") != std::string::npos;
  });
  return Handshake("\x02\x01SZ\x03"sv, "SZ"sv) ? 1 : 0;
}

DWORD TSatoPrinterHandlerClass::HandleDriverCommand(DWORD dwFunction, DWORD) {
  switch (dwFunction) {
    case SATO_FUNCTION_WAIT_FOR_ACK:
      if (IsBiDirPort(m_strPortName.c_str(), GetId())) WaitForAck();
      return 1;
    case SATO_FUNCTION_MD_HANDSHAKE:
      return SendMDHandshake(true);
    case SATO_FUNCTION_SZ_HANDSHAKE:
      // The MD handshake is switched off whatever the SZ exchange answered.
      SendSZHandshake();
      return SendMDHandshake(false);
    case SATO_FUNCTION_WAIT_FOR_ACK_COM:
      if (GetPortType(m_strPortName.c_str()) == PORT_TYPE_COM) WaitForAck();
      return 1;
    default:
      return 0;
  }
}

// --- Value names of the private protocol ---

// The exchange runs inside the document open on the port (a job's, the status application's), or
// in one of its own on an idle port, taken before the document is opened so that no other caller
// opens one beside it. The holder of a document waits for the exchange before it closes it. Inside
// a printing job's document the exchange goes on; otherwise none starts while a print job is
// starting or has its turn after a refusal.
TSatoPrinterHandlerClass::CDirectExchange::CDirectExchange(TSatoPrinterHandlerClass& handler)
    : m_handler(handler), m_claim(*handler.m_pPortState, handler.System()) {
  if (handler.m_pPortShared->IsJobHolding()) {
    m_claim.Take(INDOC, PASSTHROUGH);
    return;
  }
  if (handler.IsJobsTurn() || m_claim.Take(INDOC, PASSTHROUGH) || !m_claim.Take(IDLE, PASSTHROUGH)) return;
  DOC_INFO_1W info{const_cast<LPWSTR>(L"SettingsDoc"), nullptr, const_cast<LPWSTR>(L"RAW")};
  m_bOpened = handler.System().StartDocPort(handler.m_hPort, const_cast<LPWSTR>(handler.GetPrinterName()), 0, 1,
                                            reinterpret_cast<LPBYTE>(&info)) != FALSE;
  if (m_bOpened) handler.CountOpenDocument(true);
}

TSatoPrinterHandlerClass::CDirectExchange::~CDirectExchange() {
  if (!m_claim.IsHeld()) return;
  // The exchange's last error is the caller's answer: putting the port back must not change it.
  const DWORD dwError = GetLastError();
  if (m_bOpened) {
    m_handler.System().EndDocPort(m_handler.m_hPort);
    m_handler.CountOpenDocument(false);
  }
  m_claim.Release();
  SetLastError(dwError);
}

bool TSatoPrinterHandlerClass::ReadReply(LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned, bool bWait,
                                         const TAnswerComplete& isComplete) {
  *pcbReturned = 0;
  const DWORD dwStart = System().GetTickCount();
  for (;;) {
    *pcbReturned = ReadOnce(pOutput, cbOutput);
    if (*pcbReturned != 0 || !bWait || System().GetTickCount() - dwStart >= READ_LIMIT_MS) break;
    System().Sleep(EMPTY_READ_PAUSE_MS);
  }
  if (*pcbReturned == 0) ReadFromPrinter(pOutput, cbOutput, pcbReturned, isComplete);
  if (*pcbReturned != 0) return true;
  SetLastError(ERROR_READ_FAULT);
  return false;
}

DWORD TSatoPrinterHandlerClass::ExecuteQueryCommand(const TSatoQueryCommand& command, LPBYTE pOutput, DWORD cbOutput,
                                                    LPDWORD pcbReturned) {
  CDirectExchange exchange(*this);
  if (!exchange.IsAllowed()) {
    SetLastError(ERROR_BUSY);
    return 0;
  }
  const DWORD cbRequest = static_cast<DWORD>(strlen(command.pszRequest));
  if (cbRequest != 0 && !SendWithRetries(command.pszRequest, cbRequest)) return 0;
  if (!command.bReply) return 1;
  if (!ReadReply(pOutput, cbOutput, pcbReturned, true)) return 0;
  // The answer is the frame from the first STX to the last ETX.
  const std::string_view received(reinterpret_cast<const char*>(pOutput), *pcbReturned);
  const size_t nStx = received.find(static_cast<char>(STX));
  const size_t nEtx = received.rfind(static_cast<char>(ETX));
  if (nStx != std::string_view::npos && nEtx != std::string_view::npos && nStx < nEtx) {
    const DWORD cbFrame = static_cast<DWORD>(nEtx - nStx + 1);
    memmove(pOutput, pOutput + nStx, cbFrame);
    memset(pOutput + cbFrame, 0, *pcbReturned - cbFrame);
    *pcbReturned = cbFrame;
  }
  return 1;
}

DWORD TSatoPrinterHandlerClass::ExecuteClearCommand(LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput,
                                                    LPDWORD pcbReturned, bool bAll) {
  // The answer is three bytes; a single clear names its font or graphic with two characters.
  const std::wstring_view name = pValueName;
  if (!pOutput || cbOutput < 3) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (!bAll && name.size() < CLEAR_PREFIX.size() + 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string strCommand = bAll ? "\x1b*F" : "\x1b" "FC";
  if (!bAll)
    for (size_t i = 0; i < 2; ++i) strCommand += static_cast<char>(name[CLEAR_PREFIX.size() + i] & 0xFF);

  // The printer answers the clear and the download check with one STX..ETX frame each.
  const TAnswerComplete frameRead = AnswerHolding(std::string_view(&ETX, 1));

  CDirectExchange exchange(*this);
  if (!exchange.IsAllowed()) {
    SetLastError(ERROR_BUSY);
    return 0;
  }
  SendWithRetries("\x1b" "A", 2);
  SendWithRetries(strCommand.data(), static_cast<DWORD>(strCommand.size()));
  DWORD dwResult = SendWithRetries("\x1bZ", 2) ? 1 : 0;
  if (dwResult) {
    System().Sleep(CLEAR_ANSWER_PAUSE_MS);
    if (!ReadReply(pOutput, cbOutput, pcbReturned, false, frameRead)) return 0;
  }
  // 'A' in the first answer means the printer refused the clear.
  char chAnswer = 'E';
  if (pOutput[2] != 'A') {
    dwResult = SendWithRetries("\x02" "0\x03", 3) ? 1 : 0;
    if (dwResult) {
      System().Sleep(CLEAR_ANSWER_PAUSE_MS);
      if (!ReadReply(pOutput, cbOutput, pcbReturned, false, frameRead)) return 0;
    }
    chAnswer = static_cast<char>(pOutput[2]);
  }
  pOutput[0] = STX;
  pOutput[1] = static_cast<BYTE>(chAnswer);
  pOutput[2] = ETX;
  *pcbReturned = 3;
  return dwResult;
}

DWORD TSatoPrinterHandlerClass::PreGetPrinterData(LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput,
                                                  LPDWORD pcbReturned, LPDWORD pdwResult) {
  *pcbReturned = 0;
  for (const TSatoQueryCommand& command : g_aSatoQueryCommands) {
    if (wcscmp(pValueName, command.pszValueName) != 0) continue;
    *pdwResult = ExecuteQueryCommand(command, pOutput, cbOutput, pcbReturned);
    return 1;
  }
  if (BeginsWith(pValueName, CLEAR_ALL_PREFIX)) {
    *pdwResult = ExecuteClearCommand(pValueName, pOutput, cbOutput, pcbReturned, true);
    return 1;
  }
  if (BeginsWith(pValueName, CLEAR_PREFIX)) {
    *pdwResult = ExecuteClearCommand(pValueName, pOutput, cbOutput, pcbReturned, false);
    return 1;
  }
  if (BeginsWith(pValueName, SEND_FILE_PREFIX)) {
    *pdwResult = SendFile(pValueName + SEND_FILE_PREFIX.size(), pOutput, cbOutput, pcbReturned, 1, 0, 1);
    return 1;
  }
  return 0;
}
