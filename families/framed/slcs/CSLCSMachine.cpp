/*
 * Builds the chain of states for each SLCS poll, creates each state's sender, and turns the status
 * entries collected by the senders into the status block.
 */
#include "CSLCSMachine.h"

#include "CSLCSCommandSenders.h"
#include "Exception.h"
#include "StatusBlockWriter.h"

#include <cstring>

std::string ESLCS_CSToText(ESLCS_CS eState) { return StateText(eState, {SLCS_STATES(STATE_NAME)}); }

void CSLCSMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // Only a non-quick "status3" request adds the firmware and print length queries; any other
  // request runs just Status, then Exit.
  const bool bFullStatus = request.m_strResponseType == L"status3" && !request.m_bQuick;
  m_vecChain.clear();
  AddState(SLCS_Status);
  if (bFullStatus) {
    AddState(SLCS_Firmware);
    AddState(SLCS_TotalPrintLength);
  }
  AddState(SLCS_Exit);
}

CSLCSMachine::TSender* CSLCSMachine::CreateStateClassFromEnum(ESLCS_CS eState) {
  return RequireStateSender(STATE_SENDER(SLCS_STATES, eState), eState, ESLCS_CSToText,
                            "SLCSMachine", __LINE__, "CSLCSMachine::CreateStateClassFromEnum");
}

void CSLCSMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, ESLCS_CS) {
  CStatusBlockWriter writer(*context.m_pStatus);
  // Each entry maps to its printer code, so any status outside the status word's table becomes 8.
  for (const TStatusEntry& entry : context.m_pResult->m_vecStatus) writer.Add(SLCSPrinterCode(entry.m_eID));
  writer.TakeStatusCodeFromFirst();
}
