// The Epson family at unit level: the reply framer, the decoding of every reply, the chains a
// request walks and the status block it leaves, and the handler's port and job-stream rules.

#include "framed/epson/CEpsonCommandSenders.h"
#include "framed/epson/CEpsonPortReader.h"
#include "framed/epson/TEpsonPrinterHandlerClass.h"
#include "framed/epson/TParseHandlerEpson.h"

#include "ConsumableParameters.h"
#include "Exception.h"
#include "StatusTexts.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Replies are framed between STX and ETX, and the expiry reply ends each of its lines with CRLF,
// so every reply the tests script is built from these three pieces.
const std::string STX = "\x02", ETX = "\x03", CRLF = "\r\n";
// A read that delivers no bytes and fails with ERROR_GEN_FAILURE; the tests put it where a printer
// stops answering or where one query's reply is missing.
const CFakeSystem::TRead NO_REPLY{"", ERROR_GEN_FAILURE};

std::string Frame(const std::string& strText) { return STX + strText + ETX; }
// A status reply: the query behind "^S(" and the value behind a comma.
std::string Status(const std::string& strQuery, const std::string& strValue) {
  // For example, Status("SEA,E", "NE") gives STX "^S(SEA,E,NE" ETX, a 13-byte frame.
  return Frame("^S(" + strQuery + "," + strValue);
}

// The entries of a result as "Id(text,code);".
std::wstring Entries(const TStatusResult& result) {
  // An empty result gives an empty string, so L"" in a table means that no entry was added.
  std::wstring strEntries;
  // Each entry comes out as its id's name, then its hardware text and native code in brackets,
  // e.g. "OutOfInk(IE,5);".
  for (const TStatusEntry& entry : result.m_vecStatus)
    strEntries += std::wstring(EStatusIDToString(entry.m_eID)) + L"(" + entry.m_strHardwareDescription + L"," +
                  std::to_wstring(static_cast<int>(entry.m_nNativeCode)) + L");";
  return strEntries;
}

// The consumable parameters of a result as "Consumable.Parameter=value;".
std::wstring Consumables(const TStatusResult& result) {
  // An empty string means that no consumable parameter was added.
  std::wstring strParameters;
  for (const TConsumableParameter& parameter : result.m_vecConsumableParameters)
    strParameters += std::wstring(EConsumableIDToString(parameter.m_eConsumable)) + L"." +
                     EParameterIDToString(parameter.m_eParameter) + L"=" + parameter.m_value.ToString() + L";";
  return strParameters;
}

// Zero marks an unused slot of the block, so the vector holds only the codes that were filled, in
// block order; -1 is kept, since it is not zero.
std::vector<SHORT> Codes(const TPrinterStatus& status) {
  std::vector<SHORT> vecCodes;
  for (SHORT nCode : status.anNativeCodes)
    if (nCode != 0) vecCodes.push_back(nCode);
  return vecCodes;
}

// A status request and the records its answer goes into.
struct TStatusCall {
  // The request fields are set by the constructor; a status request with bQuick 1 walks the quick
  // chain and L"status3" asks for the full report.
  TStatusRequest request;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  // The context holds the addresses of this object's own members, so a copy of a TStatusCall would
  // still write into the original; the tests only use each call in place.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};

  TStatusCall(DWORD dwBiDirType, const wchar_t* pszType, BYTE bQuick) {
    request.m_dwBiDirType = dwBiDirType;
    request.m_strResponseType = pszType;
    request.m_bQuick = bQuick;
  }
};

// One reply through one sender.
template <class TSender>
DWORD Parse(const std::string& strReply, TStatusResult& result) {
  // The context is pointed at the caller's result, so several parses in a row add into one
  // TStatusResult, as the counters test does.
  TStatusCall call(BIDIR_TYPE_EPSON, L"", 0);
  call.context.m_pResult = &result;
  TEpsonStatusResult data;
  // Each parse gets a fresh TEpsonStatusResult, so no data from an earlier reply reaches this one;
  // the return is SENDER_DONE or SENDER_FAILED.
  return TSender().ParseResponse(strReply, call.context, data);
}

// A full query on a fake port whose reads deliver the replies in turn.
struct TEpsonQuery : TStatusCall {
  TTestHandler<TEpsonPrinterHandlerClass> test;

