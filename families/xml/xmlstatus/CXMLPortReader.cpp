#include "CXMLPortReader.h"

#include <algorithm>

namespace {

// A whole status document with a few consumables is some kilobytes.
constexpr int XML_READ_BUFFER_SIZE = 10240;

constexpr char DECLARATION[] = "<?xml version";
constexpr char RESPONSE_START[] = "<StatusResponse";
constexpr char RESPONSE_END[] = "</StatusResponse>";

template <size_t N>
constexpr int TextLength(const char (&)[N]) {
  return static_cast<int>(N - 1);
}

// The first occurrence of the text at or after nFrom, wholly within the data; -1 when none.
template <size_t N>
int FindFirst(const BYTE* pBuffer, int nReceived, int nFrom, const char (&szText)[N]) {
  const BYTE* pEnd = pBuffer + nReceived;
  const BYTE* pFound = std::search(pBuffer + nFrom, pEnd, szText, szText + TextLength(szText));
  return pFound == pEnd ? -1 : static_cast<int>(pFound - pBuffer);
}

// The last occurrence of the text in the data; -1 when none.
template <size_t N>
int FindLast(const BYTE* pBuffer, int nReceived, const char (&szText)[N]) {
  const BYTE* pEnd = pBuffer + nReceived;
  const BYTE* pFound = std::find_end(pBuffer, pEnd, szText, szText + TextLength(szText));
  return pFound == pEnd ? -1 : static_cast<int>(pFound - pBuffer);
}

}  // namespace

CXMLPortReader::CXMLPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, XML_READ_BUFFER_SIZE) {}

bool CXMLPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  if (!pBuffer) return false;
  // Only the newest declaration counts: a reply cut short before it is left behind.
  const int nDeclaration = FindLast(pBuffer, nReceived, DECLARATION);
  if (nDeclaration < 0) return false;
  const int nStart = FindFirst(pBuffer, nReceived, nDeclaration + TextLength(DECLARATION), RESPONSE_START);
  if (nStart < 0) return false;
  const int nEnd = FindFirst(pBuffer, nReceived, nStart + TextLength(RESPONSE_START), RESPONSE_END);
  if (nEnd < 0) return false;
  m_nFrameStart = nStart;
  m_nFrameEnd = nEnd + TextLength(RESPONSE_END);
  return true;
}
