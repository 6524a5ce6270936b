/*
 * Queries Intermec printers in three dialects and writes their status into the status block. ESIM
 * and IPL use ExchangeText, a blocking write-then-read with retries. ESIM replies are decoded as a
 * number or a comma list, and IPL replies as code bytes. DP and DPOLD go through the lazily
 * created CPortCommunicator with CIntermecDPPortReader, one step per QueryStatusDP call, until the
 * "prstat:" report has arrived. RequestStatus compares each dialect's status against its abort
 * list, or against the DP verdict, to raise ACTIVITY_PRINTER_ERROR. ReadBackData reads RFID bank
 * tags after a status marker and returns them as a tagged text. m_nPreviousIPLStatus carries the
 * paper-out state from one IPL reply to the next.
 */
#include "TIntermecPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "BiDirType.h"
#include "CIntermecDPPortReader.h"
#include "StatusBitDecoder.h"
#include "StatusBlockWriter.h"
#include "System.h"
#include "TextFunctions.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

const std::string ESIM_REQUEST = "UN\r\n^ee\r\n";
const std::string IPL_REQUEST = "\x0b\r\n";
const char DP_REQUEST[] = "INPUT ON\nSYSVAR(48)=1\n^s\n";
// Init sends sizeof - 1 bytes, so the terminating zero is never written.
static_assert(sizeof(DP_REQUEST) - 1 == 25);

constexpr DWORD ATTEMPTS = 5;
constexpr DWORD ATTEMPTS_MS = 5000;
constexpr DWORD REPLY_PAUSE_MS = 200;
// Attempt 4 waits 500 ms more than the base pause and attempt 5 waits 1000 ms more.
constexpr DWORD LATE_ATTEMPT_PAUSE_MS = 500;  // times the attempts beyond the third
// The byte left over in the 4096-byte buffer is never read into, so it stays zero.
constexpr DWORD REPLY_READ_LIMIT = 4095;      // of a 4096-byte buffer
constexpr DWORD SEND_RETRIES = 10, SEND_PAUSE_MS = 10;
constexpr int DP_TIMEOUT_MS = 5000;
constexpr size_t ESIM_TEXT_LIMIT = 255;
constexpr size_t ESIM_NUMBERS = 20;
constexpr char DLE = 0x10;
// The code for the 31-then-25 pair; it also appears in IPL_ABORTS.
constexpr LONG IPL_PAPER_OUT = 65535;
constexpr DWORD RFID_READS = 10;
constexpr size_t RFID_MIN_TEXT = 8;
constexpr DWORD RFID_TEXT_RESERVE = 512;
constexpr WORD DATA_TYPE_BASE64 = 64;

// The DP status rows in the printer's order: the bit of the "prstat:" value, the row, its kind
// (a lower kind wins the text's prefix) and its verdict.
enum EKind { KIND_ERROR, KIND_WARNING, KIND_PRINTING };
// Bit 0x40 has no row, so a status value with that bit set adds nothing for it.
struct TDPRow {
  BYTE nBit;
  TStatusBit bit;
  EKind eKind;
  TIntermecPrinterHandlerClass::EVerdict eVerdict;
};
using EVerdict = TIntermecPrinterHandlerClass::EVerdict;
const TDPRow DP_ROWS[] = {
    {0x01, {1, L"Print head open"}, KIND_ERROR, EVerdict::Abort},
    {0x02, {2, L"Label not removed"}, KIND_WARNING, EVerdict::GoOn},
    {0x04, {4, L"Label stop sensor(LSS) detects no media"}, KIND_WARNING, EVerdict::GoOn},
    {0x08, {8, L"Printer out of ribbon or no ribbon installed"}, KIND_ERROR, EVerdict::Abort},
    {0x10, {16, L"Print head voltage too high"}, KIND_ERROR, EVerdict::Abort},
    {0x20, {32, L"Printing"}, KIND_PRINTING, EVerdict::GoOn},
    {0x80, {128, L"Printer out of media"}, KIND_ERROR, EVerdict::Abort},
};
// Added whenever "pause:1" is seen, whatever the prstat bits are; its Wait verdict yields only to
// Abort.
const TDPRow DP_PAUSED = {0, {9999, L"Paused"}, KIND_PRINTING, EVerdict::Wait};
// Indexed by EKind, so the order must match the enum.
const wchar_t* const KIND_PREFIXES[] = {L"Error - ", L"Warning - ", L"Printing - "};

