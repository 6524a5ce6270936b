// The Zebra status machine: which queries a printer is asked for each language and request, how
// the machine learns the printer's reply form, and how a result becomes the status block.

#include "framed/zebra/CZebraCommandSenders.h"

#include "Exception.h"
#include "TPortHandlerClassMachine.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// STX and ETX frame each reply block; CRLF follows the blocks of a host-status reply.
const std::string STX = "\x02", ETX = "\x03", CRLF = "\r\n";

std::string Block(const std::string& strContent) { return STX + strContent + ETX + CRLF; }
std::string Quoted(const std::string& strValue) { return "\"" + strValue + "\""; }
// The exact getvar text the machine writes, including the space before CRLF.
std::string Getvar(const char* pszName) { return std::string("! U1 getvar \"") + pszName + "\" \r\n"; }

// Replies of a printer with paper out.
const std::string HOST_STATUS = Block("030,1,0,1245,002,0,0,0,000,0,0,0") + Block("000,0,0,0,1,2,6,0,00000000,1,000") +
                                Block("1234,0");
// Its ERRORS line has one flag set, and the tests below read it as paper out.
const std::string HQES_STATUS =
    Block("\r\nPRINTER STATUS\r\nERRORS: 1 00000000 00000001\r\nWARNINGS: 0 00000000 00000000\r\n");
// The firmware version is taken from the second comma field, as the first machine test shows.
const std::string HOST_ID = STX + "ZD420-300dpi,V84.20.18Z,12,8176KB" + ETX;
const std::string UNKNOWN = Quoted("?");  // a variable the printer does not have
// A read that fails outright, standing for a query that gets no answer.
const CFakeSystem::TRead NO_REPLY{"", ERROR_GEN_FAILURE};

// The writes the tests expect: the combined query while the reply form is unknown, then ~HS or
// ~HQES alone once a form is learnt. ~HQES alone is written without CRLF.
const std::string HQHS_REQUEST = "~HQES\r\n~HS\r\n", HS_REQUEST = "~HS\r\n", HQES_REQUEST = "~HQES";

// Exposes its machine, and points the machine's label count at the handler's own field so
// LabelsOnPrinter can read it after a poll.
class TZebraTestHandler : public TPortHandlerClassMachine<CZebraMachine> {
public:
  TZebraTestHandler(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
      : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
    m_Machine.m_Data.m_pdwLabelsOnPrinter = &m_dwLabelsOnPrinter;
  }
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  CZebraMachine& Machine() { return m_Machine; }
  DWORD LabelsOnPrinter() const { return m_dwLabelsOnPrinter; }
};

// Poll keeps this behind a unique_ptr: the context points into the object, so it must not move
// once the poll has used it.
struct TPoll {
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  std::string strWritten;
  DWORD dwMilliseconds = 0;
};

// A Zebra printer on a fake port; its machine lives from poll to poll.
struct TZebraPrinter {
  TTestHandler<TZebraTestHandler> test;
  DWORD dwBiDirType;

  // eReplyForm lets a test start from a form already learnt.
  explicit TZebraPrinter(DWORD dwType, DWORD eReplyForm = ZEBRA_REPLY_UNKNOWN) : test(dwType), dwBiDirType(dwType) {
    Machine().m_Data.m_eReplyForm = eReplyForm;
  }
  CZebraMachine& Machine() { return test.pHandler->Machine(); }

  // A full query whose port reads deliver the replies in turn.
  std::unique_ptr<TPoll> Poll(const std::vector<CFakeSystem::TRead>& vecReplies, const wchar_t* pszType = L"",
                              BYTE bQuick = 0) {
    auto pPoll = std::make_unique<TPoll>();
    // assign drops reads left from an earlier poll, and clearing the written text lets each poll
    // be compared on its own.
    test.pSystem->m_dqReads.assign(vecReplies.begin(), vecReplies.end());
    test.pSystem->m_strWritten.clear();
    TStatusRequest request;
    request.m_dwBiDirType = dwBiDirType;
    request.m_strResponseType = pszType;
    request.m_bQuick = bQuick;
    const DWORD dwStart = test.pSystem->m_dwTick;
    test.pHandler->GetStatusFromPrinter(request, pPoll->context, 5);
    pPoll->dwMilliseconds = test.pSystem->m_dwTick - dwStart;
    pPoll->strWritten = test.pSystem->m_strWritten;
    // Leftover replies mean the machine sent fewer queries than the test expected.
    EXPECT_TRUE(test.pSystem->m_dqReads.empty()) << "replies left over";
    return pPoll;
  }
};

