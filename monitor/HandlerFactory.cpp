/*
 * Picks the port handler class for a printer from its language id. A table maps each id to a small
 * factory function, and several ids share one class. Each factory builds its handler from the port
 * context's state word, the system and the context itself. Any id that is not in the table falls
 * back to the generic handler. The handler is allocated with new, and nothing in this code keeps a
 * pointer to it.
 */
#include "HandlerFactory.h"

#include "PortContext.h"
#include "TVornPrinterHandlerClass.h"
#include "direct/brother/TBrotherPrinterHandlerClass.h"
#include "direct/datamax/TDatamaxPrinterHandlerClass.h"
#include "direct/dodo/TDodoPrinterHandlerClass.h"
#include "direct/easyplug/TEasyPlugPrinterHandlerClass.h"
#include "direct/imaje/TImajePrinterHandlerClass.h"
#include "direct/mpcl/TMPCLPrinterHandlerClass.h"
#include "direct/pago/TPagoPrinterHandlerClass.h"
#include "direct/reiner/TReinerPrinterHandlerClass.h"
#include "direct/toshibatec/TToshibaTECPrinterHandlerClass.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"
#include "framed/anser/TAnserPrinterHandlerClass.h"
#include "framed/ecbp/TECBPPrinterHandlerClass.h"
#include "framed/epson/TEpsonPrinterHandlerClass.h"
#include "framed/intercom5/TIntercom5PrinterHandlerClass.h"
#include "framed/linx/TLinxPrinterHandlerClass.h"
#include "framed/sato/TSatoPrinterHandlerClass.h"
#include "framed/slcs/TSLCSPrinterHandlerClass.h"
#include "framed/sppl/TSPPLPrinterHandlerClass.h"
#include "framed/vjwsi/TVJ_WsiPrinterHandlerClass.h"
#include "framed/zebra/TZebraPrinterHandlerClass.h"
#include "xml/koenigbauer/TKoenigBauerHandlerClass.h"
#include "xml/xmlstatus/TXMLPrinterHandlerClass.h"
#include "xml/reajet/TReaJetPrinterHandlerClass.h"
#include "xml/dcp/TDCPPrinterHandlerClass.h"

#include <map>

namespace {

using PFN_CreateHandler = TPortHandlerClassCommon* (*)(TPortContext*, CSystem*);

// Each instance of this template is a plain function with the PFN_CreateHandler signature, so one
// map can hold the factories of unrelated handler classes.
template <class THandler>
TPortHandlerClassCommon* Create(TPortContext* pContext, CSystem* pSystem) {
  // The handler gets the address of the context's m_dwPortState, so the port state it keeps lives
  // in the context rather than in the handler.
  return new THandler(&pContext->m_dwPortState, pSystem, pContext);
}

// The handler class of each language id that has a family of its own; every other id gets the
// generic handler, which passes the job on and never asks the printer.
const std::map<DWORD, PFN_CreateHandler> g_mapHandlerClasses = {
    {1, Create<TSatoPrinterHandlerClass>},
    {2, Create<TSatoPrinterHandlerClass>},
    {7, Create<TSatoPrinterHandlerClass>},
    {8, Create<TImajePrinterHandlerClass>},
    {9, Create<TImajePrinterHandlerClass>},
    {12, Create<TSatoPrinterHandlerClass>},
    {16, Create<TSatoPrinterHandlerClass>},
    {23, Create<TSatoPrinterHandlerClass>},
    {24, Create<TSatoPrinterHandlerClass>},
    {13, Create<TZebraPrinterHandlerClass>},
    {15, Create<TZebraPrinterHandlerClass>},
    {18, Create<TEasyPlugPrinterHandlerClass>},
    {22, Create<TZebraPrinterHandlerClass>},
    {25, Create<TZebraPrinterHandlerClass>},
    {32, Create<TEpsonPrinterHandlerClass>},
    {39, Create<TVJ_WsiPrinterHandlerClass>},
    {46, Create<TZebraPrinterHandlerClass>},
    {47, Create<TZebraPrinterHandlerClass>},
    {48, Create<TZebraPrinterHandlerClass>},
    {50, Create<TLinxPrinterHandlerClass>},
    {51, Create<TLinxPrinterHandlerClass>},
    {58, Create<TOpenDatePrinterHandlerClass>},
    {69, Create<TBrotherPrinterHandlerClass>},
    {70, Create<TIntercom5PrinterHandlerClass>},
    {75, Create<TIntercom5PrinterHandlerClass>},
    {76, Create<TIntercom5PrinterHandlerClass>},
    {78, Create<TZebraPrinterHandlerClass>},
    {80, Create<TEpsonPrinterHandlerClass>},
    {82, Create<TReaJetPrinterHandlerClass>},
    {83, Create<TReaJetPrinterHandlerClass>},
    {84, Create<TReaJetPrinterHandlerClass>},
    {85, Create<TReaJetPrinterHandlerClass>},
    {86, Create<TReaJetPrinterHandlerClass>},
    {87, Create<TReaJetPrinterHandlerClass>},
    {93, Create<TSPPLPrinterHandlerClass>},
    {95, Create<TECBPPrinterHandlerClass>},
    {96, Create<TAnserPrinterHandlerClass>},
    {97, Create<TECBPPrinterHandlerClass>},
    {98, Create<TECBPPrinterHandlerClass>},
    {99, Create<TSLCSPrinterHandlerClass>},
    {45, Create<TTSCPrinterHandlerClass>},
    {72, Create<TTSCPrinterHandlerClass>},
    {64, Create<TMPCLPrinterHandlerClass>},
    {100, Create<TXMLPrinterHandlerClass>},
    {65, Create<TKoenigBauerHandlerClass>},
    {21, Create<TDCPPrinterHandlerClass>},
    {91, Create<TDCPPrinterHandlerClass>},
    {92, Create<TDCPPrinterHandlerClass>},
    {14, Create<TDatamaxPrinterHandlerClass>},
    {19, Create<TDatamaxPrinterHandlerClass>},
    {67, Create<TToshibaTECPrinterHandlerClass>},
    {62, Create<TDodoPrinterHandlerClass>},
    {36, Create<TReinerPrinterHandlerClass>},
    {28, Create<TPagoPrinterHandlerClass>},
};

}  // namespace

// dwBiDirType is the language id that the table is keyed by. The std::map sorts by key, so the
// order of the table's lines does not matter. A key listed twice would keep only its first entry.
TPortHandlerClassCommon* CreatePortHandler(TPortContext* pContext, DWORD dwBiDirType, CSystem* pSystem) {
  auto entry = g_mapHandlerClasses.find(dwBiDirType);
  // For example, 100 finds TXMLPrinterHandlerClass, while 3 is in no row and gets
  // TVornPrinterHandlerClass.
  PFN_CreateHandler pfnCreate = entry != g_mapHandlerClasses.end() ? entry->second : Create<TVornPrinterHandlerClass>;
  return pfnCreate(pContext, pSystem);
}
