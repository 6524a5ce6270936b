#pragma once
// A simulated Videojet printer that speaks the Clarity protocol. It answers the six status
// commands from its state (flags, supplies, current job, faults, version, counters), sends its item
// list in blocks when asked, and answers the frames of a job: an 18-byte reply to a job request, an
// acknowledgement to the others, a refusal when told, or first a 'C' frame that wants an answer.

#include <string>
#include <vector>

#include "RequestScanningPrinter.h"

class CClarityPrinter : public CRequestScanningPrinter {
 public:
  // A frame as the printer builds it: header with checksum, payload and its CRC (none without).
  static std::string Frame(unsigned char nKind, const std::string& strPayload, unsigned long dwChannel = 0);
  // The remainder of the payload by x^16 + x^12 + x^5 + 1, without the 16 appended zero bits.
  static unsigned short Crc(const std::string& strPayload);

  struct TCurrentJob {
    std::wstring strName;
    unsigned short awDate[6] = {};  // hour, minute, second, day, month, year
  };

  void SetFlags(unsigned long dwFlags);
  void SetSuppliesXml(const std::string& strXml);
  void SetFaultsXml(const std::string& strXml);
  void SetVersionXml(const std::string& strXml);
  void SetCurrentJob(const TCurrentJob& job);
  void SetCounters(const std::string& strData);  // the 20 bytes of the counters reply
  // The item list, split into blocks of these names each.
  void SetItemBlocks(const std::vector<std::wstring>& vecBlocks);
  void SetRefuseJob(bool bRefuse);
  void SetAskBeforeAnswer(bool bAsk);

  // Requests by command (1, 2, 8, 4097, 4101, 4102).
  int Commands(unsigned short wCommand) const;
  // Frames of the job the printer got ("job request", "job frame"), acknowledgements ("ack",
  // "ack more"), answers to its 'C' frames ("answer") and item-list requests ("item list").
  using CRequestScanningPrinter::RequestCount;

 protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

 private:
  std::string Reply(unsigned short wCommand) const;
  std::string ItemBlock(size_t nBlock) const;

  unsigned long m_dwFlags = 2;
  std::string m_strSupplies, m_strFaults, m_strVersion, m_strCounters;
  TCurrentJob m_currentJob;
  std::vector<std::wstring> m_vecItemBlocks;
  size_t m_nNextBlock = 0;
  bool m_bRefuseJob = false;
  bool m_bAskBeforeAnswer = false;
};