// The form is unknown, so the combined query goes out. Its ~HS-form reply sets ZEBRA_REPLY_HS,
// firmware is then asked with ~HI, and the host status gives the label count of 2. The second poll
// asks ~HS alone.
TEST(ZebraMachine, TheCombinedQueryTeachesTheHostStatusForm) {
  TZebraPrinter printer(22);
  auto pFirst = printer.Poll({{HOST_STATUS}, {HOST_ID}}, L"status3");
  EXPECT_EQ(HQHS_REQUEST + "~HI\r\n", pFirst->strWritten);
  EXPECT_EQ(ZEBRA_REPLY_HS, printer.Machine().m_Data.m_eReplyForm);
  EXPECT_EQ(L"V84.20.18Z", pFirst->result.GetValue(FirmwareVersion).m_value.ToString());
  EXPECT_EQ(OPERATION_OFFLINE, pFirst->result.m_eOperationState);
  EXPECT_EQ(2, pFirst->status.anNativeCodes[0]);  // paper out in the ~HS table
  EXPECT_EQ(2, pFirst->status.nStatusCode);
  EXPECT_EQ(2u, printer.test.pHandler->LabelsOnPrinter());

  auto pNext = printer.Poll({{HOST_STATUS}});
  EXPECT_EQ(HS_REQUEST, pNext->strWritten);
}

// An ~HQES-form reply sets ZEBRA_REPLY_HQES, and the full status goes on with the getvar queries.
// "40 INCHES" is stored as 40.
TEST(ZebraMachine, TheCombinedQueryTeachesTheHqesFormAndTheFullStatusAsksSgdFirst) {
  TZebraPrinter printer(46);
  auto pFirst = printer.Poll({{HQES_STATUS}, {Quoted("V84.20.18Z")}, {Quoted("856 INCHES, 2174 CENTIMETERS")},
                              {Quoted("1500")}, {Quoted("12 INCHES")}, {Quoted("40 INCHES")}},
                             L"status3");
  EXPECT_EQ(HQHS_REQUEST + Getvar("appl.name") + Getvar("odometer.total_print_length") +
                Getvar("odometer.total_label_count") + Getvar("odometer.headclean") + Getvar("odometer.headnew"),
            pFirst->strWritten);
  EXPECT_EQ(ZEBRA_REPLY_HQES, printer.Machine().m_Data.m_eReplyForm);
  EXPECT_EQ(L"40", pFirst->result.GetValue(HeadReplaceDistance).m_value.ToString());
  EXPECT_EQ(112, pFirst->status.anNativeCodes[0]);  // paper out in the ~HQES table

  auto pNext = printer.Poll({{HQES_STATUS}});
  EXPECT_EQ(HQES_REQUEST, pNext->strWritten);
}

// A poll with no reply leaves the form unknown, so each later poll sends the combined query again
// and fails the same way.
TEST(ZebraMachine, AFailedCombinedQueryTeachesNothing) {
  TZebraPrinter printer(22);
  for (int i = 0; i < 2; ++i) {
    auto pPoll = printer.Poll({NO_REPLY}, L"status3");
    EXPECT_EQ(HQHS_REQUEST, pPoll->strWritten);
    EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, pPoll->result.m_eOperationState);
    EXPECT_EQ(-1, pPoll->status.nStatusCode);
    EXPECT_EQ(ZEBRA_REPLY_UNKNOWN, printer.Machine().m_Data.m_eReplyForm);
  }
}

