#include "CSLCSMachine.h"

#include "CSLCSCommandSenders.h"
#include "Exception.h"

#include <cstring>

std::string ESLCS_CSToText(ESLCS_CS eState) {
  switch (eState) {
    case SLCS_Exit: return "Exit";
    case SLCS_Init: return "Init";
    case SLCS_Error: return "Error";
    case SLCS_Firmware: return "Firmware";
    case SLCS_TotalPrintLength: return "TotalPrintLength";
    case SLCS_Status: return "Status";
  }
  return "Unknown: " + std::to_string(static_cast<int>(eState));
}

CPortCommunicator* CSLCSMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, pHandler);
}

void CSLCSMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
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
  switch (eState) {
    case SLCS_Init: return new CStateFake<TSLCSStatusResult>;
    case SLCS_Firmware: return new CSLCSCommandSenderFirmware;
    case SLCS_TotalPrintLength: return new CSLCSCommandSenderTotalPrintLength;
    case SLCS_Status: return new CSLCSCommandSenderStatus;
    default:
      ThrowException(("Unknown command: " + ESLCS_CSToText(eState)).c_str(), "SLCSMachine", __LINE__,
                     "CSLCSMachine::CreateStateClassFromEnum");
  }
}

void CSLCSMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, ESLCS_CS) {
  TPrinterStatus& status = *context.m_pStatus;
  size_t nSlot = 0;
  for (const TStatusEntry& entry : context.m_pResult->m_vecStatus) {
    if (nSlot == PRINTER_STATUS_NATIVE_CODES) break;
    status.anNativeCodes[nSlot++] = SLCSPrinterCode(entry.m_eID);
  }
  status.nStatusCode = status.anNativeCodes[0];
}