  TEpsonQuery(DWORD dwBiDirType, const std::vector<CFakeSystem::TRead>& vecReplies, const wchar_t* pszType = L"",
              BYTE bQuick = 0)
      : TStatusCall(dwBiDirType, pszType, bQuick), test(dwBiDirType) {
    // Each port read takes the next queued reply in turn, so the replies must be listed in the
    // order that the chain sends its queries.
    test.pSystem->m_dqReads.assign(vecReplies.begin(), vecReplies.end());
    // The whole chain runs inside the constructor, so the test body only reads the written queries
    // and the records that were filled.
    test.pHandler->GetStatusFromPrinter(request, context, 5);
    // A chain that stops early leaves replies queued and fails here, which catches a chain that
    // asks fewer queries than the test scripted.
    EXPECT_TRUE(test.pSystem->m_dqReads.empty()) << "replies left over";
  }
  // Every query the handler wrote, joined without separators, e.g. "~H(SEA,E~H(SPA,O" for a quick
  // request.
  const std::string& Written() const { return test.pSystem->m_strWritten; }
};

// The replies of an idle printer, query by query.
const std::string SEA_NONE = Status("SEA,E", "NE"), SMA_WAITING = Status("SMA,S", "WT"),
                  SPA_NONE = Status("SPA,O", "NW"), SPB_FREE = Status("SPB,F", "F");
// The IQ line gives hex levels for black, cyan, magenta and yellow (0x50=80, 0x3C=60, 0x28=40,
// 0x64=100). Only black and cyan get an expiry date from the PY and PM lines; magenta has a zero
// in its first field and yellow has one in its second.
const std::string ZIC_REPLY = Frame("IQ,50,3C,28,64" + CRLF + "PY,16,15,00,16" + CRLF + "PM,03,0C,01,00" + CRLF);
// The semaphores of an idle printer: magenta RR and yellow NA give the codes 10018 and 10026 that
// several tests expect, and the box semaphore RL gives level 40.
const std::string QIQ_REPLY = Frame("IQ,RH,RM,RR,NA"), QMN_REPLY = Frame("MN,RL"), QWN_NONE = Frame("WN,");

// The queries of every request but a quick one, and what follows them.
const std::string FIRST_QUERIES = "~H(SEA,E~H(SMA,S~H(SPA,O~H(SPB,F";
// A plain request reads the four states, then the ink semaphores, the box semaphore and the
// warnings, and no levels.
const std::string PLAIN_QUERIES = FIRST_QUERIES + "~H(QIQ~H(QMN~H(QWN";
// After the levels query, a status3 request reads the semaphores, the box level, the box
// semaphore, both counters, the firmware and the warnings; TM printers stop there.
const std::string STATUS3_TAIL = "~H(QIQ~H(Z MN~H(QMN~H(SCN,L~H(SCN,C~H(IMF,V~H(QWN";

TEST(EpsonReader, TakesTheLastFrameThatCarriesTheExpectedHeader) {
  const struct {
    const char* pszName;
    std::string strData;
    int nKind;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"a reply between noise", "x" + SEA_NONE + "y", EPSON_StatusError, true, SEA_NONE},
      {"a stale reply of another kind in front", SMA_WAITING + SEA_NONE, EPSON_StatusError, true, SEA_NONE},
      {"the wanted reply in front of another", QIQ_REPLY + SEA_NONE, EPSON_StatusColorSemaphoreInk_QIQ, true,
       QIQ_REPLY},
      {"the expiry query answers with its ink list", ZIC_REPLY, EPSON_CartridgeInkLevelExpiryKCMY_IC, true, ZIC_REPLY},
      {"a frame without its ETX yet", STX + "^S(SEA,E,NE", EPSON_StatusError, false, ""},
      {"a reply of the wrong kind only", SMA_WAITING, EPSON_StatusError, false, ""},
      {"an ETX at the very start", ETX + "^S(SEA,E,NE", EPSON_StatusError, false, ""},
      {"an ETX without STX", "^S(SEA,E,NE" + ETX, EPSON_StatusError, false, ""},
      {"any frame for a kind without header", "ab" + Frame("?"), EPSON_Init, true, Frame("?")},
      {"any frame for a kind out of range", Frame("?"), 99, true, Frame("?")},
  };
  // Each case uses a new reader, so no frame bounds carry over from the case before it.
  for (const auto& c : cases) {
    // The reader is built with null pointers; only its frame check is called here.
    CEpsonPortReader reader(nullptr, nullptr, nullptr);
    // The kind is the chain state whose header is wanted; a state without a header, and one out of
    // range such as 99, accept any complete frame.
    const bool bComplete = reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                      static_cast<int>(c.strData.size()), c.nKind);
    EXPECT_EQ(c.bComplete, bComplete) << c.pszName;
    // A found frame is expected where it last occurs in the data: for "x" + SEA_NONE + "y" that is
    // start 1 and end 14. When no frame completes, the bounds cover the whole buffer, from 0 to
    // its size.
    const size_t nStart = bComplete ? c.strData.rfind(c.strFrame) : 0;
    const size_t nEnd = bComplete ? nStart + c.strFrame.size() : c.strData.size();
    EXPECT_EQ(static_cast<int>(nStart), reader.m_nFrameStart) << c.pszName;
    EXPECT_EQ(static_cast<int>(nEnd), reader.m_nFrameEnd) << c.pszName;
  }
}

