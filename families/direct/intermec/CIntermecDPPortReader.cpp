/*
 * The frame always spans every byte received; the reply counts as complete once those bytes
 * contain "prstat:".
 */
#include "CIntermecDPPortReader.h"

#include <string_view>

bool CIntermecDPPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  if (nReceived <= 0) return false;
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  const std::string_view received(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  return received.find("prstat:") != std::string_view::npos;
}