// The statuses that stop a job.
const LONG ESIM_ABORTS[] = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 16, 50, 51, 61, 62, 71, 72, 73, 81, 89};
const LONG IPL_ABORTS[] = {-1, 8, 14, 15, 19, 25, 29, 30, 31, 7961, 65535};

// Whether the text begins with a number the printer's status can be (blanks, a plus sign, then a
// digit). The printer's numbers are never negative: a minus would make its number one of the
// monitor's own codes (-1 not reached, -3 printing, ...).
bool BeginsWithStatusNumber(const std::string& strText) {
  // Examples: " +12" is true; "-3", "" and "abc" are false.
  size_t i = 0;
  while (i < strText.size() && isspace(static_cast<unsigned char>(strText[i]))) ++i;
  if (i < strText.size() && strText[i] == '+') ++i;
  return i < strText.size() && isdigit(static_cast<unsigned char>(strText[i]));
}

bool Contains(std::span<const LONG> list, LONG nValue) {
  return std::find(list.begin(), list.end(), nValue) != list.end();
}

// The flags are the bits of the tracking flag, and each name is also the tag name in the reply.
const struct TBank {
  DWORD dwFlag;
  const char* pszName;
} RFID_BANKS[] = {{1, "EPCDATA"}, {2, "USERDATA"}, {4, "TIDDATA"}};

std::string OpeningTag(const TBank& bank) { return std::string("<") + bank.pszName + ">"; }
std::string ClosingTag(const TBank& bank) { return std::string("</") + bank.pszName + ">"; }

const char* DataTypeText(WORD wType) {
  switch (wType) {
    // 64 is the same value as DATA_TYPE_BASE64.
    case 64: return "ASCII-64";
    case 128: return "HEX";
    case 256: return "NUM";
    default: return "UNKNOWN";
  }
}

}  // namespace

TIntermecPrinterHandlerClass::TIntermecPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                           TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {}

TIntermecPrinterHandlerClass::~TIntermecPrinterHandlerClass() = default;

// Any COM, USB or LAN port counts, whatever the language.
DWORD TIntermecPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) { return IsComUsbLanPort(pPortName); }

CPortCommunicator& TIntermecPrinterHandlerClass::Communicator() {
  // Created on first use and reused afterwards, so an exchange left pending survives across calls.
  if (!m_pPortCommunicator)
    m_pPortCommunicator = std::make_unique<CPortCommunicator>(
        m_pSystem.get(), m_hPort, 0, new CIntermecDPPortReader(m_pSystem.get(), m_hPort, this), this);
  return *m_pPortCommunicator;
}

bool TIntermecPrinterHandlerClass::ExchangeText(const std::string& strRequest, std::string& strReply) {
  std::vector<BYTE> vecRequest(strRequest.begin(), strRequest.end());
  std::vector<BYTE> vecBuffer(REPLY_READ_LIMIT + 1, 0);
  const DWORD dwStart = m_pSystem->GetTickCount();
  DWORD cbRead = 0;
  BOOL bRead = FALSE;
  for (DWORD dwAttempt = 1;
       dwAttempt <= ATTEMPTS && (dwAttempt == 1 || m_pSystem->GetTickCount() - dwStart < ATTEMPTS_MS); ++dwAttempt) {
    DWORD cbWritten = 0;
    // A failed write moves on to the next attempt without any pause.
    if (!SendToPrinter(vecRequest.data(), static_cast<DWORD>(vecRequest.size()), &cbWritten, SEND_RETRIES,
                       SEND_PAUSE_MS, nullptr))
      continue;
    m_pSystem->Sleep(REPLY_PAUSE_MS);
    if (dwAttempt > 3) m_pSystem->Sleep(LATE_ATTEMPT_PAUSE_MS * (dwAttempt - 3));
    cbRead = 0;
    bRead = m_pSystem->ReadPort(m_hPort, vecBuffer.data(), REPLY_READ_LIMIT, &cbRead);
    cbRead = std::min(cbRead, REPLY_READ_LIMIT);
    if (bRead && cbRead != 0) break;
  }
  // A successful but empty last read gets one more read through ReadFromPrinter. If every write
  // failed, bRead stays FALSE and the exchange fails.
  if (bRead && cbRead == 0) bRead = ReadFromPrinter(vecBuffer.data(), REPLY_READ_LIMIT, &cbRead);
  if (!bRead) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  strReply.assign(reinterpret_cast<const char*>(vecBuffer.data()), std::min(cbRead, REPLY_READ_LIMIT));
  return true;
}

