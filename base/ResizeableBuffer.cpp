/*
 * Keeps the content in one heap block whose capacity is a whole number of KB and always holds the
 * content plus two zero bytes. Every append goes through Append, which reserves room, copies the
 * bytes and rewrites the two terminator bytes after the new end. Growing copies the used bytes
 * into a new block and frees the old one.
 */
#include "ResizeableBuffer.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

// Room for the content and its two zero bytes, allocated in whole KB.
constexpr int BUFFER_GRANULE = 1024;
constexpr int TERMINATOR_SIZE = 2;
constexpr int INITIAL_ROOM = 1022;

CResizeableBuffer::CResizeableBuffer() {
  // Reserve(1022) needs 0 + 1022 + 2 = 1024 bytes and rounds that to (1024 / 1024 + 1) * 1024 =
  // 2048. The memset then writes the terminator of the empty content.
  Reserve(INITIAL_ROOM);
  memset(m_pData.get(), 0, TERMINATOR_SIZE);
}

CResizeableBuffer::~CResizeableBuffer() = default;

void CResizeableBuffer::Reserve(int nCount) {
  long long nNeeded = static_cast<long long>(m_nUsed) + nCount + TERMINATOR_SIZE;
  if (nNeeded <= m_nCapacity) return;
  // Rounds up to one granule above the whole KB below: a need of 1024 or of 1500 both give 2048.
  long long nCapacity = (nNeeded / BUFFER_GRANULE + 1) * BUFFER_GRANULE;
  if (nCapacity > INT_MAX) throw std::bad_alloc();  // the sizes are 32-bit
  auto pData = std::make_unique<BYTE[]>(static_cast<size_t>(nCapacity));
  if (m_nUsed > 0) memcpy(pData.get(), m_pData.get(), static_cast<size_t>(m_nUsed));
  m_pData = std::move(pData);
  m_nCapacity = static_cast<int>(nCapacity);
}

void CResizeableBuffer::Append(const void* pData, int nCount) {
  if (!pData || nCount < 1) return;
  Reserve(nCount);
  memcpy(m_pData.get() + m_nUsed, pData, static_cast<size_t>(nCount));
  m_nUsed += nCount;
  memset(m_pData.get() + m_nUsed, 0, TERMINATOR_SIZE);
}

void CResizeableBuffer::AppendText(const char* pszText) {
  if (pszText) Append(pszText, static_cast<int>(strlen(pszText)));
}

void CResizeableBuffer::AppendWideText(const wchar_t* pszText) {
  if (pszText) Append(pszText, static_cast<int>(wcslen(pszText) * sizeof(wchar_t)));
}

void CResizeableBuffer::AppendBuffer(const CResizeableBuffer& other) { Append(other.GetData(), other.GetSize()); }

void CResizeableBuffer::AppendNumber(int nValue) { AppendNumberPadded(nValue, 0); }

void CResizeableBuffer::AppendNumberPadded(int nValue, int nWidth) {
  // The first call, with no buffer, only measures the text. For example, 42 padded to 5 gives
  // "00042" of length 5, and -5 padded to 3 gives "-05".
  int nLength = snprintf(nullptr, 0, "%0*d", nWidth, nValue);
  if (nLength < 1) return;
  std::string strNumber(static_cast<size_t>(nLength), '\0');
  snprintf(strNumber.data(), strNumber.size() + 1, "%0*d", nWidth, nValue);
  Append(strNumber.data(), nLength);
}