TEST(EpsonReplies, CodeRepliesAddTheirRowWithTheCodeAsText) {
  using TParser = DWORD (*)(const std::string&, TStatusResult&);
  const struct {
    const char* pszName;
    TParser pfnParse;
    std::string strReply;
    DWORD dwResult;
    std::wstring strEntries;
  } cases[] = {
      {"no error", Parse<CEpsonCommandSenderStatusError>, SEA_NONE, SENDER_DONE, L""},
      {"out of ink", Parse<CEpsonCommandSenderStatusError>, Status("SEA,E", "IE"), SENDER_DONE, L"OutOfInk(IE,5);"},
      {"a cover code", Parse<CEpsonCommandSenderStatusError>, Status("SEA,E", "CF"), SENDER_DONE, L"CoverOpen(CF,18);"},
      {"an unknown code", Parse<CEpsonCommandSenderStatusError>, Status("SEA,E", "ZZ"), SENDER_DONE, L""},
      {"too short", Parse<CEpsonCommandSenderStatusError>, Frame("^S(SEA,IE"), SENDER_FAILED, L""},
      {"no comma", Parse<CEpsonCommandSenderStatusError>, Frame("^S(SEA.E.IE"), SENDER_DONE, L""},
      {"no ETX", Parse<CEpsonCommandSenderStatusError>, STX + "^S(SEA,E,IE", SENDER_DONE, L""},
      {"feed cleaning", Parse<CEpsonCommandSenderOperationMode>, Status("SMA,S", "FC"), SENDER_DONE, L""},
      {"paused", Parse<CEpsonCommandSenderOperationMode>, Status("SMA,S", "PS"), SENDER_DONE, L"Paused(PS,1006);"},
      {"buffer free", Parse<CEpsonCommandSenderBufferFullHSPB_F>, SPB_FREE, SENDER_DONE, L""},
      {"buffer full", Parse<CEpsonCommandSenderBufferFullHSPB_F>, Status("SPB,F", "T"), SENDER_DONE,
       L"MemoryFull(T,12004);"},
      {"panel quiet", Parse<CEpsonCommandSenderPanelOperation>, SPA_NONE, SENDER_DONE, L""},
      {"panel not connected", Parse<CEpsonCommandSenderPanelOperation>, Status("SPA,O", "NC"), SENDER_DONE,
       L"EPSON_PANEL_NC(NC,13002);"},
  };
  // A fresh result for each row, so an entry left by one reply cannot show up in the next row's
  // text.
  for (const auto& c : cases) {
    TStatusResult result;
    // A quiet or unknown code still succeeds but adds no row; only a reply with no room for the
    // value field, like "too short", fails.
    EXPECT_EQ(c.dwResult, c.pfnParse(c.strReply, result)) << c.pszName;
    EXPECT_EQ(c.strEntries, Entries(result)) << c.pszName;
  }
}

TEST(EpsonReplies, CountersAndFirmwareAreDeviceParameters) {
  TStatusResult result;
  // The count is read past the leading space and sign and stops at the text after it, so " +18240
  // labels" gives 18240.
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderTotalPrintCount>(Status("SCN,L", " +18240 labels"), result));
  // The length arrives in centimetres and is cut to whole metres: 91299 / 100 gives 912, not 913.
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderTotalPrintLength>(Status("SCN,C", "91299"), result));
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderFirmware>(Status("IMF,V", "V1.10\xE9"), result));
  EXPECT_EQ(L"18240", result.GetValue(TotalPrintCount).m_value.ToString());
  EXPECT_EQ(UNIT_NONE, result.GetValue(TotalPrintCount).m_value.m_eUnit);
  EXPECT_EQ(L"912", result.GetValue(TotalPrintLength).m_value.ToString());  // centimetres to whole metres
  EXPECT_EQ(UNIT_M, result.GetValue(TotalPrintLength).m_value.m_eUnit);
  EXPECT_EQ(std::wstring(L"V1.10") + wchar_t(0xFFE9), result.GetValue(FirmwareVersion).m_value.ToString());

  // A number the printer does not write is 0; a reply without a value field fails.
  TStatusResult other;
  // A value with no digits reads as 0 and still succeeds.
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderTotalPrintCount>(Status("SCN,L", "none"), other));
  EXPECT_EQ(L"0", other.GetValue(TotalPrintCount).m_value.ToString());
  // Without a comma there is no value field, so both failing parses add nothing; only the count of
  // "none" reached this result.
  EXPECT_EQ(SENDER_FAILED, Parse<CEpsonCommandSenderTotalPrintLength>(Frame("^S(SCN C 1234"), other));
  EXPECT_EQ(SENDER_FAILED, Parse<CEpsonCommandSenderFirmware>(Frame("^S(IMF,V"), other));
  EXPECT_EQ(1u, other.m_vecDeviceParameters.size());
}

