#include "ZebraReadBack.h"

#include "Locks.h"
#include "Log.h"
#include "System.h"
#include "TextFunctions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MAX_READS = 10;
constexpr DWORD TIME_LIMIT_MS = 25000;
constexpr DWORD EMPTY_READ_PAUSE_MS = 200;
// The growing pause after an empty read starts at the third read with 500 ms and grows by 500 ms.
constexpr int FIRST_GROWING_PAUSE_READ = 3;
constexpr int PAUSE_STEP_MS = 500;
constexpr int FIRST_PAUSE_STEP_MS = -1000;  // 500 ms once the third read is made
// The received data is looked at only once it holds this many bytes before its first zero byte.
constexpr size_t MIN_TEXT_TO_CHECK = 8;

struct TBank {
  SHORT nBit;
  const char* pszStartTag;
  const char* pszEndTag;
};
constexpr TBank BANKS[] = {
    {1, "<EPCDATA>", "</EPCDATA>"},
    {2, "<USERDATA>", "</USERDATA>"},
    {4, "<TIDDATA>", "</TIDDATA>"},
};
// Besides the bank's own end tag, any of these ends a bank's data.
constexpr const char* DATA_END_TAGS[] = {"<EPCDATA>", "<TIDDATA>", "<USERDATA>", "</RFIDEND>"};

constexpr WORD DATA_TYPE_ASCII_64 = 64;
constexpr WORD DATA_TYPE_HEX = 128;
constexpr WORD DATA_TYPE_NUM = 256;

bool Contains(std::string_view text, const char* pszTag) { return text.find(pszTag) != std::string_view::npos; }

// Done once every bank the mask requests has begun to come; a mask that requests none is done at once.
bool HasRequestedBanks(std::string_view received, SHORT nBankMask) {
  return std::all_of(std::begin(BANKS), std::end(BANKS), [&](const TBank& bank) {
    return (nBankMask & bank.nBit) == 0 || Contains(received, bank.pszStartTag);
  });
}

const char* DataTypeText(WORD wDataType) {
  switch (wDataType) {
    case DATA_TYPE_ASCII_64:
      return "ASCII-64";
    case DATA_TYPE_HEX:
      return "HEX";
    case DATA_TYPE_NUM:
      return "NUM";
    default:
      return "UNKNOWN";
  }
}

// A hexadecimal digit of either case; any other character counts as 0.
BYTE HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return static_cast<BYTE>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<BYTE>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<BYTE>(ch - 'A' + 10);
  return 0;
}

// The bytes of hexadecimal text, two digits each; an odd last digit is dropped.
std::string HexTextToBase64(std::string_view hex) {
  std::string strBytes(hex.size() / 2, '\0');
  for (size_t i = 0; i < strBytes.size(); ++i)
    strBytes[i] = static_cast<char>(HexDigitValue(hex[2 * i]) << 4 | HexDigitValue(hex[2 * i + 1]));
  return Base64Encode(reinterpret_cast<const uint8_t*>(strBytes.data()), strBytes.size());
}

}  // namespace

std::string ReceiveRfidData(CSystem& system, HANDLE hPort, SHORT nBankMask, TLog& log, CRITICAL_SECTION& csLog) {
  const DWORD dwStart = system.GetTickCount();
  std::string strReceived;
  BYTE abRead[RFID_RECEIVE_BUFFER_SIZE];
  DWORD dwElapsed = 0;
  int nPauseStep = FIRST_PAUSE_STEP_MS;
  bool bGotData = false;
  for (int nReads = 0;;) {
    if (bGotData && strnlen(strReceived.data(), strReceived.size()) >= MIN_TEXT_TO_CHECK &&
        HasRequestedBanks(strReceived, nBankMask))
      break;
    // A full buffer ends the read-back too: nothing more could be taken.
    if (nReads >= MAX_READS || dwElapsed >= TIME_LIMIT_MS || strReceived.size() >= RFID_RECEIVE_BUFFER_SIZE) break;

    const DWORD cbSpace = RFID_RECEIVE_BUFFER_SIZE - static_cast<DWORD>(strReceived.size());
    DWORD cbRead = 0;
    const BOOL bRead = system.ReadPort(hPort, abRead, cbSpace, &cbRead);
    bGotData = bRead && cbRead != 0;
    if (bGotData) {
      cbRead = std::min(cbRead, cbSpace);
      if (log.IsLoggingEnabled()) {
        CCriticalSectionLock lock(csLog);
        log.LogDataFromPrinter(abRead, cbRead);
      }
      strReceived.append(reinterpret_cast<const char*>(abRead), cbRead);
    }
    ++nReads;
    nPauseStep += PAUSE_STEP_MS;
    dwElapsed = system.GetTickCount() - dwStart;
    if (!bGotData) {
      system.Sleep(EMPTY_READ_PAUSE_MS);
      if (nReads >= FIRST_GROWING_PAUSE_READ) system.Sleep(static_cast<DWORD>(nPauseStep));
    }
  }
  return strReceived;
}

std::string BuildRfidText(std::string_view received, SHORT nBankMask, std::span<const WORD, 4> awDataTypes) {
  // The last byte of a full receive buffer holds the terminator of the received text.
  if (received.size() >= RFID_RECEIVE_BUFFER_SIZE) received = received.substr(0, RFID_RECEIVE_BUFFER_SIZE - 1);

  std::string strText = "<RFID>\r\n";
  for (const TBank& bank : BANKS) {
    const size_t nTag = received.find(bank.pszStartTag);
    if (nTag == std::string_view::npos) continue;
    const size_t nData = nTag + strlen(bank.pszStartTag);
    // Only tags behind the start tag end the data; an end tag in front of it belongs to nothing.
    size_t nEnd = std::min(received.find(bank.pszEndTag, nData), received.size());
    for (const char* pszTag : DATA_END_TAGS) nEnd = std::min(nEnd, received.find(pszTag, nData));
    const std::string_view data = received.substr(nData, nEnd - nData);

    const WORD wDataType = BitMaskToTableValue(bank.nBit, static_cast<WORD>(nBankMask), awDataTypes);
    const std::string_view name(bank.pszStartTag + 1, strlen(bank.pszStartTag) - 2);
    strText += "  <";
    strText += name;
    strText += " DATATYPE=\"";
    strText += DataTypeText(wDataType);
    strText += "\">";
    strText += wDataType == DATA_TYPE_ASCII_64 ? HexTextToBase64(data) : std::string(data);
    strText += bank.pszEndTag;
    strText += "\r\n";
  }
  strText += "</RFID>\r\n";
  return strText;
}

bool ReadRfidBack(CSystem& system, HANDLE hPort, SHORT nBankMask, std::span<const WORD, 4> awDataTypes, TLog& log,
                  CRITICAL_SECTION& csLog, std::string& strText) {
  const std::string strReceived = ReceiveRfidData(system, hPort, nBankMask, log, csLog);
  if (strReceived.empty()) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  strText = BuildRfidText(strReceived, nBankMask, awDataTypes);
  return true;
}
