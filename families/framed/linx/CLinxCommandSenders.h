#pragma once
// The Linx status queries, the request frame they share with the handler's job requests, and the
// code tables that turn the printer's codes and status bits into status entries.

#include "CLinxMachine.h"

#include <array>
#include <span>
#include <string>

// One row of a code table: a printer code (or a status bit's number) and its status.
struct TLinxCode {
  DWORD dwCode;
  EStatusID eID;
};
using TLinxCodeTable = std::span<const TLinxCode>;

extern const std::array<TLinxCode, 32> g_aLinxPStatus;    // the printer's fault code
extern const std::array<TLinxCode, 103> g_aLinxCStatus;   // the result code of a command
extern const std::array<TLinxCode, 5> g_aLinxJetState;
extern const std::array<TLinxCode, 7> g_aLinxPrintState;
extern const std::array<TLinxCode, 30> g_aLinxStatusMask;  // by bit number
extern const std::array<TLinxCode, 9> g_aLinxExtraStatus;
extern const std::array<TLinxCode, 28> g_aLinxEnhancedStatus1;
extern const std::array<TLinxCode, 24> g_aLinxEnhancedStatus2;

// The first row of that code, or of that status; null when none has it.
const TLinxCode* FindLinxCode(TLinxCodeTable table, DWORD dwCode);
const TLinxCode* FindLinxStatus(TLinxCodeTable table, EStatusID eID);
// A row's text: the short text of a Linx status, the identifier of a generic one ("OutOfInk").
std::wstring LinxCodeText(EStatusID eID);
// Appends the status of the code (eDefault when no row has it) with the text "<label>: <code>".
void AddLinxStatus(TStatusResult& result, DWORD dwCode, TLinxCodeTable table, const wchar_t* pszLabel,
                   EStatusID eDefault);

// A request frame: ESC STX, the command byte, the data, ESC ETX and the two's complement of the
// 8-bit sum of STX, command, data and ETX.
std::string BuildLinxFrame(BYTE byCommand, const std::string& strData = {});
// Queues the frame and arms the reader for a Linx reply.
void QueueLinxRequest(CPortCommunicator& communicator, const std::string& strFrame);

// Offsets of a reply frame.
constexpr size_t LINX_REPLY_P_STATUS = 2;
constexpr size_t LINX_REPLY_C_STATUS = 3;
constexpr size_t LINX_REPLY_COMMAND = 4;
constexpr size_t LINX_REPLY_DATA = 5;
constexpr size_t LINX_REPLY_PRINT_STATE = 6;  // of the status reply

// Base of the Linx queries: a frame of the command byte and nZeroBytes data bytes 00; a reply is
// parsed only when it is an ACK of that command with at least nMinLength bytes, else the state fails.
class CLinxCommandStatus : public CCommandSenderBaseTemplate<TLinxStatusResult> {
public:
  CLinxCommandStatus(BYTE byCommand, size_t nMinLength, size_t nZeroBytes = 0)
      : m_byCommand(byCommand), m_nMinLength(nMinLength), m_nZeroBytes(nZeroBytes) {}

  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TLinxStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TLinxStatusResult& data) override;

protected:
  // The reply of the query, already checked.
  virtual DWORD ParseReply(const std::string& strReply, TStatusResult& result, TLinxStatusResult& data) = 0;

private:
  BYTE m_byCommand;
  size_t m_nMinLength;
  size_t m_nZeroBytes;
};

#define LINX_SENDER(NAME, COMMAND, MIN_LENGTH, ZERO_BYTES)                                                  \
  class NAME : public CLinxCommandStatus {                                                                  \
  public:                                                                                                   \
    NAME() : CLinxCommandStatus(COMMAND, MIN_LENGTH, ZERO_BYTES) {}                                         \
                                                                                                            \
  protected:                                                                                                \
    DWORD ParseReply(const std::string& strReply, TStatusResult& result, TLinxStatusResult& data) override; \
  }

// P-status, C-status, jet state, print state and the status mask.
LINX_SENDER(CLinxCommandStatusLinx, 0x14, 13, 0);
// The extra status bits.
LINX_SENDER(CLinxCommandStatusExtra, 0x81, 15, 0);
// The two words of enhanced status bits.
LINX_SENDER(CLinxCommandStatusEnhanced, 0xAE, 15, 0);
// The firmware version.
LINX_SENDER(CLinxCommandStatusFirmware, 0x33, 43, 0);
// The name of the message the printer prints.
LINX_SENDER(CLinxCommandStatusCurrentJob, 0x1F, 21, 0);
// The batch print count; the request carries 16 data bytes 00.
LINX_SENDER(CLinxCommandStatusBatchPrintCount, 0x8D, 9, 16);
// Product count, remaining ink and solvent time, jet run time.
LINX_SENDER(CLinxCommandStatusRecentConsumables, 0x9B, 63, 0);

#undef LINX_SENDER
