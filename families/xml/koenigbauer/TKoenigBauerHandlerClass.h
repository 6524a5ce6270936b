#pragma once
// The port handler of Koenig & Bauer coders (language id 65). The coders answer on every kind of
// port, so the port's name never keeps a query from them.

#include "CKoenigBauerMachine.h"
#include "TPortHandlerClassMachine.h"

class TKoenigBauerHandlerClass : public TPortHandlerClassMachine<CKoenigBauerMachine> {
public:
  TKoenigBauerHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  // A job asks only at its settings record (code 1), and not at all when the driver turned job-time
  // status requests off.
  DWORD IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
};