LONG TIntermecPrinterHandlerClass::DecodeESIM(std::string strText, TPrinterStatus* pStatus) {
  // ACK bytes are dropped anywhere in the text before it is parsed.
  strText.erase(std::remove(strText.begin(), strText.end(), ACK), strText.end());
  // A reply that starts with "00" and reads as 0 returns ready without touching the block, even
  // when it is a list such as "00,5".
  if (strText.compare(0, 2, "00") == 0 && atoi(strText.c_str()) == 0) return 0;
  // Text that is no number is no status: it would read as 0, ready.
  if (!BeginsWithStatusNumber(strText)) return STATUS_CODE_NO_ANSWER;
  // A single number, for example "12", returns 12 and leaves the block untouched.
  if (strText.find(',') == std::string::npos) return atoi(strText.c_str());
  // Example: "12,3,0" fills wide slots 0 to 2 with 12, 3 and 0, zeroes the remaining slots up to
  // 20, and returns 12.
  strText.resize(std::min(strText.size(), ESIM_TEXT_LIMIT));
  const std::vector<std::string> vecFields = SplitCommaList(strText);
  WORD awNumbers[ESIM_NUMBERS] = {};
  for (size_t i = 0; i < std::min(vecFields.size(), ESIM_NUMBERS); ++i)
    awNumbers[i] = static_cast<WORD>(atoi(vecFields[i].c_str()));
  if (pStatus)
    for (size_t i = 0; i < ESIM_NUMBERS; ++i) CStatusBlockWriter::WriteWideSlot(*pStatus, i, awNumbers[i]);
  return atoi(vecFields.empty() ? "" : vecFields[0].c_str());
}

LONG TIntermecPrinterHandlerClass::DecodeIPL(const std::string& strReply, TPrinterStatus* pStatus) {
  // Whether the reply holds a DLE at all decides the 18 and 20 remapping below.
  const bool bDle = strReply.find(DLE) != std::string::npos;
  std::vector<LONG> vecCodes;
  // Each byte is a code, 0 to 255: read signed, the upper half would be the monitor's own negative
  // codes (-1 not reached, -3 printing, ...).
  for (char ch : strReply)
    if (ch != DLE && ch != ' ') vecCodes.push_back(static_cast<BYTE>(ch));
  // A reply without a code byte tells no status: 0 would read as ready.
  if (vecCodes.empty()) return STATUS_CODE_NO_ANSWER;
  // Without a block, the list rules are skipped and the status is the first code byte.
  LONG nStatus = vecCodes[0];
  if (pStatus) {
    // The printer's distinct codes, as many as the block holds.
    std::fill(std::begin(pStatus->anNativeCodes), std::end(pStatus->anNativeCodes), SHORT{0});
    CStatusBlockWriter writer(*pStatus);
    std::vector<LONG> vecList;
    for (LONG nCode : vecCodes)
      if (std::find(vecList.begin(), vecList.end(), nCode) == vecList.end() && writer.Add(static_cast<SHORT>(nCode)))
        vecList.push_back(nCode);
    nStatus = vecList.empty() ? 0 : vecList[0];
    // A leading 18 gives way to the code after it, so the list 18, 25 yields 25.
    if (vecList.size() >= 2 && vecList[0] == 18) nStatus = vecList[1];
    // A 31 directly followed by a 25 anywhere in the list means paper out (65535).
    for (size_t i = 0; i + 1 < vecList.size(); ++i)
      if (vecList[i] == 31 && vecList[i + 1] == 25) nStatus = IPL_PAPER_OUT;
  }
  // This remapping runs after the list rules: without a DLE, a lone 18 becomes 17 and a lone 20
  // becomes 18.
  if (!bDle && nStatus == 18) nStatus = 17;
  else if (!bDle && nStatus == 20) nStatus = 18;
  // Paper out is reported once as 31 and 25; the 25 that follows alone still means paper out.
  if (nStatus != m_nPreviousIPLStatus) {
    if (nStatus == 25 && m_nPreviousIPLStatus == IPL_PAPER_OUT)
      nStatus = IPL_PAPER_OUT;
    else
      m_nPreviousIPLStatus = nStatus;
  }
  return nStatus;
}

