// The Sato family at unit level: the reply framing, the status machine's chains and code lists, the
// configuration parsers, the job-stream length rules, and the handler's handshakes, value names and
// port settings, all over a fake seam.

#include "framed/sato/CSatoCommandSenders.h"
#include "framed/sato/TParseHandlerSato.h"
#include "framed/sato/TSatoPrinterHandlerClass.h"

#include "DriverRecords.h"
#include "Exception.h"
#include "PortContext.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string STX = "\x02", ETX = "\x03";
const std::string ENQ = "\x05";
// The framed query, sent alone once the port's protocol is known to be Status5.
const std::string STATUS5_REQUEST = "\x02\x01\x05*****\x03";
// What detection writes: the bare ENQ and the framed query together, so one exchange can be
// answered in either form.
const std::string DETECT_REQUEST = ENQ + STATUS5_REQUEST;
// A read that delivers nothing and fails with ERROR_GEN_FAILURE, as a silent printer would.
const CFakeSystem::TRead NO_REPLY{"", ERROR_GEN_FAILURE};

// A Status4 frame with the letter at byte 3: 27 bytes, or 11 in the Status3 form.
std::string Status4(char chLetter, bool bShort = false) {
  // The machine reports the letter by its character code, so 'A' shows as 65 in the entry
  // descriptions and as code 'A'.
  return STX + "01" + chLetter + "000010" + (bShort ? "" : "LABELS          ") + ETX;
}
// Builds 22 bytes: STX, twelve fixed characters, the state and error characters, six digits and
// ETX. A Status4 frame followed by this one therefore spans 27 to 49.
std::string Status5(char chState, char chError) { return STX + "0022ES*****," + chState + chError + "000010" + ETX; }
std::string Padded(std::string strText, size_t nLength) {
  // Pads with spaces, or cuts, to nLength - 2 characters, so the frame with STX and ETX is exactly
  // nLength bytes; for example, Padded("(1.2)", 38) holds 36 text bytes.
  strText.resize(nLength - 2, ' ');
  return STX + strText + ETX;
}

// A seam whose registry keeps what the handler writes, so the remembered protocol can be read back.
class CRegistrySystem : public CFakeSystem {
public:
  LONG RegCreateKey(HANDLE, LPCWSTR pSubKey, DWORD, REGSAM, PSECURITY_ATTRIBUTES, PHANDLE phResult, PDWORD) override {
    // Records every key the handler creates and hands back a fixed non-null handle, so the value
    // writes that follow succeed.
    m_vecCreatedKeys.push_back(pSubKey);
    *phResult = reinterpret_cast<HANDLE>(0x4E2);
    return ERROR_SUCCESS;
  }
  LONG RegSetValue(HANDLE, LPCWSTR pValueName, DWORD dwType, const BYTE* pData, DWORD cbData) override {
    // The handler may only write DWORD values here; the bytes are kept per value name, which is
    // the port name.
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), dwType);
    m_mapDriverValues[pValueName].assign(pData, pData + cbData);
    return ERROR_SUCCESS;
  }
  DWORD Stored(const std::wstring& strPort) {
    // 0xFFFFFFFF marks a port with no stored value, so it cannot be confused with a stored 0;
    // otherwise the first four stored bytes are read.
    DWORD dwValue = 0xFFFFFFFF;
    if (m_mapDriverValues.count(strPort)) memcpy(&dwValue, m_mapDriverValues[strPort].data(), sizeof(dwValue));
    return dwValue;
  }
  std::vector<std::wstring> m_vecCreatedKeys;
};

class TSatoTestHandler : public TSatoPrinterHandlerClass {
public:
  using TSatoPrinterHandlerClass::TSatoPrinterHandlerClass;
  // Exposes the machine, whose context the tests read, and the job's byte count, which the tests
  // set directly.
  CSatoMachine& Machine() { return m_Machine; }
  void SetBytesSent(DWORD cbSent) { m_dwJobBytesSent = cbSent; }
};

struct TPoll {
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  // Points at the fields above. TPoll is handed out through unique_ptr so its address, and with it
  // these pointers, stay fixed.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  std::string strWritten;
  // Zero codes are dropped, so the list holds only the codes the query set, in slot order.
  std::vector<SHORT> Codes() const {
    std::vector<SHORT> vecCodes;
    for (SHORT nCode : status.anNativeCodes)
      if (nCode != 0) vecCodes.push_back(nCode);
    return vecCodes;
  }
  std::vector<EStatusID> Ids() const {
    std::vector<EStatusID> vecIds;
    for (const TStatusEntry& entry : result.m_vecStatus) vecIds.push_back(entry.m_eID);
    return vecIds;
  }
};

// A Sato printer of one language on a fake port; its handler lives from poll to poll.
struct TSatoPrinter {
  TTestPortContext context;
  CRegistrySystem* pSystem = new CRegistrySystem;
  std::unique_ptr<TSatoTestHandler> pHandler;
  DWORD dwBiDirType;