// A "?" reply marks a variable the printer lacks. appl.name falls back to ~HI, and
// odometer.total_print_length to ~HQOD, after which the chain goes to ~HQPH and skips the
// label-count and head variables. ~HQOD and ~HQPH are written without CRLF.
TEST(ZebraMachine, TildeQueriesStandInForUnknownVariables) {
  TZebraPrinter printer(22, ZEBRA_REPLY_HQES);
  auto pPoll = printer.Poll({{HQES_STATUS}, {UNKNOWN}, {HOST_ID}, {UNKNOWN},
                             {STX + "TOTAL NONRESETTABLE: 150 cm\r\n" + ETX},
                             {STX + "LAST CLEANED: 3 \"\r\n# DISTANCE\r\n1: 9 \"\r\n" + ETX}},
                            L"status3");
  EXPECT_EQ(HQES_REQUEST + Getvar("appl.name") + "~HI\r\n" + Getvar("odometer.total_print_length") + "~HQOD~HQPH",
            pPoll->strWritten);
  EXPECT_EQ(OPERATION_OFFLINE, pPoll->result.m_eOperationState);
  EXPECT_EQ(L"2", pPoll->result.GetValue(TotalPrintLength).m_value.ToString());
  // The head distance is the 9 after "1:" in the ~HQPH reply.
  EXPECT_EQ(L"9", pPoll->result.GetValue(HeadReplaceDistance).m_value.ToString());
}

// A battery printer on the ~HS form adds ~HB after ~HS, and its reply sets the last level word.
TEST(ZebraMachine, BatteryPrintersDropHbAfterItFailsOnce) {
  TZebraPrinter printer(47, ZEBRA_REPLY_HS);
  auto pFirst = printer.Poll({{HOST_STATUS}, {STX + "12.5,7.5,0" + ETX}});
  EXPECT_EQ(HS_REQUEST + "~HB", pFirst->strWritten);
  EXPECT_EQ(8, pFirst->status.awLevels[PRINTER_STATUS_LEVELS - 1]);

  // The failure ends the poll as a success with what the first query gave.
  auto pFailed = printer.Poll({{HOST_STATUS}, NO_REPLY});
  EXPECT_EQ(HS_REQUEST + "~HB", pFailed->strWritten);
  EXPECT_EQ(OPERATION_OFFLINE, pFailed->result.m_eOperationState);
  EXPECT_EQ(2, pFailed->status.nStatusCode);
  // The flag is cleared on the machine, which outlives the poll, so the next poll stops after ~HS.
  EXPECT_EQ(0, printer.Machine().m_bUseBatteryQueryHB);

  auto pLater = printer.Poll({{HOST_STATUS}});
  EXPECT_EQ(HS_REQUEST, pLater->strWritten);
}

TEST(ZebraMachine, BatteryQueriesOfAFullStatus) {
  // The replies for the ~HQES chain up to the head distance; every poll here starts with them.
  const std::vector<CFakeSystem::TRead> vecHead = {{HQES_STATUS}, {Quoted("V1")}, {Quoted("1 INCHES")},
                                                   {Quoted("2")}, {Quoted("3 INCHES")}, {Quoted("4 INCHES")}};
  const std::string strHead = HQES_REQUEST + Getvar("appl.name") + Getvar("odometer.total_print_length") +
                              Getvar("odometer.total_label_count") + Getvar("odometer.headclean") +
                              Getvar("odometer.headnew");
  const std::string strBattery =
      Getvar("power.percent_full") + Getvar("power.percent_health") + Getvar("power.voltage");
  TZebraPrinter printer(47, ZEBRA_REPLY_HQES);

  // Level and health unknown: the voltage is still asked.
  std::vector<CFakeSystem::TRead> vecReplies = vecHead;
  // Each "?" passes on to the next getvar, and "7.49" sets the level word to 7.
  vecReplies.insert(vecReplies.end(), {{UNKNOWN}, {UNKNOWN}, {Quoted("7.49")}});
  auto pPoll = printer.Poll(vecReplies, L"status3");
  EXPECT_EQ(strHead + strBattery, pPoll->strWritten);
  EXPECT_EQ(7, pPoll->status.awLevels[PRINTER_STATUS_LEVELS - 1]);

  // A voltage the printer does not report falls back to ~HB while that is allowed, else fails.
  vecReplies = vecHead;
  // With the voltage unknown, ~HB is tried as a fallback. Its failure still ends the poll offline
  // with the getvar values kept, "80%" stored as 80, and it clears the ~HB flag for the next poll.
  vecReplies.insert(vecReplies.end(), {{Quoted("80%")}, {Quoted("95")}, {UNKNOWN}, NO_REPLY});
  auto pFallback = printer.Poll(vecReplies, L"status3");
  EXPECT_EQ(strHead + strBattery + "~HB", pFallback->strWritten);
  EXPECT_EQ(OPERATION_OFFLINE, pFallback->result.m_eOperationState);  // paper out, not unreachable
  EXPECT_EQ(L"80", pFallback->result.GetValue(BatteryLevel).m_value.ToString());

  vecReplies = vecHead;
  // The failed ~HB has cleared the flag, so an unknown voltage now has no fallback and the poll
  // fails as not accessible.
  vecReplies.insert(vecReplies.end(), {{Quoted("80%")}, {Quoted("95")}, {UNKNOWN}});
  auto pError = printer.Poll(vecReplies, L"status3");
  EXPECT_EQ(strHead + strBattery, pError->strWritten);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, pError->result.m_eOperationState);
}

