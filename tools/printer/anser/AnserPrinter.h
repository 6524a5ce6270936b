#pragma once
// A simulated Anser ink-jet printer: it answers each frame it receives (header 00 00 00 00, the
// count of the bytes behind the length field, unit, function 0x64, data count, 01, command code)
// with a frame of its own: the alarm status, the selected job, the printer information, each head's
// ink information, the printing status, or for a job frame "O" (accepted) or "1" with error codes.

#include "RequestScanningPrinter.h"

#include <vector>

class CAnserPrinter : public CRequestScanningPrinter {
public:
  void SetAlarms(BYTE byFirst, BYTE bySecond);
  void SetSelectedJob(const std::string& strJob);
  void SetInk(BYTE byHead, BYTE byLevel, WORD wVolumeMl, const std::string& strName);
  void SetPrintingLines(BYTE byLines);  // production lines printing; 0: none
  // The next job frames are refused with these error codes (an empty list accepts them).
  void RefuseJobFrames(const std::vector<BYTE>& vecCodes);
  std::vector<std::string> JobFrames() const;  // job frames received, in order

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string Reply(const std::string& strFrame);

  BYTE m_abyAlarms[2] = {};
  std::string m_strJob = "MSG-0042";
  struct TInk {
    BYTE byLevel = 0;
    WORD wVolumeMl = 0;
    std::string strName;
  } m_aInk[2] = {{64, 410, "BLACK-S"}, {30, 190, "BLUE-S"}};
  BYTE m_byPrintingLines = 0;
  std::vector<BYTE> m_vecRefusal;
  std::vector<std::string> m_vecJobFrames;
};
