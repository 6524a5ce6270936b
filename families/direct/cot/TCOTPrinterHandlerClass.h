#pragma once
// The port handler of the COT label printers (language ids 33 and 34, one handler for both). The
// printer takes job data only in SOH 'D' packets it acknowledges: at each document start the
// handler waits for the printer's BEL, asks its info (which tells the dialect, xpp1 or xpp2), its
// status and its buffer size; then each spooler write runs one step of the dialect's send machine,
// which keeps every packet of a page until the printer has taken it and sends the page again when
// the printer rings its BEL.

#include "CCOTPacketList.h"
#include "CCOTReplies.h"
#include "StateList.h"
#include "TPortHandlerClass.h"

#include <string>
#include <vector>

#define COT_XPP1_STATES(STATE)         \
  STATE(XPP1_PRINT, 0)                 \
  STATE(XPP1_PRINT_ACK, 1)             \
  STATE(XPP1_PRINT_ACK_WAIT, 2)        \
  STATE(XPP1_PRINT_ETB, 3)             \
  STATE(XPP1_PRINT_ETB_WAIT, 4)        \
  STATE(XPP1_RETURN_TO_PRINT, 5)       \
  STATE(XPP1_RESEND_WAIT_STATUS_OK, 6) \
  STATE(XPP1_RESEND_WAIT_NETWORK_OK, 7) \
  STATE(XPP1_RESEND_BEL, 8)            \
  STATE(XPP1_RESEND_WAIT_FOR_INFO, 9)  \
  STATE(XPP1_RESEND_INIT, 10)          \
  STATE(XPP1_RESEND, 11)               \
  STATE(XPP1_RESEND_SETUP, 12)         \
  STATE(XPP1_RESEND_ETB, 13)           \
  STATE(XPP1_RESEND_ETB_WAIT, 14)      \
  STATE(XPP1_RESEND_ACK, 15)           \
  STATE(XPP1_RESEND_ACK_WAIT, 16)      \
  STATE(XPP1_RESEND_HALF_PAGE, 17)
enum EXpp1State : int { COT_XPP1_STATES(STATE_ENUMERATOR) };

#define COT_XPP2_STATES(STATE)              \
  STATE(XPP2_PRINT, 0)                      \
  STATE(XPP2_PRINT_ETB, 1)                  \
  STATE(XPP2_PRINT_ETB_WAIT, 2)             \
  STATE(XPP2_PRINT_PAGE, 3)                 \
  STATE(XPP2_RESEND_WAIT_STATUS_OK, 4)      \
  STATE(XPP2_RESEND_WAIT_NETWORK_OK, 5)     \
  STATE(XPP2_RESEND_INIT, 6)                \
  STATE(XPP2_RESEND_BEL, 7)                 \
  STATE(XPP2_RESEND_INFO, 8)                \
  STATE(XPP2_RESEND_BUFFER_CLEAR, 9)        \
  STATE(XPP2_RESEND_BUFFER_CLEAR_WAIT, 10)  \
  STATE(XPP2_RESEND, 11)                    \
  STATE(XPP2_RESEND_SETUP, 12)              \
  STATE(XPP2_RESEND_PAGE, 13)               \
  STATE(XPP2_RESEND_PAGE_WAIT, 14)          \
  STATE(XPP2_RESEND_ETB, 15)                \
  STATE(XPP2_RESEND_ETB_WAIT, 16)           \
  STATE(XPP2_LAST_PAGE, 17)
enum EXpp2State : int { COT_XPP2_STATES(STATE_ENUMERATOR) };

class TCOTPrinterHandlerClass : public TPortHandlerClass {
public:
  enum ERequest : DWORD {
    SEND_INFO = 0,
    SEND_STATUS = 1,
    SEND_BUFFER_SIZE = 2,
    SEND_BUFFER_CLEAR = 3,
    SEND_ETB = 4,
    SEND_ETX = 5,
    SEND_PAGE_NUMBER = 6,
    SEND_KEEP_ALIVE = 7,
    SEND_XON = 8,
    SEND_XOFF = 9,
    SEND_CR = 10,
  };
  enum EDialect : DWORD { DIALECT_XPP1 = 0, DIALECT_XPP2 = 1 };