// A failed list may still keep the levels it read: a reply with no expiry lines has already added
// all four levels before it fails.
TEST(EpsonReplies, InkListsGiveLevelsExpiryDatesAndIds) {
  const struct {
    const char* pszName;
    DWORD (*pfnParse)(const std::string&, TStatusResult&);
    std::string strReply;
    DWORD dwResult;
    std::wstring strConsumables;
  } cases[] = {
      {"levels", Parse<CEpsonCommandSenderInkLevelKCMY_IQ>, Frame("IQ,50,3C,28,64"), SENDER_DONE,
       L"BlackInk.Level=80;CyanInk.Level=60;MagentaInk.Level=40;YellowInk.Level=100;"},
      {"three levels only", Parse<CEpsonCommandSenderInkLevelKCMY_IQ>, Frame("IQ,50,3C,28"), SENDER_FAILED, L""},
      {"levels and expiry", Parse<CEpsonCommandSenderInkLevelExpiryKCMY_IC>, ZIC_REPLY, SENDER_DONE,
       L"BlackInk.Level=80;CyanInk.Level=60;MagentaInk.Level=40;YellowInk.Level=100;BlackInk.ExpiryDate=2025-3-1;"
       L"CyanInk.ExpiryDate=2024-12-1;"},
      {"levels without expiry lines", Parse<CEpsonCommandSenderInkLevelExpiryKCMY_IC>,
       Frame("IQ,50,3C,28,64" + CRLF), SENDER_FAILED,
       L"BlackInk.Level=80;CyanInk.Level=60;MagentaInk.Level=40;YellowInk.Level=100;"},
      {"a short field reads what it has", Parse<CEpsonCommandSenderInkLevelKCMY_IQ>, Frame("IQ,5,,28,64"),
       SENDER_DONE, L"BlackInk.Level=5;CyanInk.Level=0;MagentaInk.Level=40;YellowInk.Level=100;"},
      {"ids", Parse<CEpsonCommandSenderCartridgeIdHZIA>, Frame("IA,K240312,C240311,M240309,Y240403"), SENDER_DONE,
       L"BlackInk.Id=K240312;CyanInk.Id=C240311;MagentaInk.Id=M240309;YellowInk.Id=Y240403;"},
      {"no id list", Parse<CEpsonCommandSenderCartridgeIdHZIA>, Frame("IQ,K240312,C240311,M24,Y24"), SENDER_FAILED,
       L""},
      {"box level", Parse<CEpsonCommandSenderCleaningCartridgeLevel>, Frame("MN,5a"), SENDER_DONE,
       L"CleaningCartridge.Level=90;"},
      {"box level empty", Parse<CEpsonCommandSenderCleaningCartridgeLevel>, "ab" + Frame("MN,"), SENDER_DONE,
       L"CleaningCartridge.Level=0;"},
      {"box level not a number", Parse<CEpsonCommandSenderCleaningCartridgeLevel>, Frame("MN,5G"), SENDER_DONE, L""},
      {"box reply too short", Parse<CEpsonCommandSenderCleaningCartridgeLevel>, Frame("MN,"), SENDER_FAILED, L""},
      {"no box list", Parse<CEpsonCommandSenderCleaningCartridgeLevel>, Frame("IQ,50,3C"), SENDER_DONE, L""},
  };
  // Each row checks the parse's return code and the consumable text it left.
  for (const auto& c : cases) {
    TStatusResult result;
    EXPECT_EQ(c.dwResult, c.pfnParse(c.strReply, result)) << c.pszName;
    EXPECT_EQ(c.strConsumables, Consumables(result)) << c.pszName;
  }
}

