// The port handler tree: the factory's choice of class, the handler table of a port, and what the
// common base does by itself.

#include "HandlerFactory.h"
#include "PortContext.h"
#include "TVornPrinterHandlerClass.h"
#include "direct/brother/TBrotherPrinterHandlerClass.h"
#include "direct/cab/TCabPrinterHandlerClass.h"
#include "direct/cot/TCOTPrinterHandlerClass.h"
#include "direct/datamax/TDatamaxPrinterHandlerClass.h"
#include "direct/clarity/TVJ_ClarityPrinterHandlerClass.h"
#include "direct/dodo/TDodoPrinterHandlerClass.h"
#include "direct/dominoa/TDominoAPrinterHandlerClass.h"
#include "direct/domino/TDominoPrinterHandlerClass.h"
#include "direct/easyplug/TEasyPlugPrinterHandlerClass.h"
#include "direct/hitachi/THitachiPrinterHandlerClass.h"
#include "direct/imaje/TImajePrinterHandlerClass.h"
#include "direct/intermec/TIntermecPrinterHandlerClass.h"
#include "direct/keyence/TKeyencePrinterHandlerClass.h"
#include "direct/leonardo/TLeonardoPrinterHandlerClass.h"
#include "direct/macsa/TMacsaPrinterHandlerClass.h"
#include "direct/mectec/TMectecPrinterHandlerClass.h"
#include "direct/mpcl/TMPCLPrinterHandlerClass.h"
#include "direct/kiaro/TKiaroPrinterHandlerClass.h"
#include "direct/pago/TPagoPrinterHandlerClass.h"
#include "direct/reiner/TReinerPrinterHandlerClass.h"
#include "direct/toshibatec/TToshibaTECPrinterHandlerClass.h"
#include "direct/kortho/TKorthoPrinterHandlerClass.h"
#include "direct/leibinger/TLeibPrinterHandlerClass.h"
#include "direct/tiflex/TTiflexPrinterHandlerClass.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"
#include "direct/ultimate/TUltimatePrinterHandlerClass.h"
#include "direct/valentin/TValentinPrinterHandlerClass.h"
#include "direct/weberbluhm/TWeberBluhmPrinterHandlerClass.h"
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
#include "xml/reajet/TReaJetPrinterHandlerClass.h"
#include "xml/dcp/TDCPPrinterHandlerClass.h"
#include "xml/diagraph/TDiagraphOPCUAPrinterHandlerClass.h"
#include "xml/koenigbauer/TKoenigBauerHandlerClass.h"
#include "xml/mperia/TMperiaPrinterHandlerClass.h"
#include "xml/xmlstatus/TXMLPrinterHandlerClass.h"

#include "DriverDevmode.h"
#include "FakeSystem.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Whether a handler is of the class T.
template <class T>
bool Is(TPortHandlerClassCommon* pHandler) {
  // dynamic_cast also accepts classes derived from T, so Is<T> passes for any subclass and only
  // tells the families apart as far as they do not derive from one another.
  return dynamic_cast<T*>(pHandler) != nullptr;
}