// The states a poll visits when every query succeeds.
std::vector<EZPL_CS> SuccessPath(DWORD dwBiDirType, DWORD eReplyForm, const wchar_t* pszType, BYTE bQuick,
                                 BYTE bUseHB = 1) {
  TZebraPrinter printer(dwBiDirType, eReplyForm);
  CZebraMachine& machine = printer.Machine();
  machine.m_bUseBatteryQueryHB = bUseHB;
  TStatusRequest request;
  request.m_dwBiDirType = dwBiDirType;
  request.m_strResponseType = pszType;
  request.m_bQuick = bQuick;
  TPoll poll;
  // Only the chain is read; no replies are queued for this communicator.
  CPortCommunicator communicator(printer.test.pSystem, nullptr, nullptr);
  machine.FillCommandStates(request, poll.context, communicator);
  std::vector<EZPL_CS> vecPath;
  EZPL_CS eState = ZPL_Init;
  while (vecPath.size() < 30) {
    auto entry = std::find_if(machine.m_vecChain.begin(), machine.m_vecChain.end(),
                              [eState](const auto& e) { return e.eFrom == eState; });
    if (entry == machine.m_vecChain.end()) break;
    EXPECT_EQ(SENDER_DONE, entry->vecNext.at(0).first);
    eState = entry->vecNext.at(0).second;
    vecPath.push_back(eState);
    // A path of just ZPL_Init means Init leads back to itself, so the printer is asked nothing.
    if (eState == ZPL_Exit || eState == ZPL_Init) break;
  }
  return vecPath;
}

