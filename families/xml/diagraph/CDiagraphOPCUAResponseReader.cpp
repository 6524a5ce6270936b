/*
 * Frames Diagraph OPC UA replies. It picks the element the current query awaits from the expected
 * state. A frame is complete once the buffer holds that element's opening tag and a later closing
 * tag; it runs from the first opening tag through the end of the last closing tag.
 */
#include "CDiagraphOPCUAResponseReader.h"

#include "Exception.h"

#include <string>
#include <string_view>

namespace {

// A status reply with its list of conditions, or eight cartridges, runs to some kilobytes.
constexpr int DIAGRAPH_READ_BUFFER_SIZE = 10240;

}  // namespace

CDiagraphOPCUAResponseReader::CDiagraphOPCUAResponseReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, DIAGRAPH_READ_BUFFER_SIZE) {}

bool CDiagraphOPCUAResponseReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  // The frame offsets are cleared first, so a check that fails leaves no stale frame from an
  // earlier reply.
  m_nFrameStart = 0;
  m_nFrameEnd = 0;
  std::string strName;
  // The cases match the enum values DIAGRAPH_Consumables 2, DIAGRAPH_Configuration 3 and
  // DIAGRAPH_Status 4. The state is checked before the buffer, so an unknown state throws even on
  // an empty read.
  switch (nExpectedState) {
    case 2:
      strName = "ConsumableData";
      break;
    case 3:
      strName = "ConfigurationData";
      break;
    case 4:
      strName = "StatusData";
      break;
    default:
      ThrowException(("Unknown state: " + std::to_string(nExpectedState)).c_str(), "DiagraphOPCUA", __LINE__,
                     "CDiagraphOPCUAResponseReader::CustomCheckFunction");
  }
  if (!pBuffer || nReceived <= 0) return false;
  const std::string_view received(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  const size_t nStart = received.find("<" + strName);
  if (nStart == std::string_view::npos) return false;
  const std::string strClose = "</" + strName + ">";
  // Searching for the last closing tag keeps a nested element of the same name inside the frame. A
  // closing tag that comes only before the opening one does not count. For "xx<StatusData
  // ...>...</StatusData>", the frame starts at 2 and ends 13 characters past the closing tag's
  // start.
  const size_t nClose = received.rfind(strClose);
  if (nClose == std::string_view::npos || nClose <= nStart) return false;
  m_nFrameStart = static_cast<int>(nStart);
  m_nFrameEnd = static_cast<int>(nClose + strClose.size());
  return true;
}
