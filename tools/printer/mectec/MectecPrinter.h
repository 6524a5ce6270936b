#pragma once
// A simulated Mectec ink-jet coder. It takes the message frames (STX ... CR), the graphics that
// follow their "03BT2N" heads (as many bytes as the test says the graphic has, then two checksum
// characters) and the quantity frame, checks each checksum and acknowledges each with its code:
// ACK, '0', 'A', the two code characters, their checksum and CR.

#include "RequestScanningPrinter.h"

#include <deque>
#include <vector>

class CMectecPrinter : public CRequestScanningPrinter {
public:
  // The lengths of the graphics the next "03BT2N" heads announce, in order.
  void ExpectGraphics(const std::vector<size_t>& vecLengths);

  // What came, in order: "0090", "00C0", "A <line>|<line>..." for the frames A, B, D and E,
  // "graphic <head>", "graphic data <bytes>", "quantity <text>"; " BAD CHECKSUM" behind a frame
  // whose checksum is wrong.
  std::vector<std::string> Events() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::deque<size_t> m_dqGraphics;
  size_t m_cbGraphic = 0;  // of the graphic whose head came last; 0: none awaited
  std::vector<std::string> m_vecEvents;
};
