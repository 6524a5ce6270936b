/*
 * Sets up the Reiner reply reader with a 4096-byte buffer and a 200 ms wait before its read, and
 * takes whatever bytes arrive, whole, as the frame.
 */
#include "CReinerPortReader.h"

namespace {

constexpr DWORD REPLY_WAIT_MS = 200;  // the printer's time to answer a call
constexpr int REPLY_BUFFER_SIZE = 4096;

}  // namespace

CReinerPortReader::CReinerPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, REPLY_BUFFER_SIZE) {}

DWORD CReinerPortReader::GetReadDelay() { return REPLY_WAIT_MS; }

bool CReinerPortReader::CustomCheckFunction(const BYTE*, int nReceived, int) {
  if (nReceived <= 0) return false;
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  return true;
}