// Every id in the table must produce its listed class. Every other id, including 0, the gaps and
// ids past the highest, must produce the generic handler.
TEST(HandlerFactory, EveryIdGetsAHandlerAndUnknownIdsTheGenericOne) {
  using PFN_Is = bool (*)(TPortHandlerClassCommon*);
  const std::map<DWORD, PFN_Is> mapFamilies = {
      {1, Is<TSatoPrinterHandlerClass>},      {2, Is<TSatoPrinterHandlerClass>},
      {7, Is<TSatoPrinterHandlerClass>},      {12, Is<TSatoPrinterHandlerClass>},
      {13, Is<TZebraPrinterHandlerClass>},    {15, Is<TZebraPrinterHandlerClass>},
      {16, Is<TSatoPrinterHandlerClass>},     {22, Is<TZebraPrinterHandlerClass>},
      {23, Is<TSatoPrinterHandlerClass>},     {24, Is<TSatoPrinterHandlerClass>},
      {25, Is<TZebraPrinterHandlerClass>},    {32, Is<TEpsonPrinterHandlerClass>},
      {46, Is<TZebraPrinterHandlerClass>},    {47, Is<TZebraPrinterHandlerClass>},
      {48, Is<TZebraPrinterHandlerClass>},    {50, Is<TLinxPrinterHandlerClass>},
      {51, Is<TLinxPrinterHandlerClass>},     {58, Is<TOpenDatePrinterHandlerClass>},
      {70, Is<TIntercom5PrinterHandlerClass>}, {75, Is<TIntercom5PrinterHandlerClass>},
      {76, Is<TIntercom5PrinterHandlerClass>}, {78, Is<TZebraPrinterHandlerClass>},
      {80, Is<TEpsonPrinterHandlerClass>},    {93, Is<TSPPLPrinterHandlerClass>},
      {96, Is<TAnserPrinterHandlerClass>},    {99, Is<TSLCSPrinterHandlerClass>},
      {69, Is<TBrotherPrinterHandlerClass>},
      {18, Is<TEasyPlugPrinterHandlerClass>},
      {8, Is<TImajePrinterHandlerClass>},
      {9, Is<TImajePrinterHandlerClass>},
      {45, Is<TTSCPrinterHandlerClass>},
      {72, Is<TTSCPrinterHandlerClass>},
      {33, Is<TCOTPrinterHandlerClass>},
      {34, Is<TCOTPrinterHandlerClass>},
      {64, Is<TMPCLPrinterHandlerClass>},
      {95, Is<TECBPPrinterHandlerClass>},
      {97, Is<TECBPPrinterHandlerClass>},
      {98, Is<TECBPPrinterHandlerClass>},
      {100, Is<TXMLPrinterHandlerClass>},
      {65, Is<TKoenigBauerHandlerClass>},
      {82, Is<TReaJetPrinterHandlerClass>},
      {83, Is<TReaJetPrinterHandlerClass>},
      {84, Is<TReaJetPrinterHandlerClass>},
      {85, Is<TReaJetPrinterHandlerClass>},
      {86, Is<TReaJetPrinterHandlerClass>},
      {87, Is<TReaJetPrinterHandlerClass>},
      {21, Is<TDCPPrinterHandlerClass>},
      {91, Is<TDCPPrinterHandlerClass>},
      {92, Is<TDCPPrinterHandlerClass>},
      {55, Is<TMperiaPrinterHandlerClass>},
      {88, Is<TMperiaPrinterHandlerClass>},
      {89, Is<TMperiaPrinterHandlerClass>},
      {90, Is<TMperiaPrinterHandlerClass>},
      {94, Is<TDiagraphOPCUAPrinterHandlerClass>},
      {10, Is<TCabPrinterHandlerClass>},
      {11, Is<TCabPrinterHandlerClass>},
      {57, Is<TCabPrinterHandlerClass>},
      {43, Is<TLeonardoPrinterHandlerClass>},
      {14, Is<TDatamaxPrinterHandlerClass>},
      {19, Is<TDatamaxPrinterHandlerClass>},
      {67, Is<TToshibaTECPrinterHandlerClass>},
      {62, Is<TDodoPrinterHandlerClass>},
      {36, Is<TReinerPrinterHandlerClass>},
      {28, Is<TPagoPrinterHandlerClass>},
      {29, Is<TKiaroPrinterHandlerClass>},
      {30, Is<TKiaroPrinterHandlerClass>},
      {38, Is<TKiaroPrinterHandlerClass>},
      {40, Is<TKiaroPrinterHandlerClass>},
      {41, Is<TVJ_ClarityPrinterHandlerClass>},
      {53, Is<TVJ_ClarityPrinterHandlerClass>},
      {54, Is<TVJ_ClarityPrinterHandlerClass>},
      {60, Is<TVJ_ClarityPrinterHandlerClass>},
      {61, Is<TVJ_ClarityPrinterHandlerClass>},
      {73, Is<TVJ_ClarityPrinterHandlerClass>},
      {77, Is<TVJ_ClarityPrinterHandlerClass>},
      {35, Is<TMacsaPrinterHandlerClass>},
      {20, Is<TMectecPrinterHandlerClass>},
      {42, Is<TDominoAPrinterHandlerClass>},
      {66, Is<TDominoAPrinterHandlerClass>},
      {68, Is<TDominoAPrinterHandlerClass>},
      {74, Is<TUltimatePrinterHandlerClass>},
      {17, Is<TDominoPrinterHandlerClass>},
      {59, Is<TTiflexPrinterHandlerClass>},
      {52, Is<TValentinPrinterHandlerClass>},
      {71, Is<TKeyencePrinterHandlerClass>},
      {49, Is<TWeberBluhmPrinterHandlerClass>},
      {27, Is<TKorthoPrinterHandlerClass>},
      {26, Is<TLeibPrinterHandlerClass>},
      {31, Is<THitachiPrinterHandlerClass>},
      {44, Is<THitachiPrinterHandlerClass>},
      {3, Is<TIntermecPrinterHandlerClass>},
      {4, Is<TIntermecPrinterHandlerClass>},
      {5, Is<TIntermecPrinterHandlerClass>},
      {6, Is<TIntermecPrinterHandlerClass>},
  };
  TTestPortContext context;
  // Ids missing from the table on purpose: the gaps 37, 56, 63, 79 and 81, plus 0, 101 and 5000 at
  // either end.
  std::vector<DWORD> vecIds = {0, 37, 56, 63, 79, 81, 101, 5000};  // the generic handler's
  for (const auto& [dwId, pfnIs] : mapFamilies) vecIds.push_back(dwId);
  for (DWORD dwId : vecIds) {
    // Each handler gets its own fake system, and the unique_ptr deletes the handler through its
    // base pointer.
    std::unique_ptr<TPortHandlerClassCommon> pHandler(CreatePortHandler(&context, dwId, new CFakeSystem));
    ASSERT_NE(nullptr, pHandler) << dwId;
    auto family = mapFamilies.find(dwId);
    // Ids missing from the map fall back to the generic class check.
    const PFN_Is pfnIs = family != mapFamilies.end() ? family->second : Is<TVornPrinterHandlerClass>;
    EXPECT_TRUE(pfnIs(pHandler.get())) << dwId;
  }
}