// A level that is already known is kept: black stays at 25 although its semaphore RH would give
// 100, and only the colours with no level take the coarse one.
TEST(EpsonReplies, SemaphoresReportTheirStatusAndOnlyACoarseLevel) {
  TStatusResult result;
  result.AddConsumableValue(BlackInk, Level, TParameterValue(int64_t{25}, UNIT_PERCENT));
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderColorSemaphoreInk_QIQ>(QIQ_REPLY, result));
  // The native code of a semaphore depends on the colour: RR gives 10018 on magenta here, but
  // 10004 on black in the short list below.
  EXPECT_EQ(L"InkLow(RR,10018);NoInkCartridge(NA,10026);", Entries(result));
  EXPECT_EQ(L"BlackInk.Level=25;CyanInk.Level=60;MagentaInk.Level=0;YellowInk.Level=0;", Consumables(result));

  // A short list reports the colours it has and fails.
  TStatusResult shortList;
  // A list of three colours adds what it has (RR 0, RN 15, RL 40) and then fails, because the
  // fourth colour is missing.
  EXPECT_EQ(SENDER_FAILED, Parse<CEpsonCommandSenderColorSemaphoreInk_QIQ>(Frame("IQ,RR,RN,RL"), shortList));
  EXPECT_EQ(L"InkLow(RR,10004);", Entries(shortList));
  EXPECT_EQ(L"BlackInk.Level=0;CyanInk.Level=15;MagentaInk.Level=40;", Consumables(shortList));

  TStatusResult box;
  // The box semaphore RR adds the replace-box entry and a box level of 0.
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderColorSemaphoreCleaning_QMN>(Frame("MN,RR"), box));
  EXPECT_EQ(L"ReplaceMaintenanceBox(RR,10032);", Entries(box));
  EXPECT_EQ(L"CleaningCartridge.Level=0;", Consumables(box));
  TStatusResult unknown;
  // An unknown semaphore and a reply too short to hold one both succeed and add nothing.
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderColorSemaphoreCleaning_QMN>(Frame("MN,XY"), unknown));
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderColorSemaphoreCleaning_QMN>(Frame("M"), unknown));
  EXPECT_TRUE(unknown.m_vecStatus.empty() && unknown.m_vecConsumableParameters.empty());

  // Only an exact two-letter uppercase code from the table has a level; anything else, case
  // included, gives -1.
  for (auto [pszSemaphore, nLevel] : {std::pair{"RH", 100}, {"RM", 60}, {"RL", 40}, {"RN", 15}, {"RR", 0}, {"NA", 0},
                                      {"R", -1}, {"RHX", -1}, {"rh", -1}})
    EXPECT_EQ(nLevel, CEpsonCommandSenderCommon::GetSemaphoreLevel(pszSemaphore)) << pszSemaphore;
}

TEST(EpsonReplies, WarningsAreTakenHoweverManyThereAre) {
  TStatusResult result;
  // Every listed warning is read, duplicates included; an unknown one such as XYZ adds no row.
  EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderStatusWarning>(Frame("WN,IC1,XYZ,IC1,WNC"), result));
  EXPECT_EQ(L"InkLow(IC1,11000);InkLow(IC1,11000);EPSON_WARNING_WNC(WNC,11008);", Entries(result));
  // An empty list, a list with no comma and an unframed reply all succeed and add nothing.
  for (const std::string& strReply : {QWN_NONE, Frame("WN"), std::string("WN,IC1")}) {
    TStatusResult none;
    EXPECT_EQ(SENDER_DONE, Parse<CEpsonCommandSenderStatusWarning>(strReply, none));
    EXPECT_TRUE(none.m_vecStatus.empty());
  }
}

TEST(EpsonMachine, AQuickRequestAsksErrorAndPanelOnly) {
  // A quick request sends only the error and panel queries; the error code SN gives native code 7,
  // which also becomes the status code.
  TEpsonQuery query(32, {{Status("SEA,E", "SN")}, {SPA_NONE}}, L"status3", 1);
  EXPECT_EQ("~H(SEA,E~H(SPA,O", query.Written());
  // The quick request leaves the operation state at printing.
  EXPECT_EQ(OPERATION_PRINTING, query.result.m_eOperationState);
  EXPECT_EQ(std::vector<SHORT>{7}, Codes(query.status));
  EXPECT_EQ(7, query.status.nStatusCode);
}

TEST(EpsonMachine, APlainRequestReportsStatusAndNoConsumables) {
  // The seven replies answer PLAIN_QUERIES in order, and the repeated IC1 warning tests the
  // block's dedup.
  TEpsonQuery query(32, {{SEA_NONE}, {Status("SMA,S", "PS")}, {SPA_NONE}, {SPB_FREE}, {QIQ_REPLY}, {QMN_REPLY},
                         {Frame("WN,IC1,IC1")}});
  EXPECT_EQ(PLAIN_QUERIES, query.Written());
  EXPECT_EQ(OPERATION_PAUSED, query.result.m_eOperationState);
  // A plain request turns the semaphores into codes but keeps no levels in the result.
  EXPECT_TRUE(query.result.m_vecConsumableParameters.empty());
  // Each code once, in the order of the replies.
  EXPECT_EQ((std::vector<SHORT>{1006, 10018, 10026, 11000}), Codes(query.status));
  // Here the status code is the first code in the block, the paused code of the operation mode.
  EXPECT_EQ(1006, query.status.nStatusCode);
}

