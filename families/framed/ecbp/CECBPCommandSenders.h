#pragma once
// The ECBP status queries. Each sends its request frame, waits for ACK and the reply frame,
// acknowledges the reply with ACK and fills the query's TStatusResult from it.

#include "CECBPMachine.h"
#include "ECBPProtocol.h"

#include <memory>
#include <string>

class CECBPCommon : public CCommandSenderBaseTemplate<TECBPStatusResult> {
public:
  CECBPCommon(std::string strRequest, EECBPReplyKind eReplyKind)
      : m_strRequest(std::move(strRequest)), m_eReplyKind(eReplyKind) {}

  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TECBPStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TECBPStatusResult& data) override;
  // 0 refused, 1 not complete, 2 done.
  virtual DWORD ProcessECBP(const std::string& strReply, TStatusResult* pResult) = 0;

  std::string m_strRequest;
  EECBPReplyKind m_eReplyKind;
  CPortCommunicator* m_pCommunicator = nullptr;

protected:
  // Runs the decoder over the reply and, once it is complete, acknowledges it.
  DWORD CheckAndAcknowledge(CEnhStatus& decoder, const std::string& strReply);
};

// Acknowledges a received reply with a lone ACK; no answer is read.
void SendECBPAck(CECBPCommon& sender);

class CECBPStatus : public CECBPCommon {
public:
  CECBPStatus();
  DWORD ProcessECBP(const std::string& strReply, TStatusResult* pResult) override;
};

class CECBPJobInfo : public CECBPCommon {
public:
  CECBPJobInfo();
  DWORD ProcessECBP(const std::string& strReply, TStatusResult* pResult) override;
};

class CECBPPrintCount : public CECBPCommon {
public:
  CECBPPrintCount();
  DWORD ProcessECBP(const std::string& strReply, TStatusResult* pResult) override;
};

// Slot 0 is the ink cartridge, slot 1 the solvent cartridge.
class CECBPCartridgeInfo : public CECBPCommon {
public:
  // The ink cartridge is slot 0, the solvent cartridge slot 1.
  explicit CECBPCartridgeInfo(uint32_t nSlot);
  DWORD ProcessECBP(const std::string& strReply, TStatusResult* pResult) override;

  uint32_t m_nSlot;
};

// The expiry date text of a cartridge, "YY-MM-DD" with the last day of the month.
std::wstring ECBPExpiryDateText(BYTE byYear, BYTE byMonth);