// Some types always ask ~HS. Others send the combined query while the form is unknown and ~HQ once
// ~HQES is learnt. Head getvars follow only for the exact type "status3" without the quick flag
// and not on the ~HS form; "status33" does not count. Cartridge or battery queries are added by
// type.
TEST(ZebraMachine, ChainsByLanguageAndRequest) {
  using P = std::vector<EZPL_CS>;
  const P HEAD = {ZPL_FirmwareSGD, ZPL_TotalPrintLengthSGD, ZPL_TotalPrintCountSGD, ZPL_HeadCleanSGD, ZPL_HeadNewSGD};
  const auto Full = [&](EZPL_CS eFirst, P vecTail) {
    P vecPath = {eFirst};
    vecPath.insert(vecPath.end(), HEAD.begin(), HEAD.end());
    vecPath.insert(vecPath.end(), vecTail.begin(), vecTail.end());
    vecPath.push_back(ZPL_Exit);
    return vecPath;
  };
  const P BATTERY = {ZPL_BatteryLevelSGD, ZPL_BatteryHealthSGD, ZPL_BatteryVoltageSGD};
  const P CARTRIDGE = {ZPL_CartridgePartNumberSGD, ZPL_CartridgeSerialSGD, ZPL_CartridgeTotalCountSGD,
                       ZPL_CartridgeRemainingSGD};
  const struct {
    DWORD dwBiDirType, eReplyForm;
    const wchar_t* pszType;
    BYTE bQuick;
    P vecPath;
  } cases[] = {
      {13, ZEBRA_REPLY_HQES, L"status3", 0, {ZPL_StatusHS, ZPL_FirmwareHI, ZPL_Exit}},
      {48, ZEBRA_REPLY_UNKNOWN, L"status3", 0, {ZPL_StatusHS, ZPL_FirmwareHI, ZPL_Exit}},
      {48, ZEBRA_REPLY_UNKNOWN, L"status3", 1, {ZPL_StatusHS, ZPL_Exit}},
      {13, ZEBRA_REPLY_UNKNOWN, L"", 1, {ZPL_StatusHS, ZPL_Exit}},
      {22, ZEBRA_REPLY_UNKNOWN, L"status33", 0, {ZPL_StatusHQHS, ZPL_Exit}},
      {22, ZEBRA_REPLY_UNKNOWN, L"status3", 1, {ZPL_StatusHQHS, ZPL_Exit}},
      {22, ZEBRA_REPLY_UNKNOWN, L"status3", 0, Full(ZPL_StatusHQHS, {})},
      {46, ZEBRA_REPLY_HQES, L"status3", 0, Full(ZPL_StatusHQ, {})},
      {46, ZEBRA_REPLY_HS, L"status3", 0, {ZPL_StatusHS, ZPL_FirmwareHI, ZPL_Exit}},
      {78, ZEBRA_REPLY_HQES, L"status3", 0, Full(ZPL_StatusHQ, CARTRIDGE)},
      {78, ZEBRA_REPLY_HQES, L"", 0, {ZPL_StatusHQ, ZPL_Exit}},
      {47, ZEBRA_REPLY_UNKNOWN, L"status3", 0, Full(ZPL_StatusHQHS, BATTERY)},
      {47, ZEBRA_REPLY_HS, L"", 1, {ZPL_StatusHS, ZPL_BatteryVoltHB, ZPL_Exit}},
      {47, ZEBRA_REPLY_HQES, L"status3", 1, {ZPL_StatusHQ, ZPL_Exit}},
      {15, ZEBRA_REPLY_UNKNOWN, L"status3", 0, {ZPL_Init}},
      {25, ZEBRA_REPLY_HS, L"", 0, {ZPL_Init}},
      {99, ZEBRA_REPLY_HS, L"", 0, {ZPL_Init}},
  };
  for (const auto& c : cases) {
    const std::wstring strType = c.pszType;
    EXPECT_EQ(c.vecPath, SuccessPath(c.dwBiDirType, c.eReplyForm, c.pszType, c.bQuick))
        << c.dwBiDirType << " form " << c.eReplyForm << " quick " << int(c.bQuick) << " " << strType.size();
  }
  // With m_bUseBatteryQueryHB cleared, the battery printer's ~HS chain ends without ~HB.
  EXPECT_EQ((P{ZPL_StatusHS, ZPL_Exit}), SuccessPath(47, ZEBRA_REPLY_HS, L"", 0, 0));
}

// Every entry's second transition is the SENDER_FAILED one. A failed getvar falls back to a tilde
// query or to the next getvar, while a failed tilde or status query goes to ZPL_Error. The size
// check rules out entries besides these fourteen.
TEST(ZebraMachine, FallbacksOfTheBatteryPrintersFullChain) {
  TZebraPrinter printer(47, ZEBRA_REPLY_HQES);
  TStatusRequest request;
  request.m_dwBiDirType = 47;
  request.m_strResponseType = L"status3";
  TPoll poll;
  CPortCommunicator communicator(printer.test.pSystem, nullptr, nullptr);
  printer.Machine().FillCommandStates(request, poll.context, communicator);
  std::map<EZPL_CS, EZPL_CS> mapOnFailure;
  for (const auto& entry : printer.Machine().m_vecChain) {
    ASSERT_EQ(SENDER_FAILED, entry.vecNext.at(1).first);
    mapOnFailure.emplace(entry.eFrom, entry.vecNext.at(1).second);
  }
  const std::map<EZPL_CS, EZPL_CS> mapExpected = {
      {ZPL_Init, ZPL_Error},
      {ZPL_StatusHQ, ZPL_Error},
      {ZPL_FirmwareSGD, ZPL_FirmwareHI},
      {ZPL_FirmwareHI, ZPL_Error},
      {ZPL_TotalPrintLengthSGD, ZPL_TotalPrintLengthHQOD},
      {ZPL_TotalPrintCountSGD, ZPL_HeadNewHQPH},
      {ZPL_TotalPrintLengthHQOD, ZPL_Error},
      {ZPL_HeadCleanSGD, ZPL_HeadNewHQPH},
      {ZPL_HeadNewSGD, ZPL_HeadNewHQPH},
      {ZPL_HeadNewHQPH, ZPL_Error},
      {ZPL_BatteryLevelSGD, ZPL_BatteryHealthSGD},
      {ZPL_BatteryHealthSGD, ZPL_BatteryVoltageSGD},
      {ZPL_BatteryVoltageSGD, ZPL_BatteryVoltHB},
      {ZPL_BatteryVoltHB, ZPL_Error},
  };
  EXPECT_EQ(mapExpected, mapOnFailure);
  EXPECT_EQ(mapExpected.size(), printer.Machine().m_vecChain.size());
}

