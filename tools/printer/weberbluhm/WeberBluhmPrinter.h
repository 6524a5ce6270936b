#pragma once
// A simulated Weber Bluhm printer. It answers ESC "EX----;" CR and ESC "*WF" ... CR in a job with
// its command answer ("Ok\r", or an error record STX x 'E' digit ETX; empty: none), the heads
// request ESC "HC----;" CR with its head list, and a head's record request ESC 'K' digit CR
// ESC "S1" CR ESC '*' CR with the record set for that head (none: no answer).

#include "RequestScanningPrinter.h"

#include <map>

class CWeberBluhmPrinter : public CRequestScanningPrinter {
public:
  void SetCommandAnswer(const std::string& strAnswer);
  void SetFormatAnswer(const std::string& strAnswer);  // the answer to ESC "*WF"
  void SetHeads(const std::string& strHeads);
  void SetHeadRecord(int nHead, const std::string& strRecord);
  // A record line as the printer writes it: sixteen fields, ending in CR.
  static std::string Record(int nState, int nLevel, const std::string& strJob);
  int FormatRequests() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strCommandAnswer = "Ok\r";
  std::string m_strFormatAnswer = "Ok\r";
  std::string m_strHeads = "0000\r";
  std::map<int, std::string> m_mapRecords;
};