  explicit TSatoPrinter(DWORD dwType, LPCWSTR pPortName = L"USB001") : dwBiDirType(dwType) {
    pHandler = std::make_unique<TSatoTestHandler>(&context.m_dwPortState, pSystem, &context);
    // Opened as printer "Label Printer" on the given port; that printer name ends the registry key
    // the protocol is stored under, as the detection test checks.
    pHandler->OpenPort(pPortName, L"Label Printer", &context.m_PortMonitor, 0, nullptr, &context.m_csContext, nullptr);
    // The language id chosen here decides, among other things, whether a second parse handler
    // exists, as the parse handler test shows.
    pHandler->SetId(dwType);
  }
  TSatoStateContext& Data() { return pHandler->Machine().Context(); }
  void Replies(const std::vector<CFakeSystem::TRead>& vecReplies) {
    // Replaces any replies left over and clears the written bytes, so each poll's writes are
    // checked on their own.
    pSystem->m_dqReads.assign(vecReplies.begin(), vecReplies.end());
    pSystem->m_strWritten.clear();
  }

  // A full query whose port reads deliver the replies in turn.
  std::unique_ptr<TPoll> Poll(const std::vector<CFakeSystem::TRead>& vecReplies, const wchar_t* pszType = L"") {
    auto pPoll = std::make_unique<TPoll>();
    Replies(vecReplies);
    TStatusRequest request;
    request.m_dwBiDirType = dwBiDirType;
    request.m_strResponseType = pszType;
    pHandler->GetStatusFromPrinter(request, pPoll->context, 5);
    pPoll->strWritten = pSystem->m_strWritten;
    // Every queued reply must be read; a query that reads fewer replies than the test queued fails
    // here.
    EXPECT_TRUE(pSystem->m_dqReads.empty()) << "replies left over";
    return pPoll;
  }
};

TEST(SatoReader, AFrameOfTheExpectedKindIsTakenNewestFirst) {
  CSatoPortReader reader(nullptr, nullptr, nullptr);
  const struct {
    const char* pszName;
    std::string strData;
    int nKind;
    bool bComplete;
    int nStart, nEnd;
  } cases[] = {
      {"Status3 or Status4 answer the detection", "xx" + Status4('A', true), SATO_REPLY_ANY_STATUS, true, 2, 13},
      {"the later of two frames", Status4('A') + Status5('3', '0'), SATO_REPLY_ANY_STATUS, true, 27, 49},
      {"a Status4 frame does not answer Status5", Status4('A'), SATO_REPLY_STATUS5, false, 0, 27},
      {"an older Status5 frame behind it does", Status5('3', '0') + Status4('A'), SATO_REPLY_STATUS5, true, 0, 22},
      {"an ETX without an STX before it", "\x03" + std::string(9, 'x') + ETX, SATO_REPLY_STATUS4, false, 0, 11},
      {"the nearest STX of a fitting length", STX + Status4('A', true), SATO_REPLY_STATUS4, true, 1, 12},
      {"the firmware SB frame", Padded("01.02.05.00 ", 52), SATO_REPLY_FIRMWARE_SB, true, 0, 52},
      {"the firmware SY frame", Padded("(1.2)", 38), SATO_REPLY_FIRMWARE_SY, true, 0, 38},
      {"all parameters with the model", Padded("MODEL:CL4NX\rMAIN FW Ver:1.2", 40), SATO_REPLY_ALL_PARAMS, true, 0, 40},
      {"all parameters without it", Padded("MAIN FW Ver:1.2", 40), SATO_REPLY_ALL_PARAMS, false, 0, 40},
      {"an unknown kind", Status4('A'), 9, false, 0, 27},
  };
  // Each case runs the frame check for its reply kind. The bounds are compared even on failure,
  // where they hold what the check left in them, for example 0 to 27 for the Status4 frame that
  // cannot answer Status5.
  for (const auto& c : cases) {
    const bool bComplete = reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                      static_cast<int>(c.strData.size()), c.nKind);
    EXPECT_EQ(c.bComplete, bComplete) << c.pszName;
    EXPECT_EQ(c.nStart, reader.m_nFrameStart) << c.pszName;
    EXPECT_EQ(c.nEnd, reader.m_nFrameEnd) << c.pszName;
  }
}

TEST(SatoMachine, AutoDetectsTheProtocolSavesItAndAsksItDirectlyNextTime) {
  TSatoPrinter printer(BIDIR_TYPE_SAUTO);
  // The short Status4 form answers detection. It is described as Status3, and protocol 1 is stored
  // for the port.
  auto pFirst = printer.Poll({{Status4('A', true)}});
  EXPECT_EQ(DETECT_REQUEST, pFirst->strWritten);
  EXPECT_EQ((std::vector<EStatusID>{Online, SBPL_NoError}), pFirst->Ids());
  for (const TStatusEntry& entry : pFirst->result.m_vecStatus) EXPECT_EQ(L"Status3: 65", entry.m_strHardwareDescription);
  EXPECT_EQ(OPERATION_ONLINE, pFirst->result.m_eOperationState);
  EXPECT_EQ((std::vector<SHORT>{'A'}), pFirst->Codes());
  EXPECT_EQ(1u, printer.pSystem->Stored(L"USB001"));
  EXPECT_EQ(L"Software\\Dastrel\\VornDrivers\\BiDir\\Label Printer", printer.pSystem->m_vecCreatedKeys.at(0));

  // With the protocol stored, only the ENQ is sent, and the full frame is described as Status4.
  auto pNext = printer.Poll({{Status4('A')}});
  EXPECT_EQ(ENQ, pNext->strWritten);
  EXPECT_EQ(L"Status4: 65", pNext->result.m_vecStatus.at(0).m_strHardwareDescription);
}

