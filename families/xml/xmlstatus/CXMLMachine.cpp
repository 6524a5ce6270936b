#include "CXMLMachine.h"

#include "CXMLCommandSenderStatus.h"
#include "CXMLPortReader.h"
#include "Exception.h"

std::string EXML_CSToString(EXML_CS eState) { return StateText(eState, {XML_STATES(STATE_NAME)}); }

CPortCommunicator* CXMLMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CXMLPortReader(pSystem, hPort, pHandler), pHandler);
}

void CXMLMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // The printer answers every request type with the whole vocabulary; only the job-time poll asks
  // for the short form, whatever response type the caller named.
  m_vecChain.clear();
  AddState(request.m_bQuick ? XML_StatusBase : XML_StatusFull);
  AddState(XML_Exit);
}

CXMLMachine::TSender* CXMLMachine::CreateStateClassFromEnum(EXML_CS eState) {
  TSender* pSender = nullptr;
  switch (eState) { XML_STATES(STATE_SENDER_CASE) }
  if (!pSender)
    ThrowException(("Unknown command: " + EXML_CSToString(eState)).c_str(), "XMLMachine", __LINE__,
                   "CXMLMachine::CreateStateClassFromEnum");
  return pSender;
}

void CXMLMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, EXML_CS) {
  // The printer speaks the generic status codes (0 to 62), so each entry's code is its printer
  // number; the block holds the first twelve.
  TPrinterStatus& status = *context.m_pStatus;
  size_t nSlot = 0;
  for (const TStatusEntry& entry : context.m_pResult->m_vecStatus) {
    if (nSlot == PRINTER_STATUS_NATIVE_CODES) break;
    status.anNativeCodes[nSlot++] = static_cast<SHORT>(entry.m_eID);
  }
  status.nStatusCode = status.anNativeCodes[0];
}
