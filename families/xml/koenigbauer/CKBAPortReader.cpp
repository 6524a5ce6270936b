/*
 * Frames Koenig & Bauer answers by searching the received bytes for GP blocks from the start. A
 * block that holds the connection greeting is skipped, and the inner text of the first other block
 * becomes the frame.
 */
#include "CKBAPortReader.h"

#include "CKBACommon.h"

CKBAPortReader::CKBAPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner) : CPortReader(pSystem, hPort, pOwner) {}

bool CKBAPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  if (!pBuffer || nReceived <= 0) return false;
  const std::string strReceived(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  for (size_t nFrom = 0;;) {
    const TXmlTagContent block = FindXmlTag(strReceived, nFrom, "GP");
    if (!block.Found()) return false;
    const size_t nStart = static_cast<size_t>(block.nPosition);
    // The printer greets a new connection with a block of its own, before the answer.
    if (strReceived.substr(nStart, block.nLength).find("<MSG>Connection Accepted</MSG>") != std::string::npos) {
      nFrom = nStart + block.nLength;
      continue;
    }
    // Frame bounds are offsets into this buffer. They run from just after "<GP>" up to, but not
    // including, "</GP>".
    m_nFrameStart = static_cast<int>(nStart);
    m_nFrameEnd = static_cast<int>(nStart + block.nLength);
    return true;
  }
}