TEST(SatoMachine, AFailedStatus5QueryForgetsTheProtocolAndDetectsAgain) {
  TSatoPrinter printer(BIDIR_TYPE_SAUTO);
  // The stored protocol 2 (Status5) makes the first query the framed one alone.
  printer.pSystem->SetDriverDword(L"USB001", SATO_PROTOCOL_STATUS5);
  // Nothing answers the Status5 query within its 4000 ms; the detection then gets a Status5 frame.
  printer.Replies({});
  // Runs at each sleep and queues one Status5 reply, but only once detection has been written
  // after the failed framed query and nothing is queued.
  printer.pSystem->m_onSleep = [&] {
    if (printer.pSystem->m_strWritten == STATUS5_REQUEST + DETECT_REQUEST && printer.pSystem->m_dqReads.empty())
      printer.pSystem->m_dqReads.push_back({Status5('4', '0')});
  };
  TPoll poll;
  TStatusRequest request;
  request.m_dwBiDirType = BIDIR_TYPE_SAUTO;
  printer.pHandler->GetStatusFromPrinter(request, poll.context, 5);
  // Cleared so that no later sleep in this test queues another reply.
  printer.pSystem->m_onSleep = nullptr;
  EXPECT_EQ(STATUS5_REQUEST + DETECT_REQUEST, printer.pSystem->m_strWritten);
  EXPECT_EQ(SATO_PROTOCOL_STATUS5, printer.Data().m_dwStatusProtocol);
  EXPECT_EQ(2u, printer.pSystem->Stored(L"USB001"));
  // State 4 is busy, which both state digits 1 and 4 stand for; error 0 is no error.
  EXPECT_EQ((std::vector<EStatusID>{Busy, SBPL_NoError}), poll.Ids());
  // Busy yields one code for each state digit that stands for it, followed by the error code.
  EXPECT_EQ((std::vector<SHORT>{2049, 2052, 1048}), poll.Codes());
  EXPECT_EQ(OPERATION_BUSY, poll.result.m_eOperationState);
}

TEST(SatoMachine, OtherLanguagesAskStatus4WhateverIsStored) {
  TSatoPrinter printer(BIDIR_TYPE_SATCT);
  printer.pSystem->SetDriverDword(L"USB001", SATO_PROTOCOL_STATUS5);
  printer.pHandler->BeforeStartDocument();  // a job loads what is stored
  EXPECT_EQ(SATO_PROTOCOL_STATUS5, printer.Data().m_dwStatusProtocol);
  // Despite the stored Status5, this language sends the bare ENQ, and the poll overwrites the
  // stored value with 1.
  auto pPoll = printer.Poll({{Status4('c')}});
  EXPECT_EQ(ENQ, pPoll->strWritten);
  EXPECT_EQ(1u, printer.pSystem->Stored(L"USB001"));
  EXPECT_EQ((std::vector<EStatusID>{PaperOut}), pPoll->Ids());
  // 99 is the character code of 'c'.
  EXPECT_EQ(99, pPoll->status.nStatusCode);
  EXPECT_EQ(OPERATION_OFFLINE, pPoll->result.m_eOperationState);  // paper out is an error

  // Each ENQ gets one failing read, so all seven replies are consumed.
  auto pSilent = printer.Poll({NO_REPLY, NO_REPLY, NO_REPLY, NO_REPLY, NO_REPLY, NO_REPLY, NO_REPLY});
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, pSilent->result.m_eOperationState);
  EXPECT_EQ(-1, pSilent->status.nStatusCode);
  EXPECT_EQ(7u, pSilent->strWritten.size());  // the first ENQ and its 6 repeats
}