bool TIntermecPrinterHandlerClass::ParsePrstatReply(const std::string& strReply, TPrinterStatus* pStatus,
                                                    std::wstring& strText, EVerdict& eVerdict) {
  std::fill(std::begin(pStatus->anNativeCodes), std::end(pStatus->anNativeCodes), SHORT{0});
  std::fill(std::begin(pStatus->awLevels), std::end(pStatus->awLevels), WORD{0});
  eVerdict = EVerdict::GoOn;
  const size_t nPrstat = strReply.find("prstat:");
  // Without "prstat:", the first code becomes 0xFFFF and the status becomes no answer.
  if (nPrstat == std::string::npos) {
    pStatus->anNativeCodes[0] = static_cast<SHORT>(0xFFFF);
    pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
    return false;
  }
  const size_t nPause = strReply.find("pause:");
  // nPause + 6 is the character right after "pause:".
  const bool bPaused = nPause != std::string::npos && nPause + 6 < strReply.size() && strReply[nPause + 6] == '1';
  const size_t nValue = nPrstat + 7;
  // The value runs up to the next blank, or to the end when there is none, because substr clamps
  // the length. It is read with atoi and cut to a byte.
  const std::string strValue = strReply.substr(nValue, strReply.find(' ', nValue) - nValue);
  const BYTE nStatus = static_cast<BYTE>(atoi(strValue.c_str()));

  std::vector<const TDPRow*> vecRows;
  // Example: "prstat:9" sets bits 0x01 and 0x08, giving the head-open and ribbon rows, kind Error
  // and verdict Abort.
  for (const TDPRow& row : DP_ROWS)
    if (nStatus & row.nBit) vecRows.push_back(&row);
  if (bPaused) vecRows.push_back(&DP_PAUSED);
  EKind eKind = KIND_PRINTING;
  for (const TDPRow* pRow : vecRows) {
    // The lowest kind present picks one prefix for every row.
    eKind = std::min(eKind, pRow->eKind);
    // Abort outranks Wait, and Wait outranks GoOn.
    if (pRow->eVerdict == EVerdict::Abort) eVerdict = EVerdict::Abort;
    else if (pRow->eVerdict == EVerdict::Wait && eVerdict != EVerdict::Abort) eVerdict = EVerdict::Wait;
  }
  CStatusBitDecoder decoder(*pStatus);
  for (const TDPRow* pRow : vecRows) decoder.Take(pRow->bit, KIND_PREFIXES[eKind]);
  // With no row at all the text is just "Printing", and the status code stays 0 because the codes
  // were cleared.
  strText = vecRows.empty() ? L"Printing" : decoder.Text();
  pStatus->nStatusCode = pStatus->anNativeCodes[0];
  return true;
}

