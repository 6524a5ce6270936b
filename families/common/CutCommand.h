#pragma once
// For printers that take the job command by command and answer each: a command that a spooler
// buffer's end cut off is taken with that buffer and kept, and goes out whole in front of the next
// buffer's bytes. What is still kept when the job ends goes out as it is.

#include "TPortHandlerClass.h"

#include <windows.h>

#include <string>

class CCutCommand {
public:
  // The kept start of a command followed by the buffer; the kept bytes are now the caller's.
  std::string Join(const BYTE* pData, DWORD cbData) {
    m_nJoinedRest = m_strRest.size();
    std::string strData = std::move(m_strRest);
    m_strRest.clear();
    strData.append(reinterpret_cast<const char*>(pData), cbData);
    return strData;
  }
  // How many of the buffer's own bytes the joined data up to nEnd holds.
  DWORD BufferBytesUpTo(size_t nEnd) const { return static_cast<DWORD>(nEnd > m_nJoinedRest ? nEnd - m_nJoinedRest : 0); }
  // After a failed send at nStart of the joined data: a kept start not sent yet stays kept, since
  // the spooler offers only the buffer's own bytes again.
  void KeepUnsent(const std::string& strJoined, size_t nStart) {
    if (nStart < m_nJoinedRest) m_strRest = strJoined.substr(0, m_nJoinedRest);
  }
  // Keeps the start of a command; once the job is ending there is no next data, and it goes out now.
  void Keep(std::string strRest, TPortHandlerClassCommon& handler, bool bJobOk) {
    m_strRest = std::move(strRest);
    if (m_bJobEnding) SendKept(handler, bJobOk);
  }
  // The handler's end of the job: the kept bytes go out first; what the job-data scanner still holds
  // comes through the handler's send during the end, and goes out at once.
  template <class TEnd>
  BOOL EndJob(TPortHandlerClassCommon& handler, bool bJobOk, TEnd endDocument) {
    SendKept(handler, bJobOk);
    m_bJobEnding = true;
    const BOOL bEnded = endDocument();
    m_bJobEnding = false;
    m_strRest.clear();
    return bEnded;
  }
  // At the job's end: what is still kept goes out as it is, with the handler's plain send and no
  // answer awaited, unless the job has failed.
  void SendKept(TPortHandlerClassCommon& handler, bool bJobOk) {
    std::string strRest = std::move(m_strRest);
    m_strRest.clear();
    DWORD cbSent = 0;
    if (!strRest.empty() && bJobOk)
      handler.TPortHandlerClassCommon::SendToPrinter(reinterpret_cast<LPBYTE>(strRest.data()),
                                                     static_cast<DWORD>(strRest.size()), &cbSent, 10, 10, nullptr);
  }

private:
  std::string m_strRest;
  size_t m_nJoinedRest = 0;
  bool m_bJobEnding = false;
};