TEST(SatoMachine, LettersBecomeEntriesStatesAndTheCodesOfTheirCombinedRow) {
  const struct {
    DWORD dwBiDirType;
    std::string strReply;
    std::vector<EStatusID> vecIds;
    EOperationState eState;
    std::vector<SHORT> vecCodes;
  } cases[] = {
      // 'M' reports what 'A' reports; the first row with those statuses gives the code.
      {BIDIR_TYPE_SATCT, Status4('M'), {Online, SBPL_NoError}, OPERATION_ONLINE, {'A'}},
      {BIDIR_TYPE_SATCT, Status4('3'), {Offline, SBPL_RibbonOrPaperNearEnd, MemoryLow}, OPERATION_OFFLINE, {'3'}},
      {BIDIR_TYPE_SATCT, Status4('8'), {Offline, BatteryLow, SBPL_RibbonOrPaperNearEnd, MemoryLow}, OPERATION_OFFLINE,
       {'8'}},
      {BIDIR_TYPE_SATCT, Status4('K'), {Printing, Paused}, OPERATION_PRINTING, {'K'}},
      {BIDIR_TYPE_SATCT, Status4('n'), {UnknownError}, OPERATION_OFFLINE, {'k'}},
      {BIDIR_TYPE_SAUTO, Status5('3', 'U'), {Online, CoverOpen, PrintheadOverheat, UnknownError}, OPERATION_OFFLINE,
       {2051, 1085}},
      // An error letter without a row keeps its code.
      {BIDIR_TYPE_SAUTO, Status5('2', 'Z'), {Printing, UnknownError}, OPERATION_OFFLINE, {2050, 1090}},
  };
  for (const auto& c : cases) {
    TSatoPrinter printer(c.dwBiDirType);
    // A stored Status5 makes the poll ask with the framed query alone, so the single reply answers
    // it.
    if (c.dwBiDirType == BIDIR_TYPE_SAUTO) printer.pSystem->SetDriverDword(L"USB001", SATO_PROTOCOL_STATUS5);
    auto pPoll = printer.Poll({{c.strReply}});
    EXPECT_EQ(c.vecIds, pPoll->Ids()) << c.strReply;
    EXPECT_EQ(c.eState, pPoll->result.m_eOperationState) << c.strReply;
    EXPECT_EQ(c.vecCodes, pPoll->Codes()) << c.strReply;
  }
}

TEST(SatoMachine, TheFullStatusReadsAllParametersOrElseTheFirmware) {
  TSatoPrinter printer(BIDIR_TYPE_SATCT);
  const std::string strParams =
      STX + "MODEL:CL4NX\r\nMAIN FW Ver:1.2.5\r\nHead Count1:12345\r\nLife Count:7\r\nBATT_HEALTH:1\r" + ETX;
  // An exact "status3" adds the configuration request "\x12PC" after the ENQ, and the reply's keys
  // feed the values.
  auto pAll = printer.Poll({{Status4('A')}, {strParams}}, L"status3");
  EXPECT_EQ(ENQ + "\x12PC", pAll->strWritten);
  EXPECT_EQ(L"1.2.5", pAll->result.GetValue(FirmwareVersion).m_value.ToString());
  // Head Count1 of 12345 becomes 12.345 metres, and BATT_HEALTH grade 1 becomes 50 percent. With
  // no battery level line, BatteryLevel stays undefined.
  EXPECT_DOUBLE_EQ(12.345, pAll->result.GetValue(HeadReplaceDistance).m_value.m_dValue);
  EXPECT_EQ(UNIT_M, pAll->result.GetValue(HeadReplaceDistance).m_value.m_eUnit);
  EXPECT_EQ(50, pAll->result.GetValue(BatteryHealthLevel).m_value.m_nValue);
  EXPECT_EQ(VALUE_TYPE_UNDEFINED, pAll->result.GetValue(BatteryLevel).m_value.m_eValueType);

  // No PC answer; an SB reply with an empty token; then SY.
  auto pSy = printer.Poll({{Status4('A')}, NO_REPLY, {Padded("01..02.03 ", 52)}, {Padded("CL4NX ( 2.0.1\t)", 38)}},
                          L"status3");
  EXPECT_EQ(ENQ + "\x12PC\x01SB\x01SY", pSy->strWritten);
  EXPECT_EQ(L"2.0.1", pSy->result.GetValue(FirmwareVersion).m_value.ToString());

  // A valid SB reply ends the chain, so no SY is sent and only three replies are queued; the
  // version is the reply's first token.
  auto pSb = printer.Poll({{Status4('A')}, NO_REPLY, {Padded("01.02.05.00 CL4NX", 52)}}, L"status3");
  EXPECT_EQ(L"01.02.05.00", pSb->result.GetValue(FirmwareVersion).m_value.ToString());

  // Only "status3" in that case asks for the configuration.
  auto pStatus = printer.Poll({{Status4('A')}}, L"Status3");
  EXPECT_EQ(ENQ, pStatus->strWritten);
}

TEST(SatoMachine, BatteryHealthGradesAndMalformedFirmwareReplies) {
  // Grades 0, 1 and 2 give 100, 50 and 10 percent; an unlisted grade, here 7, gives 0.
  for (const auto& [strGrade, nPercent] : {std::pair{"0", 100}, {"1", 50}, {"2", 10}, {"7", 0}}) {
    TStatusResult result;
    TPrinterStatus status{};
    // Only status and result are given, so parsing these replies must not need the other pointers.
    TStatusQueryContext context{0, nullptr, &status, nullptr, nullptr, &result};
    TSatoStateContext data;
    CSatoCommandSenderAllParamsPC().ParseResponse(STX + "MODEL:X\rBATT_HEALTH:" + strGrade + "\r" + ETX, context, data);
    EXPECT_EQ(nPercent, result.GetValue(BatteryHealthLevel).m_value.m_nValue) << strGrade;
  }
  // Each of these fails: a reply without STX, one without ETX, a frame far shorter than the padded
  // form, and one that starts with a space and lacks ETX.
  for (const std::string& strReply : {std::string("01.02.05.00 "), STX + "01.02.05", STX + "1.2.3.4" + ETX, STX + " 1.2.3.4 "}) {
    TStatusResult result;
    TStatusQueryContext context{0, nullptr, nullptr, nullptr, nullptr, &result};
    TSatoStateContext data;
    EXPECT_EQ(static_cast<DWORD>(SENDER_FAILED), CSatoCommandSenderFirmwareSB().ParseResponse(strReply, context, data))
        << strReply;
  }
}