TEST(EpsonMachine, OperationModesSetTheOperationState) {
  const struct {
    const char* pszMode;
    EOperationState eState;
    std::vector<SHORT> vecCodes;
  } cases[] = {
      {"WT", OPERATION_ONLINE, {}},  // Online and Printing are hidden: no code
      {"IL", OPERATION_ONLINE, {}},
      {"FC", OPERATION_ONLINE, {}},
      {"PR", OPERATION_PRINTING, {}},
      {"CL", OPERATION_BUSY, {1007}},
      {"ER", OPERATION_OFFLINE, {1001}},
      {"SP", OPERATION_PRINTING, {1002}},
      {"UP", OPERATION_BUSY, {1010}},
      {"OF", OPERATION_ONLINE, {1009}},
  };
  // The other six replies are those of an idle printer, so only the mode's own code comes before
  // the two semaphore codes.
  for (const auto& c : cases) {
    TEpsonQuery query(32, {{SEA_NONE}, {Status("SMA,S", c.pszMode)}, {SPA_NONE}, {SPB_FREE}, {QIQ_REPLY},
                           {QMN_REPLY}, {QWN_NONE}});
    EXPECT_EQ(c.eState, query.result.m_eOperationState) << c.pszMode;
    std::vector<SHORT> vecExpected = c.vecCodes;
    // The magenta RR and yellow NA of QIQ_REPLY always follow the mode's code.
    vecExpected.insert(vecExpected.end(), {10018, 10026});  // the semaphores of magenta and yellow
    EXPECT_EQ(vecExpected, Codes(query.status)) << c.pszMode;
  }
}

TEST(EpsonMachine, AStatus3RequestReadsEveryConsumableAndCounter) {
  const std::vector<CFakeSystem::TRead> vecReplies = {
      {SEA_NONE},  {SMA_WAITING}, {SPA_NONE}, {SPB_FREE}, {ZIC_REPLY}, {QIQ_REPLY}, {Frame("MN,2D")}, {QMN_REPLY},
      {Status("SCN,L", "18240")}, {Status("SCN,C", "91250")}, {Status("IMF,V", "1.10.3")}, {QWN_NONE},
      {Frame("IA,K1,C1,M1,Y1")}};
  TEpsonQuery query(32, vecReplies, L"status3");
  // The expiry query ZIC gives the levels, so the plain level query ZIQ is never sent; the
  // cartridge ids ZIA come after the warnings.
  EXPECT_EQ(FIRST_QUERIES + "~H(ZIC" + STATUS3_TAIL + "~H(ZIA", query.Written());
  EXPECT_EQ(OPERATION_ONLINE, query.result.m_eOperationState);
  // The box level 0x2D gives 45, and the QIQ semaphores do not overwrite the four precise levels.
  EXPECT_EQ(L"BlackInk.Level=80;CyanInk.Level=60;MagentaInk.Level=40;YellowInk.Level=100;"
            L"BlackInk.ExpiryDate=2025-3-1;CyanInk.ExpiryDate=2024-12-1;CleaningCartridge.Level=45;"
            L"BlackInk.Id=K1;CyanInk.Id=C1;MagentaInk.Id=M1;YellowInk.Id=Y1;",
            Consumables(query.result));
  EXPECT_EQ(L"1.10.3", query.result.GetValue(FirmwareVersion).m_value.ToString());
  EXPECT_EQ(L"912", query.result.GetValue(TotalPrintLength).m_value.ToString());

  // The TM printers end with the warnings.
  std::vector<CFakeSystem::TRead> vecTm = vecReplies;
  // The TM printer (language 80) is not asked for ids, so its reply list drops the last reply, the
  // ZIA answer.
  vecTm.pop_back();
  TEpsonQuery tm(80, vecTm, L"status3");
  EXPECT_EQ(FIRST_QUERIES + "~H(ZIC" + STATUS3_TAIL, tm.Written());
  EXPECT_EQ(OPERATION_ONLINE, tm.result.m_eOperationState);
}

