#include "CCabPortReader.h"

#include <cstring>

namespace {

constexpr int STATUS_LENGTH = 9;

}  // namespace

bool CCabPortReader::IsStatusCharacter(BYTE nByte) { return nByte != 0 && strchr("YN0123456789", nByte) != nullptr; }

bool CCabPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  int nRun = 0;
  for (int i = 0; i < nReceived; ++i) {
    // The second character is the error letter or '-', so it may be any byte.
    if (IsStatusCharacter(pBuffer[i]) || nRun == 1) ++nRun;
    else nRun = 0;
    if (nRun == STATUS_LENGTH) {
      m_nFrameStart = i + 1 - STATUS_LENGTH;
      m_nFrameEnd = i + 1;
      return true;
    }
  }
  return false;
}
