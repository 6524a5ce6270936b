/*
 * Finds a complete Mperia reply in the receive buffer and records its frame for the base reader.
 */
#include "CMperiaPortReader.h"

#include <string_view>

CMperiaPortReader::CMperiaPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner) {}

bool CMperiaPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  if (!pBuffer || nReceived <= 0) return false;
  constexpr std::string_view OPEN = "<response";
  constexpr std::string_view CLOSE = "</response>";
  const std::string_view received(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  const size_t nStart = received.find(OPEN);
  if (nStart == std::string_view::npos) return false;
  const size_t nTagEnd = received.find('>', nStart + OPEN.size());
  if (nTagEnd == std::string_view::npos) return false;
  // The close is searched only after the '>' of the opening tag. For example, in "xx<response
  // a=1>ok</response>" the frame starts at 2 and ends, exclusive, at 18 + 11 = 29.
  const size_t nClose = received.find(CLOSE, nTagEnd + 1);
  if (nClose == std::string_view::npos) return false;
  m_nFrameStart = static_cast<int>(nStart);
  m_nFrameEnd = static_cast<int>(nClose + CLOSE.size());
  return true;
}
