#pragma once
// A growable byte buffer; replies from the printer reach the parsers in one. Two zero bytes always
// follow the content, so a parser may read it as a narrow or a wide C string.

#include <windows.h>

#include <memory>

class CResizeableBuffer {
public:
  // Starts with room for 1022 content bytes: capacity 2048, content empty.
  CResizeableBuffer();
  virtual ~CResizeableBuffer();
  CResizeableBuffer(const CResizeableBuffer&) = delete;
  CResizeableBuffer& operator=(const CResizeableBuffer&) = delete;

  // The value in signed decimal, zero-padded on the left to nWidth characters.
  virtual void AppendNumberPadded(int nValue, int nWidth);
  virtual void AppendNumber(int nValue);
  virtual void AppendBuffer(const CResizeableBuffer& other);
  // Two bytes per character, without the terminator.
  virtual void AppendWideText(const wchar_t* pszText);
  // Without the terminator.
  virtual void AppendText(const char* pszText);
  // A count below 1 appends nothing.
  virtual void Append(const void* pData, int nCount);

  const BYTE* GetData() const { return m_pData.get(); }
  int GetSize() const { return m_nUsed; }
  int GetCapacity() const { return m_nCapacity; }

private:
  void Reserve(int nCount);

  std::unique_ptr<BYTE[]> m_pData;
  int m_nCapacity = 0;
  int m_nUsed = 0;
};