DWORD TIntermecPrinterHandlerClass::QueryStatusESIM(LONG& nStatus, TPrinterStatus* pStatus) {
  // A port that is not bidirectional still returns 1, with the not-bidirectional code, and nothing
  // is sent.
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    nStatus = STATUS_CODE_NOT_BIDIRECTIONAL;
    if (pStatus) pStatus->anNativeCodes[0] = static_cast<SHORT>(nStatus);
    return 1;
  }
  std::string strReply;
  if (!ExchangeText(ESIM_REQUEST, strReply)) {
    nStatus = STATUS_CODE_NO_ANSWER;
    // Only an exchange that failed returns 0.
    return 0;
  }
  nStatus = DecodeESIM(strReply, pStatus);
  return 1;
}

DWORD TIntermecPrinterHandlerClass::QueryStatusIPL(LONG& nStatus, TPrinterStatus* pStatus) {
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    nStatus = STATUS_CODE_NOT_BIDIRECTIONAL;
    if (pStatus) pStatus->anNativeCodes[0] = static_cast<SHORT>(nStatus);
    return 1;
  }
  std::string strReply;
  if (!ExchangeText(IPL_REQUEST, strReply)) {
    nStatus = STATUS_CODE_NO_ANSWER;
    return 0;
  }
  nStatus = DecodeIPL(strReply, pStatus);
  return 1;
}

DWORD TIntermecPrinterHandlerClass::QueryStatusDP(TPrinterStatus* pStatus, DWORD& dwDone, bool bJobText,
                                                  DWORD* pdwActivity) {
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    pStatus->nStatusCode = STATUS_CODE_NOT_BIDIRECTIONAL;
    pStatus->anNativeCodes[0] = static_cast<SHORT>(STATUS_CODE_NOT_BIDIRECTIONAL);
    dwDone = 1;
    return 1;
  }
  CPortCommunicator& communicator = Communicator();
  // The request is set up again only when no write is pending, so repeated calls continue one
  // exchange until it ends.
  if (!communicator.Writer().IsPending()) {
    communicator.Reset();
    communicator.Writer().Init(DP_REQUEST, sizeof(DP_REQUEST) - 1);
    communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
    communicator.Reader().m_nExpectedState = -1;
    communicator.Reader().m_nTimeout = DP_TIMEOUT_MS;
  }
  dwDone = 0;
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS:
      // A reply still on its way returns 1 with dwDone 0, and the caller calls again.
      return 1;
    case COMM_SEND_FAILED:
      SetLastError(ERROR_WRITE_FAULT);
      WriteNotReached(*pStatus);
      return 0;
    case COMM_READ_FAILED:
      SetLastError(ERROR_READ_FAULT);
      WriteNotReached(*pStatus);
      return 0;
    default:
      break;
  }
  std::wstring strText;
  EVerdict eVerdict = EVerdict::GoOn;
  ParsePrstatReply(communicator.GetResponse(true), pStatus, strText, eVerdict);
  // Without job text, any parsed reply ends the query, whatever its verdict.
  if (!bJobText) {
    dwDone = 1;
    return 1;
  }
  if (!strText.empty()) SetJobStatusText(strText.c_str());
  // Abort and Wait leave dwDone 0, and RequestStatus passes dwDone as its result word.
  switch (eVerdict) {
    case EVerdict::Abort:
      if (pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      dwDone = 0;
      break;
    case EVerdict::Wait:
      dwDone = 0;
      break;
    case EVerdict::GoOn:
      dwDone = 1;
      break;
  }
  return 1;
}