TEST(SatoMachine, StatesWithoutASenderThrow) {
  CSatoMachine machine;
  try {
    // The delete runs only if a state was returned; SBPL_Error must throw instead.
    delete machine.CreateStateClassFromEnum(SBPL_Error);
    FAIL() << "no exception";
  } catch (const CException& e) {
    EXPECT_STREQ("Unknown command: Error", e.GetMessage());
  }
  // A value without a name turns into "Unknown:" followed by its number.
  EXPECT_EQ("Unknown: 8", ESBPL_CSToString(static_cast<ESBPL_CS>(8)));
}

// --- Job-stream lengths ---

struct TLengthCase {
  const char* pszName;
  DWORD dwId;
  std::string strData;
  // bKnown says whether the given bytes are enough to tell the length; dwLength is compared only
  // when both the case and the handler say it is known.
  bool bKnown;
  DWORD dwLength;
};

void ExpectLengths(TParseHandler& handler, std::initializer_list<TLengthCase> cases) {
  for (const auto& c : cases) {
    DWORD dwLength = 0;
    const bool bKnown = handler.GetCommandLength(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                 static_cast<DWORD>(c.strData.size()), c.dwId, dwLength);
    EXPECT_EQ(c.bKnown, bKnown) << c.pszName;
    if (bKnown && c.bKnown) {
      EXPECT_EQ(c.dwLength, dwLength) << c.pszName;
    }
  }
}

TEST(SatoParseHandlers, CommandLengthsFollowTheirNumberFields) {
  TParseHandlerSato handler;
  handler.RegisterCommands();
  const std::string IT = "\x1bIT";
  // BC reads a two-digit count at bytes 8 and 9, so "05" gives 8 + 2 + 5 = 15, and a negative
  // count gives only the 10 header bytes. GB adds width times height times 8 to its 9 header
  // bytes: 2 * 3 * 8 + 9 = 57. A count too long for a DWORD reads as 0xFFFFFFFF.
  ExpectLengths(handler, {
                             {"IT with its length field", 47, IT + "abc,0012x", true, 24},
                             {"IT before the field ends", 47, IT + "abc,0012", false, 0},
                             {"IT without a comma", 47, IT + "abcd", true, 6},
                             {"IT with a comma but no digits", 47, IT + "abc,x", true, 8},
                             {"IT with an endless number", 47, IT + "abc," + std::string(30, '9') + "x", true, 0xFFFFFFFF},
                             {"BJ with a parenthesis", 27, "\x1b" "BJ(", true, 54},
                             {"BJ without", 27, "\x1b" "BJx", true, 4},
                             {"BJ too short", 27, "\x1b" "BJ", false, 0},
                             {"BC with 05", 26, "\x1b" "BC12345" "05", true, 15},
                             {"BC before its digits", 26, "\x1b" "BC123450", false, 0},
                             {"BC with a negative count", 26, "\x1b" "BC12345-9", true, 10},
                             {"RK with D", 52, "\x1bRK1D12xx", true, 12 + 4 + 4},
                             {"RK without D", 52, "\x1bRK1234567890", true, 10},
                             {"RK short without D", 52, "\x1bRK12", true, 5},
                             {"DN with a comma", 31, "\x1b" "DN12,abc", true, 12 + 2 + 3 + 1},
                             {"DN with four digits", 31, "\x1b" "DN1234" "0005", true, 16},
                             {"GB bitmap", 41, "\x1bGB002003", true, 2 * 3 * 8 + 9},
                             {"GB before its height", 41, "\x1bGB00200", false, 0},
                             {"FD", 40, "\x1b" "FD" + std::string(48, ' ') + "0002", true, 115},
                             {"T2B", 54, "\x1bT2B", true, 78},
                             {"label start", 20, "\x1b" "A", true, 2},
                         });
  const std::string strData = "abc\x1bXYZ";
  DWORD dwLength = 0;
  // The data length runs up to the next ESC, 3 bytes here. With only "abc" in hand no ESC is seen,
  // so the length is not yet known, while dwLength still shows the 3 bytes scanned.
  EXPECT_TRUE(handler.GetDataLength(reinterpret_cast<const BYTE*>(strData.data()), 7, 21, dwLength));
  EXPECT_EQ(3u, dwLength);
  EXPECT_FALSE(handler.GetDataLength(reinterpret_cast<const BYTE*>(strData.data()), 3, 21, dwLength));
  EXPECT_EQ(3u, dwLength);
}