TEST(EpsonMachine, FailedLevelQueriesFallBackAndDoNotEndThePoll) {
  const std::vector<CFakeSystem::TRead> vecHead = {{SEA_NONE}, {SMA_WAITING}, {SPA_NONE}, {SPB_FREE}};
  // The levels of the semaphore reply, RM for black and RH for the rest, are the fallback; the
  // NO_REPLY stands where the box-level reply should be.
  const std::vector<CFakeSystem::TRead> vecTail = {
      {Frame("IQ,RM,RH,RH,RH")}, NO_REPLY, {QMN_REPLY}, {Status("SCN,L", "1")}, {Status("SCN,C", "100")},
      {Status("IMF,V", "1.0")}, {QWN_NONE}};
  const struct {
    const char* pszName;
    std::vector<CFakeSystem::TRead> vecLevels;  // the replies to "~H(ZIC" and, where asked, "~H(ZIQ"
    std::string strAsked;
    std::wstring strBlackLevel;
  } cases[] = {
      {"levels with expiry", {{Frame("IQ,19,3C,28,64" + CRLF + "PY,00,00,00,00" + CRLF + "PM,00,00,00,00" + CRLF)}},
       "~H(ZIC", L"25"},
      {"the plain levels", {NO_REPLY, {Frame("IQ,19,3C,28,64")}}, "~H(ZIC~H(ZIQ", L"25"},
      {"no levels at all", {NO_REPLY, NO_REPLY}, "~H(ZIC~H(ZIQ", L"60"},
  };
  // The state stays online in all three cases, so a missing level or box reply does not end the
  // poll.
  for (const auto& c : cases) {
    std::vector<CFakeSystem::TRead> vecReplies = vecHead;
    vecReplies.insert(vecReplies.end(), c.vecLevels.begin(), c.vecLevels.end());
    vecReplies.insert(vecReplies.end(), vecTail.begin(), vecTail.end());
    TEpsonQuery query(80, vecReplies, L"status3");
    EXPECT_EQ(FIRST_QUERIES + c.strAsked + STATUS3_TAIL, query.Written()) << c.pszName;
    EXPECT_EQ(OPERATION_ONLINE, query.result.m_eOperationState) << c.pszName;
    EXPECT_EQ(c.strBlackLevel, query.result.GetConsumableLevel(BlackInk).m_value.ToString()) << c.pszName;
    // The box level did not come: its semaphore's level stands in.
    EXPECT_EQ(L"40", query.result.GetConsumableLevel(CleaningCartridge).m_value.ToString()) << c.pszName;
  }
}

TEST(EpsonMachine, APrinterThatStopsAnsweringIsNotAccessible) {
  for (BYTE bQuick : {0, 1}) {
    // The error reply arrives but the next read fails, in both the quick and the plain chain.
    TEpsonQuery query(32, {{Status("SEA,E", "IE")}, NO_REPLY}, L"", bQuick);
    EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
    // A printer that cannot be reached fills both the status code and the first block slot with
    // -1.
    EXPECT_EQ(-1, query.status.nStatusCode);
    EXPECT_EQ(-1, query.status.anNativeCodes[0]);
  }
  // So is one asked during a job, though a job's request always counts as printing.
  TTestHandler<TEpsonPrinterHandlerClass> job(32);
  // A single job-time request whose only read fails.
  job.pSystem->m_dqReads.push_back(NO_REPLY);
  TStatusCall step(32, L"", 1);
  job.pHandler->RequestStatusFromPrinter(step.request, step.context);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, step.result.m_eOperationState);
  EXPECT_EQ(-1, step.status.nStatusCode);

  // A reply too short for a status code fails the state as well.
  TEpsonQuery shortReply(32, {{Frame("^S(SEA,E")}});
  EXPECT_EQ("~H(SEA,E", shortReply.Written());
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, shortReply.result.m_eOperationState);
}

TEST(EpsonMachine, TheBlockKeepsTheFirstTwelveDistinctCodes) {
  // The replies hold more distinct codes than the block has slots.
  TEpsonQuery query(32, {{Status("SEA,E", "IE")}, {Status("SMA,S", "CL")}, {Status("SPA,O", "SF")},
                         {Status("SPB,F", "T")}, {Frame("IQ,RR,RR,RR,NA")}, {Frame("MN,NA")},
                         {Frame("WN,IC1,IM1,IY1,IK1,MNF,NCR,NSU,WSC,WNC")}});
  // The block keeps 12 slots in order of arrival: the three RR inks give 10004, 10011 and 10018,
  // the ink NA gives 10026 and the box NA gives 10033, and warnings after IY1 are dropped.
  EXPECT_EQ((std::vector<SHORT>{5, 1007, 13001, 12004, 10004, 10011, 10018, 10026, 10033, 11000, 11001, 11002}),
            Codes(query.status));
  EXPECT_EQ(5, query.status.nStatusCode);
  // The mode CL, cleaning, makes the printer busy.
  EXPECT_EQ(OPERATION_BUSY, query.result.m_eOperationState);
}

TEST(EpsonMachine, StatesWithoutASenderThrow) {
  CEpsonMachine machine;
  // Every value listed here must throw, including those with no state at all.
  for (int nState : {-1, 1, 6, 17}) {  // Exit, Error, no state 6, beyond the last
    try {
      // The unique_ptr frees any sender that is made by mistake before ADD_FAILURE reports it.
      std::unique_ptr<CEpsonMachine::TSender>(machine.CreateStateClassFromEnum(static_cast<EEPSON_CS>(nState)));
      ADD_FAILURE() << nState;
    } catch (const CException& e) {
      // The message uses the state's printable name, so a state with no name appears as "Unknown:
      // N", as checked below.
      EXPECT_EQ("Unknown command: " + EEPSON_CSToString(static_cast<EEPSON_CS>(nState)), e.GetMessage());
      EXPECT_STREQ("CEpsonMachine::CreateStateClassFromEnum", e.GetFunction());
    }
  }
  EXPECT_EQ("Unknown: 6", EEPSON_CSToString(static_cast<EEPSON_CS>(6)));
  EXPECT_EQ("CartridgeInkLevelExpiryKCMY_IC", EEPSON_CSToString(EPSON_CartridgeInkLevelExpiryKCMY_IC));
}

