#pragma once
// A simulated Ultimate laser marker. Every text line ends in ";" CR LF (a ";" behind a backslash
// does not end it). "GetStatus;" is answered with ACK ";" the status number (four hexadecimal
// digits) ";" the laser state ";" CR LF; the other queries with ACK ";" "0000" ";" their value(s)
// CR LF; any other line is a label update, answered with ACK, or with NAK and a refusal number.

#include "RequestScanningPrinter.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CUltimatePrinter : public CRequestScanningPrinter {
public:
  CUltimatePrinter();

  void SetStatus(const std::string& strNumber, const std::string& strText);
  // The answer's fields behind ACK ";" "0000" ";" for a query line such as "GetJob;".
  void SetValue(const std::string& strQuery, const std::string& strFields);
  // The query (such as "GetVersion;") is taken and never answered.
  void LeaveUnanswered(const std::string& strQuery);
  // The label-update line whose index (from 0) is nLine is refused with the number.
  void RefuseLine(int nLine, const std::string& strNumber);
  std::vector<std::string> LabelLines() const;
  // Every write the marker received, as it came.
  std::vector<std::string> Writes() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;
  void OnReceived(const std::string& strBytes) override;

private:
  std::string m_strNumber = "0000";
  std::string m_strText = "LaserStatusReady";
  std::map<std::string, std::string> m_mapValues;
  std::set<std::string> m_setUnanswered;
  int m_nRefusedLine = -1;
  std::string m_strRefusal;
  std::vector<std::string> m_vecLabelLines;
  std::vector<std::string> m_vecWrites;
};