TEST(SatoParseHandlers, TheMbiHandlerMeasuresMarkersByTheirPayloadAndTheHookFindsHandshakes) {
  TParseHandlerSatoMBI mbi;
  mbi.RegisterCommands();
  // The marker's length follows from its payload, so a cut copy of it cannot be measured.
  const std::string strMarker = DriverRecords::Marker('\x01', "abcd");
  ExpectLengths(mbi, {
                         {"settings record", 1, strMarker, true, 10},
                         {"settings record before its length", 1, strMarker.substr(0, 5), false, 0},
                         {"label end", 56, "\x1bZ", true, 2},
                     });
  DWORD dwId = 0, dwSkip = 0;
  // The marker is found as command 1 at the start of the data.
  EXPECT_TRUE(mbi.FindCommand(reinterpret_cast<const BYTE*>(strMarker.data()), 10, dwId, dwSkip));
  EXPECT_EQ(1u, dwId);

  TParseHandlerSatoHook hook;
  hook.RegisterCommands();
  // The hook sees the handshake as 61, a label end followed by ETX as 58, and a whole label with
  // ESC '*' as 59.
  for (const auto& [strCommand, dwExpected] : {std::pair{std::string("\x1b##\x12"), 61u}, {std::string("\x1bZ\x03") + "x", 58u},
                                              {std::string("\x02\x1b" "A\x1b*\x1bZ\x03"), 59u}}) {
    EXPECT_TRUE(hook.FindCommand(reinterpret_cast<const BYTE*>(strCommand.data()),
                                 static_cast<DWORD>(strCommand.size()), dwId, dwSkip));
    EXPECT_EQ(dwExpected, dwId);
    // Command 61 carries the SZ handshake function, the one HandleDriverCommand is given in the
    // handshake test below.
    EXPECT_EQ(SATO_FUNCTION_SZ_HANDSHAKE, hook.GetCommand(61)->m_nFunction);
  }
  // The SATO language ids with a second parse handler, and id 7 without.
  for (const auto& [dwId2, bSecond] : {std::pair{1u, true}, {7u, false}, {16u, true}, {24u, true}}) {
    TTestHandler<TSatoPrinterHandlerClass> test(dwId2);
    test.pHandler->SetId(dwId2);
    EXPECT_EQ(bSecond, test.pHandler->ParseHandler2() != nullptr) << dwId2;
    // Each of these languages uses the hook as its first parse handler.
    EXPECT_NE(nullptr, dynamic_cast<TParseHandlerSatoHook*>(test.pHandler->ParseHandler()));
  }
}

// --- Handler ---

TEST(SatoHandler, TimeoutsPacketsAndPausesDependOnModelAndPort) {
  TSatoPrinter usb(BIDIR_TYPE_SATMBI), sautoPrinter(BIDIR_TYPE_SAUTO, L"LPT1:"), mi2(BIDIR_TYPE_SATMI2, L"COM1:");
  DWORD dwSize = 77;
  // SATMBI on a USB port sets 24000, SATMI2 on COM leaves the value alone, and SAUTO on LPT sets
  // 0.
  usb.pHandler->GetMaxPacketSize(&dwSize);
  EXPECT_EQ(24000u, dwSize);
  mi2.pHandler->GetMaxPacketSize(&dwSize);
  EXPECT_EQ(24000u, dwSize);  // left as it was: not USB
  sautoPrinter.pHandler->GetMaxPacketSize(&dwSize);
  EXPECT_EQ(0u, dwSize);
  // A delay of 1000 comes only for first argument 2 on the USB printer; the COM printer gets none.
  EXPECT_EQ(1000u, usb.pHandler->GetPacketDelay(2, 0));
  EXPECT_EQ(0u, usb.pHandler->GetPacketDelay(1, 0));
  EXPECT_EQ(0u, mi2.pHandler->GetPacketDelay(2, 0));
  EXPECT_EQ(1u, usb.pHandler->UseFamilyParserFirst());
  EXPECT_EQ(0u, sautoPrinter.pHandler->UseFamilyParserFirst());

  COMMTIMEOUTS timeouts{7, 7, 7, 7, 7};
  // SATMBI reports no timeouts of its own, while SAUTO sets a write multiplier of 200 for USB. The
  // IP call returns true yet leaves the same structure at the 200 that the USB call set.
  EXPECT_FALSE(usb.pHandler->GetPortTimeouts(PORT_TYPE_USB, timeouts));
  EXPECT_TRUE(sautoPrinter.pHandler->GetPortTimeouts(PORT_TYPE_USB, timeouts));
  EXPECT_EQ(200u, timeouts.WriteTotalTimeoutMultiplier);
  EXPECT_TRUE(sautoPrinter.pHandler->GetPortTimeouts(PORT_TYPE_IP, timeouts));
  EXPECT_EQ(200u, timeouts.WriteTotalTimeoutMultiplier);  // unchanged for IP_ ports

  TStatusRequest request;
  // Type 0 waits without limit, type 1 waits 4000 ms (the Status5 query's wait), and type 2
  // throws.
  EXPECT_EQ(0xFFFFFFFFu, usb.pHandler->GetTimeout(request, 0));
  EXPECT_EQ(4000u, usb.pHandler->GetTimeout(request, 1));
  try {
    usb.pHandler->GetTimeout(request, 2);
    FAIL() << "no exception";
  } catch (const CException& e) {
    EXPECT_STREQ("Wrong TimeoutType: 2", e.GetMessage());
  }
}