DWORD TIntermecPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus,
                                                         DWORD dwBiDirType, DWORD dwVersion) {
  LONG nStatus = STATUS_CODE_NO_ANSWER;
  DWORD dwResult = 0;
  switch (dwBiDirType) {
    case BIDIR_TYPE_ESIM:
      // Version 1 gets no block from ESIM: only the status number is returned.
      dwResult = QueryStatusESIM(nStatus, dwVersion == 1 ? nullptr : pStatus);
      break;
    case BIDIR_TYPE_DP:
    case BIDIR_TYPE_DPOLD: {
      DWORD dwDone = 0;
      do {
        dwResult = QueryStatusDP(pStatus, dwDone, false, nullptr);
      } while (dwResult == 1 && dwDone == 0);
      nStatus = pStatus->nStatusCode;
      break;
    }
    case BIDIR_TYPE_IPL:
      dwResult = QueryStatusIPL(nStatus, pStatus);
      break;
    // Any other language leaves the status at no answer, so the block is marked not reached and
    // the result is 0.
    default:
      break;
  }
  // The block's status code is the printer's status; a printer that was not reached gives -1.
  if (nStatus == STATUS_CODE_NO_ANSWER)
    WriteNotReached(*pStatus);
  else
    pStatus->nStatusCode = nStatus;
  *pStatusWord = static_cast<DWORD>(nStatus);
  return dwResult;
}