TEST(EpsonHandler, OnlyComUsbAndNetworkPortsAnswer) {
  TTestHandler<TEpsonPrinterHandlerClass> test(32);
  // Only ports whose names start with COM, USB or LAN_ are bidirectional; LPT1, IP_ and FILE: are
  // not.
  for (auto [pszPort, dwBiDir] : {std::pair{L"COM1", 1u}, {L"USB001", 1u}, {L"LAN_10.0.0.7", 1u}, {L"LPT1", 0u},
                                  {L"IP_10.0.0.7", 0u}, {L"FILE:", 0u}})
    EXPECT_EQ(dwBiDir, test.pHandler->IsBiDirPort(pszPort, 32)) << pszPort;

  // On a parallel port the job-time query lets the job go on without asking.
  TTestHandler<TEpsonPrinterHandlerClass> lpt(32, L"LPT1");
  TStatusCall step(32, L"", 1);
  // On a port with no reply channel the request returns 1 and marks the check as passed, so the
  // job goes on.
  EXPECT_EQ(1u, lpt.pHandler->RequestStatusFromPrinter(step.request, step.context));
  EXPECT_EQ(1u, step.dwCheckResult);
  // Nothing is written, so the printer is never asked.
  EXPECT_EQ("", lpt.pSystem->m_strWritten);
}

TEST(EpsonHandler, TheFamilyParserAloneFindsMarkersAndCancelAll) {
  TTestHandler<TEpsonPrinterHandlerClass> test(32);
  // The family has no parser of the first kind; only ParseHandler2 gives one.
  EXPECT_EQ(nullptr, test.pHandler->ParseHandler());
  TParseHandler* pParser = test.pHandler->ParseHandler2();
  ASSERT_NE(nullptr, pParser);
  EXPECT_EQ(1u, test.pHandler->UseFamilyParserFirst());
  DWORD dwSize = 7;
  // The call succeeds and sets the size to 0, overwriting the 7 that was passed in.
  EXPECT_EQ(1u, test.pHandler->GetMaxPacketSize(&dwSize));
  EXPECT_EQ(0u, dwSize);

  const struct {
    std::string strData;
    DWORD dwId;  // HOOK_COMMAND_NONE: printer data
    DWORD dwLength;
  } cases[] = {
      {"~JA^XA", TParseHandlerEpson::COMMAND_CANCEL_ALL, 3},
      {std::string("\x1B##\x01\x02\x00" "ab", 8), 1, 8},
      {std::string("\x1B##\x05\x00\x00", 6), 4, 6},
      {std::string("\x1B##0", 4), HOOK_COMMAND_NONE, 0},  // the hook's fifth marker is not the family's
  };
  for (const auto& c : cases) {
    const BYTE* pData = reinterpret_cast<const BYTE*>(c.strData.data());
    DWORD dwId = 0, dwSkip = 0;
    // FindCommand must report a hit only for rows that expect an id.
    const bool bFound = pParser->FindCommand(pData, static_cast<DWORD>(c.strData.size()), dwId, dwSkip);
    EXPECT_EQ(c.dwId != HOOK_COMMAND_NONE, bFound) << c.strData;
    if (!bFound) continue;
    EXPECT_EQ(c.dwId, dwId);
    DWORD dwLength = 0;
    // The length covers the whole marker: for "~JA^XA" it is the three bytes of "~JA", and the
    // 8-byte marker includes its two trailing data bytes.
    EXPECT_TRUE(pParser->GetCommandLength(pData, static_cast<DWORD>(c.strData.size()), dwId, dwLength));
    EXPECT_EQ(c.dwLength, dwLength) << c.strData;
  }
  const THookCommand* pCancel = pParser->GetCommand(TParseHandlerEpson::COMMAND_CANCEL_ALL);
  ASSERT_NE(nullptr, pCancel);
  // Cancel-all is handled after it is found and also passed on as data, which is why "~JA" reaches
  // the printer in the job tests.
  EXPECT_EQ(FLAG_CALL_AFTER | FLAG_AS_DATA, pCancel->m_nFlags);
  EXPECT_EQ(FUNCTION_DELAY, pCancel->m_nFunction);
}

}  // namespace