  static constexpr DWORD PACKET_HEADER_SIZE = 6;  // SOH 'D' and the 32-bit length
  static constexpr DWORD KEEP_ALIVE_MS = 5000;
  // The end of an xpp2 document reports this written count once every page but one is taken.
  static constexpr DWORD ALL_PAGES_TAKEN = 0xFFFFFFFF;

  TCOTPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // The largest packet the printer takes: 80 % of its buffer, at most 64 KiB. A buffer too small
  // for a packet header and one data byte gives 0: no data can go out.
  static DWORD MaximumPayload(LONG nBufferSize);
  // The request's bytes on the wire; the page number is used by SEND_PAGE_NUMBER only.
  static std::string RequestBytes(ERequest eRequest, LONG nPage = 0);

  BOOL StartDocument(LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) override;
  BOOL EndDocument() override;
  BOOL WriteToPort(LPBYTE pData, DWORD cbData, LPDWORD pcbTaken) override;
  DWORD InspectJobData(LPBYTE, DWORD, DWORD) override { return 1; }
  DWORD ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult, LPBYTE* ppBuffer,
                     DWORD* pcbBuffer) override;
  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult, DWORD* pdwHandled) override;
  LPBYTE PrepareDataToSend(LPBYTE pData, DWORD* pcbData, DWORD* pcbHeader) override;
  void OnDataSent(DWORD* pcbWritten) override;
  DWORD OnStartDocument() override;
  DWORD OnEndDocument() override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // The steps of the two send machines: one step per spooler write.
  BOOL RunXpp1(LPBYTE pData, DWORD cbData, LPDWORD pcbWritten);
  BOOL RunXpp2(LPBYTE pData, DWORD cbData, LPDWORD pcbWritten);

  DWORD Dialect() const { return m_dwDialect; }
  LONG PrinterStatusCode() const { return m_nPrinterStatus; }
  DWORD Online() const { return m_bOnline; }
  int Xpp1State() const { return m_nXpp1State; }
  int Xpp2State() const { return m_nXpp2State; }
  DWORD MaximumPayload() const { return m_dwMaxPayload; }

  // One read of what the printer sent, into the reply queues; answers the read's result.
  BOOL ReadReplies();
  CCOTReplies& Replies() { return m_Replies; }
  CCOTPacketList& Packets() { return m_Packets; }

private:
  void ResetSession();
  bool SendToPort(ERequest eRequest, LONG nPage = 0);
  bool KeepAliveDue();
  bool JobDeleted();
  void TakeStatusCodes();
  void UpdateJobStatusText();
  void StepStart(LPDWORD pcbWritten);
  BOOL PassJobData(LPBYTE pData, DWORD cbData, LPDWORD pcbWritten);
  void SendResendData(TCOTPacket& packet, DWORD& dwOffset);
  bool ResendComplete(const TCOTPacket& packet, DWORD dwOffset) const;
  template <class TQueue>
  static bool Consume(TQueue& queue);

  DWORD m_bOnline = 1;
  DWORD m_dwDialect = DIALECT_XPP1;
  CCOTPacketList m_Packets;
  std::vector<BYTE> m_vecSendBuffer;
  TCOTPrinterInfo m_Info{};
  DWORD m_dwHandshakeState = 0;
  LONG m_nBufferSize = 0;
  DWORD m_dwMaxPayload = 0;
  DWORD m_dwBytesSent = 0;  // since the printer last took a payload
  DWORD m_dwKeepAliveTick = 0;
  DWORD m_dwJobTextTick = 0;
  int m_nXpp1State = XPP1_PRINT;
  DWORD m_dwXpp1Offset = 0;
  DWORD m_bXpp1Offline = 0;
  int m_nXpp2State = XPP2_PRINT;
  int m_nXpp2ReturnState = XPP2_PRINT;
  DWORD m_dwXpp2Offset = 0;
  DWORD m_bXpp2Offline = 0;
  DWORD m_dwXpp2Network = 3;
  CCOTReplies m_Replies;
  // The last status the printer sent; none yet: not reached.
  LONG m_nPrinterStatus = -1;
};
