#pragma once
// A simulated Linx continuous ink-jet coder. It reads request frames (ESC STX, command byte, data
// with every ESC doubled, ESC ETX, checksum) from whatever it is sent and answers each with ESC ACK,
// or ESC NAK when a test told it to refuse that command, followed by its P-status, C-status, the
// echoed command byte, the reply data and ESC ETX with a checksum. It keeps a print state that the
// stop and start commands change, and a current message.

#include "RequestScanningPrinter.h"

#include <map>
#include <vector>

class CLinxPrinter : public CRequestScanningPrinter {
public:
  // Command bytes the coder answers with data of its own.
  enum : BYTE {
    COMMAND_START_PRINTING = 0x11,
    COMMAND_STOP_PRINTING = 0x12,
    COMMAND_STATUS = 0x14,
    COMMAND_CURRENT_MESSAGE = 0x1F,
    COMMAND_FIRMWARE = 0x33,
    COMMAND_EXTRA_STATUS = 0x81,
    COMMAND_BATCH_COUNT = 0x8D,
    COMMAND_RECENT_CONSUMABLES = 0x9B,
    COMMAND_ENHANCED_STATUS = 0xAE,
  };
  // Print states of the status reply.
  enum : BYTE { PRINT_STATE_PRINTING = 0, PRINT_STATE_IDLE = 2, PRINT_STATE_WAITING = 4 };

  // What the status queries report.
  struct TStatus {
    BYTE byPStatus = 0;
    BYTE byCStatus = 0;
    BYTE byJetState = 0;  // running
    DWORD dwMask = 0;     // bit 31: the extra status has more
    DWORD dwExtra = 0;    // bit 31: the enhanced status has more
    DWORD dwEnhanced1 = 0;
    DWORD dwEnhanced2 = 0;
  };
  // The recent consumables: times in seconds.
  struct TConsumables {
    DWORD dwProducts = 120455;
    DWORD dwJetRunSeconds = 3600 * 1520;
    DWORD dwInkSeconds = 3600 * 212;
    DWORD dwSolventSeconds = 5400;
  };
  struct TFrame {
    BYTE byCommand = 0;
    std::string strBytes;  // the whole frame as received
  };

  void SetStatus(const TStatus& status);
  void SetPrintState(BYTE byState);
  // After a stop, the coder reports "waiting" to this many status queries before it is idle.
  void SetStopDelay(int nStatusReplies);
  void SetCurrentMessage(const std::string& strName);  // at most 16 characters are reported
  void SetFirmware(const std::string& strVersion);
  void SetBatchCount(DWORD dwCount);
  void SetConsumables(const TConsumables& consumables);
  // Every further request of the command is refused with these codes.
  void Refuse(BYTE byCommand, BYTE byPStatus, BYTE byCStatus);
  void Accept(BYTE byCommand);  // takes a refusal back

  std::vector<TFrame> Frames() const;  // every request frame, in order
  std::string CommandBytes() const;    // the command byte of every frame, in order
  BYTE PrintState() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string Handle(const TFrame& frame);
  std::string ReplyData(BYTE byCommand);

  struct TRefusal {
    BYTE byPStatus, byCStatus;
  };
  TStatus m_status;
  BYTE m_byPrintState = PRINT_STATE_IDLE;
  int m_nStopDelay = 0;
  int m_nWaitingReplies = 0;
  std::string m_strCurrentMessage = "CARTON01";
  std::string m_strFirmware = "5.3.12";
  DWORD m_dwBatchCount = 3510;
  TConsumables m_consumables;
  std::map<BYTE, TRefusal> m_mapRefusals;
  std::vector<TFrame> m_vecFrames;
};