TEST(SatoHandler, LabelEndsWaitForTheAckWhereTheModelAndPortSayAndHandshakesExchangeMdAndSz) {
  // Id 1 waits only on a COM port; the SATMBI printers on any port that answers.
  for (const auto& [dwId, pszPort, bWaits] :
       {std::tuple{BIDIR_TYPE_SATCT, L"COM1:", true}, {BIDIR_TYPE_SATCT, L"USB001", false},
        {BIDIR_TYPE_SATMBI, L"USB001", true}, {BIDIR_TYPE_SATMBI, L"FILE:", false}}) {
    TSatoPrinter printer(dwId, pszPort);
    // The replies are an empty read, then ACK: a handler that waits reads both, and one that does
    // not wait leaves them queued.
    printer.Replies({{""}, {"\x06"}});
    const DWORD dwFunction = dwId == BIDIR_TYPE_SATCT ? SATO_FUNCTION_WAIT_FOR_ACK_COM : SATO_FUNCTION_WAIT_FOR_ACK;
    EXPECT_EQ(1u, printer.pHandler->HandleDriverCommand(dwFunction, 0));
    EXPECT_EQ(bWaits, printer.pSystem->m_dqReads.empty()) << dwId << " " << pszPort;
  }
  // No ACK at all: 25 rounds with growing pauses.
  TSatoPrinter silent(BIDIR_TYPE_SATCT, L"COM1:");
  // Twenty-four sleeps lie between the rounds, and the last one is 440 ms.
  silent.pHandler->WaitForAck();
  EXPECT_EQ(24u, silent.pSystem->m_vecSleeps.size());
  EXPECT_EQ(440u, silent.pSystem->m_vecSleeps.back());

  TSatoPrinter printer(BIDIR_TYPE_SATCT);
  // The replies in order are an "SF" read, four ACKs, the framed SZ answer, an empty read and the
  // framed MD answer. The handler writes the SZ request, then MD with 0, and reads all five.
  printer.Replies({{"SF"}, {"\x06\x06\x06\x06"}, {"\x02\x01SZ\x06\x03"}, {""}, {"\x02\x01MD\x06\x03"}});
  EXPECT_EQ(1u, printer.pHandler->HandleDriverCommand(SATO_FUNCTION_SZ_HANDSHAKE, 0));
  EXPECT_EQ("\x02\x01SZ\x03\x02\x01MD0\x03", printer.pSystem->m_strWritten);
  EXPECT_TRUE(printer.pSystem->m_dqReads.empty());
  // An unknown function number returns 0.
  EXPECT_EQ(0u, printer.pHandler->HandleDriverCommand(4711, 0));
}

TEST(SatoHandler, ValueNamesExchangeDirectlyWithThePrinter) {
  TSatoPrinter printer(BIDIR_TYPE_SATCT);
  BYTE abOutput[64] = {};
  DWORD cbReturned = 0, dwResult = 0;
  // Junk before STX and after ETX is dropped; the answer is the frame alone, followed by a zero
  // byte in the output.
  printer.Replies({{"junk" + STX + "MG:1" + ETX + "tail"}});
  EXPECT_EQ(1u, printer.pHandler->PreGetPrinterData(L"QVMMG", abOutput, sizeof(abOutput), &cbReturned, &dwResult));
  EXPECT_EQ(1u, dwResult);
  EXPECT_EQ(STX + "MG:1" + ETX, std::string(reinterpret_cast<char*>(abOutput), cbReturned));
  EXPECT_EQ(0, abOutput[cbReturned]);
  // The request is 0x01 followed by the two letters after "QVM". Outside a job it runs in a
  // document of its own, and the state returns to IDLE.
  EXPECT_EQ("\x01MG", printer.pSystem->m_strWritten);
  EXPECT_EQ(static_cast<DWORD>(IDLE), printer.pHandler->GetState());
  EXPECT_EQ(1, printer.pSystem->m_nStartDocCalls);

  // During a job no document is opened and the state stays INDOC.
  printer.context.m_dwPortState = INDOC;
  printer.Replies({{STX + "X" + ETX}});
  // QVMREADDATA writes nothing and only reads the queued reply.
  EXPECT_EQ(1u, printer.pHandler->PreGetPrinterData(L"QVMREADDATA", abOutput, sizeof(abOutput), &cbReturned, &dwResult));
  EXPECT_EQ("", printer.pSystem->m_strWritten);
  EXPECT_EQ(static_cast<DWORD>(INDOC), printer.pHandler->GetState());
  EXPECT_EQ(1, printer.pSystem->m_nStartDocCalls);

  // A busy port, and a printer that does not answer.
  printer.context.m_dwPortState = PASSTHROUGH;
  // A busy port fails with last error 170 and a silent printer with 30; after the silent case the
  // port is IDLE again.
  printer.pHandler->PreGetPrinterData(L"QVMME", abOutput, sizeof(abOutput), &cbReturned, &dwResult);
  EXPECT_EQ(0u, dwResult);
  EXPECT_EQ(170u, GetLastError());
  printer.context.m_dwPortState = IDLE;
  printer.Replies({});
  printer.pHandler->PreGetPrinterData(L"QVMME", abOutput, sizeof(abOutput), &cbReturned, &dwResult);
  EXPECT_EQ(0u, dwResult);
  EXPECT_EQ(30u, GetLastError());
  EXPECT_EQ(static_cast<DWORD>(IDLE), printer.pHandler->GetState());
  // A QVM name the handler does not know is not handled, and the call returns 0.
  EXPECT_EQ(0u, printer.pHandler->PreGetPrinterData(L"QVMOther", abOutput, sizeof(abOutput), &cbReturned, &dwResult));
}