DWORD TIntermecPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                                  BYTE nMode, DWORD* pdwResult) {
  *pdwResult = 1;
  // At a status marker or at the end of a job, IPL returns 0 and the other languages return 1, all
  // without asking.
  const bool bMarkerOrEnd = nMode == STATUS_MODE_STATUS_MARKER || nMode == STATUS_MODE_END_OF_JOB;
  LONG nStatus = 0;
  switch (dwBiDirType) {
    case BIDIR_TYPE_IPL:
      if (bMarkerOrEnd) return 0;
      // The IPL and ESIM results are ignored: an exchange that fails leaves nStatus at no answer.
      QueryStatusIPL(nStatus, pStatus);
      if (Contains(IPL_ABORTS, nStatus) && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      break;
    case BIDIR_TYPE_DP:
      if (bMarkerOrEnd) return 1;
      *pdwResult = 0;
      if (!QueryStatusDP(pStatus, *pdwResult, true, pdwActivity)) {
        WriteNotReached(*pStatus);
        SetJobStatusText(L"Error - Not Accessible");
        if (pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      }
      return 1;
    case BIDIR_TYPE_ESIM:
      if (bMarkerOrEnd) return 1;
      // ESIM is asked without a block, so only the block's status code changes.
      QueryStatusESIM(nStatus, nullptr);
      if (Contains(ESIM_ABORTS, nStatus) && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      break;
    default:
      return 1;
  }
  pStatus->nStatusCode = nStatus;
  return 1;
}

bool TIntermecPrinterHandlerClass::AbandonExchanges() {
  // The communicator is abandoned before the base call, and both always run; the result is true if
  // either reports something.
  const bool bUnanswered = m_pPortCommunicator && m_pPortCommunicator->Abandon();
  return TPortHandlerClass::AbandonExchanges() || bUnanswered;
}

DWORD TIntermecPrinterHandlerClass::ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult,
                                                 LPBYTE* ppBuffer, DWORD* pcbBuffer) {
  // Only phase 4 with a status marker and a buffer pointer is handled; anything else returns 0 and
  // leaves the result untouched.
  if (dwPhase != 4 || dwParameter != STATUS_MODE_STATUS_MARKER || !ppBuffer) return 0;
  *pdwResult = 1;
  // Without a bidirectional port the call succeeds with no buffer.
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) return 1;
  const std::string strReceived = ReceiveRfidData(static_cast<WORD>(m_nTrackingFlag));
  if (strReceived.empty()) {
    SetLastError(ERROR_READ_FAULT);
    return 1;
  }
  // The whole text, zero-terminated, in a buffer the core deletes.
  const std::string strText = BuildRfidText(strReceived, static_cast<WORD>(m_nTrackingFlag), m_awTrackingDataTypes);
  *pcbBuffer = static_cast<DWORD>(strText.size() + 1);
  *ppBuffer = new BYTE[*pcbBuffer];
  // The copy includes the terminating zero that the size counts.
  memcpy(*ppBuffer, strText.c_str(), *pcbBuffer);
  return 1;
}

std::string TIntermecPrinterHandlerClass::ReceiveRfidData(DWORD dwBanks) {
  std::vector<BYTE> vecBuffer(RFID_BUFFER_SIZE, 0);
  DWORD cbReceived = 0, dwFailed = 0;
  bool bLastRead = false;
  const DWORD dwStart = m_pSystem->GetTickCount();
  auto complete = [&] {
    const std::string_view received(reinterpret_cast<const char*>(vecBuffer.data()), cbReceived);
    // Complete means the last read brought bytes, at least eight bytes are held, and every
    // requested bank has both its opening and closing tags.
    if (!bLastRead || received.size() < RFID_MIN_TEXT) return false;
    for (const TBank& bank : RFID_BANKS)
      if ((dwBanks & bank.dwFlag) && (received.find(OpeningTag(bank)) == std::string_view::npos ||
                                      received.find(ClosingTag(bank)) == std::string_view::npos))
        return false;
    return true;
  };
  for (DWORD dwReads = 0; dwReads < RFID_READS && !complete() && m_pSystem->GetTickCount() - dwStart < RFID_WAIT_MS;
       ++dwReads) {
    DWORD cbRead = 0;
    const DWORD cbFree = RFID_BUFFER_SIZE - cbReceived;
    // A full buffer counts as a failed read, so the loop only waits out its reads and time.
    bLastRead = cbFree != 0 && m_pSystem->ReadPort(m_hPort, vecBuffer.data() + cbReceived, cbFree, &cbRead) &&
                cbRead != 0;
    if (bLastRead) {
      cbReceived += std::min(cbRead, cbFree);
      continue;
    }
    ++dwFailed;
    m_pSystem->Sleep(REPLY_PAUSE_MS);
    // Each failure pauses 200 ms. From the third failure on, there is a further 500 ms times
    // (dwReads - 1), for example 500 ms when the third read fails.
    if (dwFailed >= 3) m_pSystem->Sleep(LATE_ATTEMPT_PAUSE_MS * (dwReads + 1 - 2));
  }
  // Whatever arrived is returned, even when it is incomplete.
  return std::string(reinterpret_cast<const char*>(vecBuffer.data()), cbReceived);
}

std::string TIntermecPrinterHandlerClass::BuildRfidText(std::string_view received, DWORD dwBanks,
                                                        std::span<const WORD, 4> awDataTypes) {
  // Every bank is written in the type of the first requested bank, when that is the EPC bank.
  const WORD wType = (dwBanks & 1) ? awDataTypes[0] : 0;
  std::string strText = "<RFID>\r\n";
  for (const TBank& bank : RFID_BANKS) {
    const std::string strOpen = OpeningTag(bank), strClose = ClosingTag(bank);
    const size_t nOpen = received.find(strOpen), nClose = received.find(strClose);
    // A bank missing either tag is left out. Present banks are written even when they were not
    // requested.
    if (nOpen == std::string_view::npos || nClose == std::string_view::npos) continue;
    size_t nFrom = nOpen + strOpen.size(), nTo = nClose;
    if (nFrom > nTo) nFrom = nTo;  // a closing tag before the opening one holds no data
    std::string_view data = received.substr(nFrom, nTo - nFrom);
    // One line break after the opening tag and one before the closing tag are trimmed.
    if (data.substr(0, 2) == "\r\n") data.remove_prefix(2);
    else if (data.substr(0, 1) == "\n") data.remove_prefix(1);
    if (data.size() >= 2 && data.substr(data.size() - 2) == "\r\n") data.remove_suffix(2);
    else if (!data.empty() && data.back() == '\n') data.remove_suffix(1);
    // Example: the data "ABCD" in type 64 becomes "QUJDRA==" under DATATYPE "ASCII-64". Any other
    // type is copied unchanged.
    const std::string strData = wType == DATA_TYPE_BASE64
                                    ? Base64Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size())
                                    : std::string(data);
    strText += std::string("  <") + bank.pszName + " DATATYPE=\"" + DataTypeText(wType) + "\">" + strData + strClose +
               "\r\n";
  }
  return strText + "</RFID>\r\n";
}
