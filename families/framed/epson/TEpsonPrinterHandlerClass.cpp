#include "TEpsonPrinterHandlerClass.h"

#include "TParseHandlerEpson.h"

TEpsonPrinterHandlerClass::TEpsonPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  // The Epson parse handler knows the driver's markers itself, so it is the only one.
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerEpson>());
}

DWORD TEpsonPrinterHandlerClass::IsBiDirPort(LPCWSTR pPortName, DWORD) {
  switch (GetPortType(pPortName)) {
    case PORT_TYPE_COM:
    case PORT_TYPE_USB:
    case PORT_TYPE_LAN:
      return 1;
    default:
      return 0;
  }
}