TEST(SatoHandler, ClearingAnswersWithTheLetterOfThePrintersReply) {
  const struct {
    const wchar_t* pszName;
    std::vector<CFakeSystem::TRead> vecReplies;
    std::string strWritten;
    char chAnswer;
  } cases[] = {
      {L"QVMCLRDLFAB", {{STX + "FN" + ETX}, {STX + "0K" + ETX}}, "\x1b" "A\x1b" "FCAB\x1bZ\x02" "0\x03", 'K'},
      {L"QVMCLRDLFAB", {{STX + "FA" + ETX}}, "\x1b" "A\x1b" "FCAB\x1bZ", 'E'},
      {L"QVMCLRALLDLF", {{STX + "FN" + ETX}, {STX + "0K" + ETX}}, "\x1b" "A\x1b*F\x1bZ\x02" "0\x03", 'K'},
  };
  for (const auto& c : cases) {
    TSatoPrinter printer(BIDIR_TYPE_SATCT);
    printer.Replies(c.vecReplies);
    BYTE abOutput[16] = {};
    DWORD cbReturned = 0, dwResult = 0;
    EXPECT_EQ(1u, printer.pHandler->PreGetPrinterData(c.pszName, abOutput, sizeof(abOutput), &cbReturned, &dwResult));
    EXPECT_EQ(1u, dwResult);
    EXPECT_EQ(c.strWritten, printer.pSystem->m_strWritten);
    EXPECT_EQ(STX + c.chAnswer + ETX, std::string(reinterpret_cast<char*>(abOutput), cbReturned));
  }
  // A name without its two characters, or an output too small for the answer, sends nothing.
  TSatoPrinter printer(BIDIR_TYPE_SATCT);
  BYTE abOutput[16] = {};
  DWORD cbReturned = 0, dwResult = 1;
  // "QVMCLRDLFA" lacks one of its two characters, and a 2-byte output cannot hold the 3-byte
  // answer frame; neither case writes anything.
  printer.pHandler->PreGetPrinterData(L"QVMCLRDLFA", abOutput, sizeof(abOutput), &cbReturned, &dwResult);
  EXPECT_EQ(0u, dwResult);
  printer.pHandler->PreGetPrinterData(L"QVMCLRALLDLF", abOutput, 2, &cbReturned, &dwResult);
  EXPECT_EQ(0u, dwResult);
  EXPECT_EQ("", printer.pSystem->m_strWritten);
}

TEST(SatoHandler, JobTimeQueriesOfTheMbiModelsComeEvery100BytesSent) {
  TSatoPrinter printer(BIDIR_TYPE_SATMI2, L"FILE:");
  printer.pHandler->BeforeStartDocument();  // the mark: 0 bytes of the last job + 1
  // Each step sets the bytes sent so far and runs one quick query. The preset 4711 survives only
  // when the query is skipped, and the check result is 1 either way.
  auto Step = [&](DWORD cbSent) {
    printer.pHandler->SetBytesSent(cbSent);
    printer.Replies({{Status4('A')}});
    TPoll poll;
    poll.status.nStatusCode = 4711;  // as the core prepared it
    TStatusRequest request;
    request.m_dwBiDirType = BIDIR_TYPE_SATMI2;
    request.m_bQuick = 1;
    printer.pHandler->RequestStatusFromPrinter(request, poll.context);
    EXPECT_EQ(1u, poll.dwCheckResult);
    return poll.status.nStatusCode;
  };
  EXPECT_EQ('A', Step(0));     // nothing sent since the mark: runs, even on a FILE: port
  EXPECT_EQ(4711, Step(50));   // skipped
  EXPECT_EQ(4711, Step(101));  // the mark is 0 + 1 + 1 now: 99 bytes since
  EXPECT_EQ('A', Step(103));   // the mark is 3: 100 bytes since
}

}  // namespace
