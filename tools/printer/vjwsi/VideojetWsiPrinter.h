#pragma once
// A simulated Videojet WSI ink-jet printer. It answers the five status queries (direction 0x13) with
// reply frames (direction 0x12): C2 the ink and make-up cartridges, C1 the firmware, S1 the status
// bytes, M1 the current message, B5 the counters; every job frame (direction 0x11) it records and
// acknowledges with "Z1", or refuses with "Z0" when its letters are set to be refused.

#include "RequestScanningPrinter.h"

#include <set>
#include <vector>

class CVideojetWsiPrinter : public CRequestScanningPrinter {
public:
  // The status values of the S1 reply, status byte 1 first; the reply carries as many as given.
  void SetStatusValues(const std::vector<WORD>& vecValues);
  // The emptiness digits of the ink and the make-up cartridge (0 full, 45 and above nearly empty).
  void SetCartridgeDigits(BYTE byInk, BYTE bySolvent);
  void SetMessage(const std::string& strMessage);
  // Job frames with these command letters ("M5", "U6" ...) are refused.
  void RefuseJobFrames(const std::set<std::string>& setLetters);
  std::vector<std::string> JobFrames() const;         // job frames received, in order
  int Requests(const std::string& strLetters) const;  // status queries received with these letters

  // A frame as the printer sends it: the trailer is a check value the monitor never examines.
  static std::string Frame(const std::string& strLetters, BYTE byDirection, const std::string& strData);
  // Character cells of a text, one 5-byte cell a character.
  static std::string Cells(const std::string& strText);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string Reply(const std::string& strFrame);

  std::vector<WORD> m_vecStatus = std::vector<WORD>(21, 0);
  BYTE m_byInk = 12, m_bySolvent = 30;
  std::string m_strMessage = "BATCH-2207";
  std::set<std::string> m_setRefused;
  std::vector<std::string> m_vecJobFrames;
};