// A port holds at most 128 handlers: ids 1000 to 1127 each create one, and id 1128 returns null
// without raising the count.
TEST(HandlerFactory, APortHoldsOneHandlerForEachOf128Languages) {
  TTestPortContext context;
  std::vector<TPortHandlerClassCommon*> vecHandlers;
  // Calls with false for new ids create handlers but leave m_nCurrentHandler at -1, as the check
  // after the loop shows.
  for (DWORD dwId = 1000; dwId < 1128; ++dwId) vecHandlers.push_back(GetPortHandler(&context, dwId, false));
  EXPECT_EQ(nullptr, GetPortHandler(&context, 1128, true));
  EXPECT_EQ(128u, context.m_dwHandlerCount);
  EXPECT_EQ(-1, context.m_nCurrentHandler);
  for (DWORD dwId = 1000; dwId < 1128; ++dwId) {
    // A call with true finds the existing handler and makes its index current; for example, id
    // 1005 sets m_nCurrentHandler to 5.
    EXPECT_EQ(vecHandlers[dwId - 1000], GetPortHandler(&context, dwId, true));
    EXPECT_EQ(static_cast<SHORT>(dwId - 1000), context.m_nCurrentHandler);
  }
  // After the loop, CURRENT_HANDLER_ID resolves to index 127, the handler last made current.
  EXPECT_EQ(vecHandlers.back(), GetPortHandler(&context, CURRENT_HANDLER_ID, false));
}

TEST(PortHandler, OpenPortStartsWithoutStatusAndWithoutLanguage) {
  // The constructor's 13 is not taken as the handler's id: GetId reads 0xFFFFFFFF until SetId(13)
  // is called.
  TTestHandler<> test(13);
  EXPECT_EQ(838u, test.pHandler->PrinterStatus().cbSize);
  EXPECT_EQ(-6, test.pHandler->PrinterStatus().nStatusCode);
  EXPECT_EQ(0xFFFFFFFFu, test.pHandler->GetId());
  EXPECT_EQ(static_cast<DWORD>(IDLE), test.pHandler->GetState());
  EXPECT_STREQ(L"Label Printer", test.pHandler->GetPrinterName());
  test.pHandler->SetId(13);
  EXPECT_EQ(13u, test.pHandler->GetId());
}

// Only the first three characters are compared, case-sensitively: 'usb001' is OTHER, and 'US' and
// null, too short or absent, are OTHER as well.
TEST(PortHandler, PortTypeFollowsTheFirstThreeCharactersCaseSensitively) {
  struct {
    const wchar_t* pszPort;
    EPortType eType;
  } cases[] = {{L"COM1:", PORT_TYPE_COM}, {L"LPT1:", PORT_TYPE_LPT}, {L"USB001", PORT_TYPE_USB},
               {L"usb001", PORT_TYPE_OTHER}, {L"LAN_10.0.0.1", PORT_TYPE_LAN}, {L"IP_10.0.0.1", PORT_TYPE_IP},
               {L"FILE:", PORT_TYPE_OTHER}, {L"US", PORT_TYPE_OTHER}, {nullptr, PORT_TYPE_OTHER}};
  TTestHandler<> test(0);
  for (const auto& c : cases) {
    EXPECT_EQ(c.eType, GetPortType(c.pszPort)) << (c.pszPort ? c.pszPort : L"null");
    // IsBiDirPort answers 1 for the port types up to and including PORT_TYPE_LAN in enum order, so
    // IP and OTHER ports count as one-way here.
    EXPECT_EQ(c.eType <= PORT_TYPE_LAN ? 1u : 0u, test.pHandler->IsBiDirPort(c.pszPort, 0));
  }
}