TEST(ZebraMachine, EplAndCpclPrintersAreNotAsked) {
  // Types 15 and 25 get no query: nothing is written, and the poll ends within a second of fake
  // time.
  for (DWORD dwType : {15, 25}) {
    TZebraPrinter printer(dwType);
    for (const wchar_t* pszType : {L"", L"status3"}) {
      auto pPoll = printer.Poll({}, pszType);
      EXPECT_EQ("", pPoll->strWritten) << dwType;
      EXPECT_LT(pPoll->dwMilliseconds, 1000u) << dwType;
    }
  }
}

// ConvertResult on a result the test fills.
struct TConverted : TPoll {
  // Runs ConvertResult alone on a fresh machine with the given form. The statuses are added with
  // one type and the operation state is preset; Codes reads the block back.
  TConverted(DWORD dwBiDirType, DWORD eReplyForm, std::vector<EStatusID> vecIds,
             EStatusType eType = STATUS_TYPE_ERROR, EOperationState eState = OPERATION_UNKNOWN, BYTE bQuick = 0) {
    CZebraMachine machine;
    machine.m_Data.m_eReplyForm = eReplyForm;
    TStatusRequest request;
    request.m_dwBiDirType = dwBiDirType;
    request.m_bQuick = bQuick;
    result.m_eOperationState = eState;
    for (EStatusID eID : vecIds) result.AddStatusCodeWithType(eID, eType);
    machine.ConvertResult(request, context, ZPL_Exit);
  }
  std::vector<SHORT> Codes() const {
    return {status.anNativeCodes, status.anNativeCodes + PRINTER_STATUS_NATIVE_CODES};
  }
};

TEST(ZebraMachine, NativeCodes) {
  using C = std::vector<SHORT>;
  const auto Padded = [](C vecCodes) {
    vecCodes.resize(PRINTER_STATUS_NATIVE_CODES);
    return vecCodes;
  };
  // The warnings table is looked at before the errors table; ids in neither take no slot.
  EXPECT_EQ(Padded({4301, 112, 4108}),
            TConverted(22, ZEBRA_REPLY_HQES, {PaperLow, NotAccessible, PaperOut, Paused}).Codes());
  // On the ~HS form PaperOut and PaperLow have codes and Paused has none. With the form still
  // unknown, no table is used and every slot stays 0.
  EXPECT_EQ(Padded({2, 1}), TConverted(22, ZEBRA_REPLY_HS, {PaperOut, PaperLow, Paused}).Codes());
  EXPECT_EQ(Padded({}), TConverted(22, ZEBRA_REPLY_UNKNOWN, {PaperOut}).Codes());
  // A printer not reached keeps the first code for the engine's -1.
  EXPECT_EQ(Padded({0, 112}),
            TConverted(22, ZEBRA_REPLY_HQES, {PaperOut}, STATUS_TYPE_ERROR, OPERATION_NOT_ACCESSIBLE).Codes());

  // Every row of both ~HQES tables matches: only the first twelve codes are kept.
  std::vector<EStatusID> vecAll;
  for (const TZebraStatusRow& row : g_aZebraHqesWarnings) vecAll.push_back(row.eID);
  for (const TZebraStatusRow& row : g_aZebraHqesErrors) vecAll.push_back(row.eID);
  // All rows of both tables together exceed the slots. The block keeps the first twelve codes in
  // order, the status code repeats the first, and the level words stay 0.
  TConverted all(22, ZEBRA_REPLY_HQES, vecAll);
  EXPECT_EQ((C{4301, 303, 304, 305, 4302, 4303, 4304, 4305, 4306, 4307, 4308, 4309}), all.Codes());
  EXPECT_EQ(4301, all.status.nStatusCode);
  EXPECT_EQ(0, all.status.awLevels[0]);
}

