#pragma once
// A simulated Macsa coder. It answers the status request with its status record, takes a message
// file announced by a header frame in blocks of 2048 bytes (the last one shorter), acknowledging
// each, answers the end query, the selection, the clock and the final command, and in direct mode
// the driver's 'A' commands and status requests. What it received is kept as a list of events.

#include "RequestScanningPrinter.h"

#include <deque>
#include <vector>

class CMacsaPrinter : public CRequestScanningPrinter {
public:
  struct TStatusRecord {
    WORD wError = 0;
    BYTE nState = 0;
    DWORD dwBits = 0;          // read with error 2120
    DWORD adwLevels[4] = {};   // the fields at offsets 0, 4, 16 and 20 of the record
  };
  void SetStatus(const TStatusRecord& record);
  // The status reply's length: 58 bytes hold the whole record, 53 are the least the coder sends.
  void SetStatusReplyLength(size_t cbLength);
  // The results of the next final commands, in order; then -15 (done).
  void QueueFinalResults(const std::vector<SHORT>& vecResults);
  // The message a direct status request reports as loaded; a selection loads another.
  void SetLoadedMessage(const std::string& strName);

  // What came, in order: "status", "header <name> <size>", "data <bytes>" for each piece of the file
  // as it arrived, "ack" for each block acknowledged, "end", "select <name>",
  // "clock <d>.<m>.<y> <h>:<min>:<s>", "final <name>", "command <bytes>", "direct status" (a
  // zero byte in a name shows as "\0").
  std::vector<std::string> Events() const;
  void ClearEvents();

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  TStatusRecord m_Status;
  size_t m_cbStatusReply = 58;
  std::deque<SHORT> m_dqFinalResults;
  std::string m_strLoadedMessage;
  std::vector<std::string> m_vecEvents;
  size_t m_cbFileLeft = 0;   // of the file announced by the last header
  size_t m_cbBlockDone = 0;  // of the current block
};
