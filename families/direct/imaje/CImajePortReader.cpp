#include "CImajePortReader.h"

#include "AsciiControl.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD REPLY_WAIT_MS = 200;  // the coder's time to answer a query
constexpr size_t FIELD_SIZE = 8;
constexpr size_t MAX_REPLY = 99;  // what the status record holds as text

}  // namespace

CImajePortReader::CImajePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : COneReadPortReader(pSystem, hPort, pOwner, REPLY_WAIT_MS) {}

bool CImajePortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  if (!pBuffer || nReceived <= 0 || pBuffer[0] == ACK) return false;
  const size_t nText = strnlen(reinterpret_cast<const char*>(pBuffer), std::min<size_t>(nReceived, MAX_REPLY));
  if (nText <= FIELD_SIZE) return false;
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  return true;
}
