#include "TParseHandlerDiagraphOPCUA.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// An XML command: its opening text, the closing text that ends it, its command id and function.
struct TXmlCommand {
  DWORD dwId;
  const char* pszOpening;
  const char* pszClosing;
};

constexpr DWORD XML_COMMAND_FUNCTION_BASE = 2000;  // function = id + 2000: 3001 to 3006

const TXmlCommand g_aXmlCommands[] = {
    {1001, "<FileTransfer", "</FileTransfer>\n"},
    {1002, "<ProductObject", "</ProductObject>\n"},
    // "<Print" also begins a PrintHead element: it is taken as a print command.
    {1003, "<Print", "</Print>\n"},
    {1004, "<DictionaryOfString_String", "</DictionaryOfString_String>\n"},
    {1005, "<CancelPrint", "</CancelPrint>\n"},
    {1006, "<SetDateTime", "</SetDateTime>\n"},
};

const TXmlCommand* FindXmlCommand(DWORD dwId) {
  for (const TXmlCommand& command : g_aXmlCommands)
    if (command.dwId == dwId) return &command;
  return nullptr;
}

}  // namespace

void TParseHandlerDiagraphOPCUA::RegisterCommands() {
  // The settings record goes to the core's driver-record handling; the three other markers only
  // vanish from the job.
  RegisterShortDriverMarkers();
  for (DWORD dwId = 2; dwId <= 4; ++dwId) {
    THookCommand* pMarker = GetCommand(dwId);
    pMarker->m_nFunction = 0;
    pMarker->m_bStoreData = 0;
  }
  for (const TXmlCommand& command : g_aXmlCommands)
    AddCommand(command.dwId, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, command.dwId + XML_COMMAND_FUNCTION_BASE, command.dwId,
               command.pszOpening, -1, 1);
}

bool TParseHandlerDiagraphOPCUA::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                                  DWORD& dwLength) {
  const TXmlCommand* pCommand = FindXmlCommand(dwCommandId);
  if (!pCommand) return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
  const char* pszClosing = pCommand->pszClosing;
  const BYTE* pEnd = pData + dwAvailable;
  const BYTE* pFound = std::search(pData, pEnd, pszClosing, pszClosing + strlen(pszClosing));
  dwLength = pFound == pEnd ? dwAvailable : static_cast<DWORD>(pFound - pData + strlen(pszClosing));
  return true;
}
