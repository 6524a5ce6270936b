#pragma once
// The five WSI status queries, each a fixed 12-byte request, and the table that turns the bits of
// the S1 reply into status entries.

#include "CWsiMachine.h"
#include "WsiProtocol.h"

#include <array>

// One bit of the S1 status block: its native code, bit, status byte (1 to 21), whether it is
// reported, and the entry it gives.
struct TWsiStatusBit {
  DWORD dwNativeCode;
  DWORD dwBit;
  DWORD dwByte;
  DWORD bEnabled;
  EStatusType eType;
  EStatusID eID;
};
// In the order the entries are added; the disabled rows still count for the native-code lookups.
extern const std::array<TWsiStatusBit, 162> g_WsiStatusBitTable;

// The name of a status byte (1 to 21), as the entries' texts carry it.
const wchar_t* WsiStatusByteName(DWORD dwByte);

class CWSICommandSender : public CCommandSenderBaseTemplate<TWsiStatusResult> {
public:
  CWSICommandSender(EWSI_CS eState, const BYTE (&abRequest)[WSI_FRAME_EXTRA])
      : m_eState(eState), m_pRequest(abRequest) {}
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TWsiStatusResult& data, DWORD dwFlag) override;

private:
  EWSI_CS m_eState;
  const BYTE* m_pRequest;
};

// C2: the ink and make-up cartridges; a reply with a bad header, other letters or another
// direction is refused.
class CWSICommandSenderInkLevel : public CWSICommandSender {
public:
  CWSICommandSenderInkLevel();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TWsiStatusResult& data) override;
};

// C1: the firmware version.
class CWSICommandSenderConfigData : public CWSICommandSender {
public:
  CWSICommandSenderConfigData();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TWsiStatusResult& data) override;
};

// S1: the status bits.
class CWSICommandSenderStatus : public CWSICommandSender {
public:
  CWSICommandSenderStatus();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TWsiStatusResult& data) override;
};

// M1: the current message.
class CWSICommandSenderJobName : public CWSICommandSender {
public:
  CWSICommandSenderJobName();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TWsiStatusResult& data) override;
};

// B5: the print and product counters.
class CWSICommandSenderCounts : public CWSICommandSender {
public:
  CWSICommandSenderCounts();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TWsiStatusResult& data) override;
};