// With no statuses the state becomes online, or printing when quick, and an info status still
// gives online over a preset offline. Error types give offline, a stopped warning gives paused,
// and a preset not accessible is kept.
TEST(ZebraMachine, OperationState) {
  const struct {
    std::vector<EStatusID> vecIds;
    EStatusType eType;
    EOperationState eBefore;
    BYTE bQuick;
    EOperationState eAfter;
  } cases[] = {
      {{}, STATUS_TYPE_INFO, OPERATION_UNKNOWN, 0, OPERATION_ONLINE},
      {{}, STATUS_TYPE_INFO, OPERATION_UNKNOWN, 1, OPERATION_PRINTING},
      {{LabelWaiting}, STATUS_TYPE_INFO, OPERATION_OFFLINE, 0, OPERATION_ONLINE},
      {{PaperOut}, STATUS_TYPE_ERROR_FATAL, OPERATION_UNKNOWN, 1, OPERATION_OFFLINE},
      {{Paused, PaperOut}, STATUS_TYPE_ERROR, OPERATION_UNKNOWN, 0, OPERATION_OFFLINE},
      {{Paused}, STATUS_TYPE_WARNING_STOPPED, OPERATION_UNKNOWN, 1, OPERATION_PAUSED},
      {{PaperOut}, STATUS_TYPE_ERROR, OPERATION_NOT_ACCESSIBLE, 0, OPERATION_NOT_ACCESSIBLE},
  };
  for (const auto& c : cases) {
    TConverted converted(22, ZEBRA_REPLY_HS, c.vecIds, c.eType, c.eBefore, c.bQuick);
    EXPECT_EQ(c.eAfter, converted.result.m_eOperationState) << c.vecIds.size() << " " << int(c.bQuick);
  }
}

TEST(ZebraMachine, BatteryVoltageLevel) {
  // The voltage is rounded to whole volts, halves away from zero, and stored as a WORD. So 7.5
  // gives 8, 7.49 gives 7, -2.5 gives -3 (read as 0xFFFD), and 65536 wraps to 0.
  for (auto [dVolts, wLevel] : {std::pair{7.5, WORD(8)}, {7.49, WORD(7)}, {-2.5, WORD(0xFFFD)}, {65536.0, WORD(0)}}) {
    TConverted converted(47, ZEBRA_REPLY_HS, {});
    converted.result.AddValue(BatteryVoltage, TParameterValue(dVolts, UNIT_VOLTS));
    CZebraMachine machine;
    TStatusRequest request;
    request.m_dwBiDirType = 47;
    // A second machine converts the same result again after the voltage is added; the conversion
    // in the constructor saw none.
    machine.ConvertResult(request, converted.context, ZPL_Exit);
    EXPECT_EQ(wLevel, converted.status.awLevels[PRINTER_STATUS_LEVELS - 1]) << dVolts;
  }
  // Without a voltage, the last level word stays 0.
  TConverted none(47, ZEBRA_REPLY_HS, {});
  EXPECT_EQ(0, none.status.awLevels[PRINTER_STATUS_LEVELS - 1]);
}

// EZPL_CSToText gives the state name without its ZPL_ prefix. States with no sender throw a
// CException whose function is CreateStateClassFromEnum, and a value outside the enum is named
// "Unknown: 21".
TEST(ZebraMachine, StatesWithoutASender) {
  EXPECT_EQ("CartridgeRemainingSGD", EZPL_CSToText(ZPL_CartridgeRemainingSGD));
  CZebraMachine machine;
  for (auto [eState, pszText] : {std::pair{ZPL_Error, "Unknown command: Error"},
                                 {ZPL_Exit, "Unknown command: Exit"},
                                 {static_cast<EZPL_CS>(21), "Unknown command: Unknown: 21"}}) {
    try {
      // The unique_ptr frees a sender if one is returned before ADD_FAILURE records it.
      std::unique_ptr<CZebraMachine::TSender> pSender(machine.CreateStateClassFromEnum(eState));
      ADD_FAILURE() << pszText;
    } catch (const CException& e) {
      EXPECT_STREQ(pszText, e.GetMessage());
      EXPECT_STREQ("CZebraMachine::CreateStateClassFromEnum", e.GetFunction());
    }
  }
}

}  // namespace
