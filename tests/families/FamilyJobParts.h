#pragma once
// Pieces of the families' jobs that several tables of tests send through the real DLL: frames and
// commands as the drivers write them, and what the monitor keeps of a printer besides its port.

#include "DominoAPrinter.h"
#include "InMemoryRegistry.h"
#include "SpoolerStandIn.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace FamilyJobParts {

// A number's nSize bytes, the most significant first.
inline std::string BigEndian(DWORD dwValue, size_t nSize) {
  std::string strBytes;
  for (size_t i = nSize; i-- > 0;) strBytes += static_cast<char>(dwValue >> (8 * i));
  return strBytes;
}

// An Anser printer's job frame around its data.
inline std::string AnserFrame(const std::string& strData) {
  return std::string(4, '\0') + BigEndian(static_cast<DWORD>(strData.size() + 4), 2) + std::string(1, '\0') + "\x64" +
         BigEndian(static_cast<DWORD>(strData.size()), 2) + strData;
}

// A Markem-Imaje ECBP command frame: command byte, length, data, block check.
inline std::string EcbpFrame(BYTE byCommand, const std::string& strData) {
  std::string strFrame = static_cast<char>(byCommand) + BigEndian(static_cast<DWORD>(strData.size()), 2) + strData;
  char cBCC = 0;
  for (char c : strFrame) cBCC ^= c;
  return strFrame + cBCC;
}

// A Domino A-series coder whose message the monitor's kept name table and the coder both hold in
// slot 4 of store 2, under the fixtures' document name.
struct TDominoAStoredMessage {
  static constexpr BYTE STORE = 2;
  static constexpr WORD SLOT = 4;
  static constexpr const wchar_t* MESSAGE_NAME = L"Labels";  // the fixtures' document name
  static void Script(CDominoAPrinter& printer) { printer.PutMessage(STORE, SLOT, {MESSAGE_NAME, L"", "OLD", false}); }
  static void Prepare(CSpoolerStandIn& spooler, const std::wstring& strPrinter, CDominoAPrinter&) {
    std::vector<BYTE> vecTable(4 + 256 * 128 * sizeof(wchar_t), 0);
    memcpy(vecTable.data() + 4 + SLOT * 128 * sizeof(wchar_t), MESSAGE_NAME, wcslen(MESSAGE_NAME) * sizeof(wchar_t));
    spooler.Registry().SetValue(
        CInMemoryRegistry::CurrentUserKey(L"SOFTWARE\\Dastrel\\VornDrivers\\DominoA\\" + strPrinter),
        L"Store_" + std::to_wstring(STORE), REG_BINARY, vecTable);
  }
  // The driver's store command: "!COMMAND!", the big-endian length, two header bytes, the message.
  static std::string StoreCommand() {
    const std::string strMessage = "MESSAGE";
    return std::string("!COMMAND!\0\0\0", 12) + char(strMessage.size() + 2) + "M" + std::string(1, '\0') + strMessage;
  }
};

}  // namespace FamilyJobParts