// The delete flag with no time-out element behaves as a time-out of zero: the timer expires after
// the first millisecond, not at the start tick.
const wchar_t* const INFO_DELETE_ONLY =
    L"<PrinterData><PI_DeleteFailedJobFromSpooler>1</PI_DeleteFailedJobFromSpooler></PrinterData>";
// The XML declaration and the unknown Other element do not get in the way. A 5-second time-out
// becomes 5000 ms, so it has not expired at exactly 5000 and has expired at 5001.
const wchar_t* const INFO_DELETE_AFTER_5S =
    L"<?xml version=\"1.0\"?><PrinterData><Other>7</Other><PI_FailedJobTimeout>5</PI_FailedJobTimeout>"
    L"<PI_DeleteFailedJobFromSpooler>1</PI_DeleteFailedJobFromSpooler></PrinterData>";

TEST(PortHandler, FailedJobTimerFollowsTheInfoSettings) {
  TTestHandler<> immediate(0);
  immediate.pSystem->SetDriverText(L"Info", INFO_DELETE_ONLY);
  immediate.pHandler->ReadInfoXmlJobSettings(L"Label Printer");
  immediate.pHandler->StartFailedJobTimer(7);
  EXPECT_FALSE(immediate.pHandler->FailedJobTimeoutExpired(7));
  immediate.pSystem->m_dwTick += 1;
  EXPECT_TRUE(immediate.pHandler->FailedJobTimeoutExpired(7));
  // Job id 0 never expires, even with the delete-only setting.
  EXPECT_FALSE(immediate.pHandler->FailedJobTimeoutExpired(0));  // no real job
  // The settings are read from the printer's PrinterDriverData key, named after the printer passed
  // to ReadInfoXmlJobSettings.
  EXPECT_EQ(L"System\\CurrentControlSet\\Control\\Print\\Printers\\Label Printer\\PrinterDriverData",
            immediate.pSystem->m_vecOpenedKeys.at(0));

  TTestHandler<> later(0);
  later.pSystem->SetDriverText(L"Info", INFO_DELETE_AFTER_5S);
  later.pHandler->ReadInfoXmlJobSettings(L"Label Printer");
  later.pHandler->StartFailedJobTimer(7);
  later.pSystem->m_dwTick += 5000;
  EXPECT_FALSE(later.pHandler->FailedJobTimeoutExpired(7));
  // If this second start reset the timer, the check at 5001 ms would still read false.
  later.pHandler->StartFailedJobTimer(7);  // a running timer keeps its start
  later.pSystem->m_dwTick += 1;
  EXPECT_TRUE(later.pHandler->FailedJobTimeoutExpired(7));
  // After a reset the timer no longer counts as running.
  later.pHandler->ResetFailedJobTimer(7);
  EXPECT_FALSE(later.pHandler->IsFailedJobTimerRunning(7));
}

TEST(PortHandler, FailedJobTimerFallsBackToTheDevmodeAndIsOffWithoutSettings) {
  TTestHandler<> fromDevmode(0);
  // With no driver key, the time-out comes from the devmode bytes built here, and the timer
  // expires once 2001 ms have passed.
  fromDevmode.pSystem->m_vecDevmode = CDriverDevmode(200).LayoutA(13, 0, 2, 1).Bytes();
  fromDevmode.pSystem->m_bDriverKeyExists = false;
  fromDevmode.pHandler->ReadInfoXmlJobSettings(L"Label Printer");
  fromDevmode.pHandler->StartFailedJobTimer(7);
  fromDevmode.pSystem->m_dwTick += 2001;
  EXPECT_TRUE(fromDevmode.pHandler->FailedJobTimeoutExpired(7));

  TTestHandler<> none(0);
  // Text that is not XML leaves the timer off: StartFailedJobTimer starts nothing, and 100000 ms
  // later it has neither run nor expired.
  none.pSystem->SetDriverText(L"Info", L"not xml at all");
  none.pHandler->ReadInfoXmlJobSettings(L"Label Printer");
  none.pHandler->StartFailedJobTimer(7);
  none.pSystem->m_dwTick += 100000;
  EXPECT_FALSE(none.pHandler->IsFailedJobTimerRunning(7));
  EXPECT_FALSE(none.pHandler->FailedJobTimeoutExpired(7));
}

}  // namespace
