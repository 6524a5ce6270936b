// Diagraph OPC UA printers at unit level: the framing of reply elements, the status table and the
// parsing of the three replies, the status block, and the delimiting of the job's XML commands,
// on a fake port with a fake clock. Expiry dates depend on the time zone, which the tests pin.

#include "xml/diagraph/CDiagraphOPCUACommandSenderConfiguration.h"
#include "xml/diagraph/CDiagraphOPCUACommandSenderConsumables.h"
#include "xml/diagraph/CDiagraphOPCUACommandSenderStatus.h"
#include "xml/diagraph/CDiagraphOPCUAResponseReader.h"
#include "xml/diagraph/TDiagraphOPCUAPrinterHandlerClass.h"
#include "xml/diagraph/TParseHandlerDiagraphOPCUA.h"

#include "Exception.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// The process's time zone for as long as the object lives.
class CTimeZone {
public:
  // The same zone pinning as in the printer tests: the old TZ is saved, the new one is set, and
  // _tzset makes the runtime use it until the destructor restores the saved value.
  explicit CTimeZone(const char* pszZone) {
    if (const char* pszOld = getenv("TZ")) m_strOld = pszOld;
    _putenv_s("TZ", pszZone);
    _tzset();
  }
  ~CTimeZone() {
    _putenv_s("TZ", m_strOld.c_str());
    _tzset();
  }
  CTimeZone(const CTimeZone&) = delete;
  CTimeZone& operator=(const CTimeZone&) = delete;

private:
  std::string m_strOld;
};

// One sender's parse of a reply frame.
struct TParsed {
  TStatusResult result;
  DWORD dwAnswer = 0;

  TParsed(CDiagraphOPCUACommandSender&& sender, const std::string& strFrame) {
    TDiagraphOPCUAStatusResult data;
    TPrinterStatus status{};
    DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
    TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
    // ParseResponse fills the result through the context; in these tests it returns SENDER_DONE or
    // SENDER_FAILED.
    dwAnswer = sender.ParseResponse(strFrame, context, data);
  }
  // Turns each status entry into its ID, type, hardware description and native code, so a whole
  // list can be compared in one expectation.
  std::vector<std::tuple<EStatusID, EStatusType, std::wstring, DWORD>> Entries() const {
    std::vector<std::tuple<EStatusID, EStatusType, std::wstring, DWORD>> vecEntries;
    for (const TStatusEntry& entry : result.m_vecStatus)
      vecEntries.emplace_back(entry.m_eID, entry.m_eType, entry.m_strHardwareDescription, entry.m_nNativeCode);
    return vecEntries;
  }
};

// The status block ConvertResult makes of a result.
TPrinterStatus Convert(const TStatusResult& source) {
  // The source is copied because the context holds a non-const pointer to the result.
  TStatusResult result = source;
  TPrinterStatus status{};
  TStatusRequest request;
  DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
  TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
  // A default request together with DIAGRAPH_Status selects the conversion into the status block.
  CDiagraphOPCUAMachine().ConvertResult(request, context, DIAGRAPH_Status);
  return status;
}

// The first nCount native codes of a block, as a vector for comparison.
std::vector<SHORT> Numbers(const TPrinterStatus& status, size_t nCount) {
  return std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + nCount);
}

// The state picks the awaited element: 4 for StatusData, 2 for ConsumableData and 3 for
// ConfigurationData. The frame runs from that element's first opening tag to its last closing tag,
// so two elements make one frame and the bytes around them are left out. A self-closing element, a
// cut-off element or another query's element never completes.
TEST(DiagraphReader, TheFrameIsTheAwaitedElementFromItsFirstOpeningToItsLastClosingTag) {
  const struct {
    const char* pszName;
    std::string strData;
    int nState;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"bytes around the element", "<?xml?><R><StatusData State='Idle'></StatusData></R>", 4, true,
       "<StatusData State='Idle'></StatusData>"},
      {"two elements", "<StatusData A='1'></StatusData><StatusData A='2'></StatusData>x", 4, true,
       "<StatusData A='1'></StatusData><StatusData A='2'></StatusData>"},
      {"a self-closing element", "<R><StatusData State='Idle'/></R>", 4, false, ""},
      {"half an element", "<ConsumableData><PrintHead/></Consumable", 2, false, ""},
      {"another query's element", "<StatusData></StatusData>", 3, false, ""},
      {"the configuration", "<ConfigurationData Firmware='1'></ConfigurationData>", 3, true,
       "<ConfigurationData Firmware='1'></ConfigurationData>"},
      {"nothing", "", 4, false, ""},
  };
  // One reader serves every case, so the frame bounds checked are those set by the call just made.
  CDiagraphOPCUAResponseReader reader(nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    const bool bComplete = reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                      static_cast<int>(c.strData.size()), c.nState);
    EXPECT_EQ(c.bComplete, bComplete) << c.pszName;
    if (bComplete) {
      EXPECT_EQ(c.strFrame, c.strData.substr(reader.m_nFrameStart, reader.m_nFrameEnd - reader.m_nFrameStart))
          << c.pszName;
    }
  }
  const std::string strData = "<StatusData></StatusData>";
  // A call in state 1 throws CException instead of answering.
  EXPECT_THROW(reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(strData.data()), 25, 1), CException);
}

// The self-closing reply never completes a frame, so the handler keeps reading on the fake clock
// and gives up between 20 and 22 seconds later. The result is then not accessible, and the block's
// code is -1.
TEST(DiagraphReader, ASelfClosingReplyEndsThePollAfterTwentySeconds) {
  TTestHandler<TDiagraphOPCUAPrinterHandlerClass> test{94};
  test.pSystem->m_dqReads.push_back({"<StatusData State='Idle'/>"});
  TStatusRequest request;
  request.m_dwBiDirType = 94;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
  TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
  const DWORD dwStart = test.pSystem->m_dwTick;
  test.pHandler->GetStatusFromPrinter(request, context, 5);
  EXPECT_GE(test.pSystem->m_dwTick - dwStart, 20000u);
  EXPECT_LT(test.pSystem->m_dwTick - dwStart, 22000u);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, result.m_eOperationState);
  EXPECT_EQ(-1, status.nStatusCode);
}

TEST(DiagraphStatus, TheStatusTableAndTheElementsItDoesNotKnow) {
  // IDs are read as decimal or hexadecimal, so 0x0B is 11 and a ProductCount of 0x10 is 16. Known
  // IDs map to their status (11 OutOfInk, 2 NoInkCartridge, 7 CartridgeExpired), with the Text
  // attribute as the description or left empty. An unknown ID is kept as UnknownError or
  // UnknownWarning only when it has text: 20 and 22 are kept, 21 is not. Warning 5, ID 0, the Info
  // element and the Error without an ID add no entry.
  TParsed parsed(CDiagraphOPCUACommandSenderStatus(),
                 "<StatusData State='Printing' Label='Carton' ProductCount='0x10'><StatusList>"
                 "<Error ID='0x0B' Text='Out of ink'/><Warning ID='5' Text='Ink out'/><Error ID='0' Text='None'/>"
                 "<Error ID='2'/><Warning ID='7' Text='Expired'/><Error ID='20' Text='Pump'/><Error ID='21'/>"
                 "<Warning ID='22' Text='Door'/><Info ID='23' Text='Note'/><Error Text='No id'/>"
                 "</StatusList></StatusData>");
  EXPECT_EQ(SENDER_DONE, parsed.dwAnswer);
  using TEntry = std::tuple<EStatusID, EStatusType, std::wstring, DWORD>;
  EXPECT_EQ(std::vector<TEntry>({{OutOfInk, STATUS_TYPE_ERROR, L"Out of ink", 11},
                                 {NoInkCartridge, STATUS_TYPE_ERROR, L"", 2},
                                 {CartridgeExpired, STATUS_TYPE_WARNING, L"Expired", 7},
                                 {UnknownError, GetDefaultStatusType(UnknownError), L"Pump", 20},
                                 {UnknownWarning, GetDefaultStatusType(UnknownWarning), L"Door", 22}}),
            parsed.Entries());
  EXPECT_EQ(OPERATION_PRINTING, parsed.result.m_eOperationState);
  EXPECT_EQ(L"Carton", parsed.result.GetValue(CurrentJob).m_value.ToString());
  EXPECT_EQ(16, parsed.result.GetValue(TotalProductCount).m_value.m_nValue);

  // State names must match exactly, so a lower-case printing and an empty State both read as not
  // accessible.
  const std::pair<const char*, EOperationState> states[] = {
      {"Paused", OPERATION_PAUSED},           {"Ready", OPERATION_ONLINE},
      {"Diagnostics", OPERATION_BUSY},        {"None", OPERATION_OFFLINE},
      {"printing", OPERATION_NOT_ACCESSIBLE}, {"", OPERATION_NOT_ACCESSIBLE},
  };
  for (const auto& [pszState, eState] : states) {
    TParsed state(CDiagraphOPCUACommandSenderStatus(),
                  std::string("<StatusData State='") + pszState + "'></StatusData>");
    EXPECT_EQ(eState, state.result.m_eOperationState) << pszState;
  }
  // With no State attribute, the state stays unknown and no device parameter is added at all.
  TParsed silent(CDiagraphOPCUACommandSenderStatus(), "<StatusData></StatusData>");
  EXPECT_EQ(OPERATION_UNKNOWN, silent.result.m_eOperationState);
  EXPECT_TRUE(silent.result.m_vecDeviceParameters.empty());

  // A start tag left open fails the parse, leaving one SyntaxError entry whose native code is
  // 0xFFFFFFFF.
  TParsed broken(CDiagraphOPCUACommandSenderStatus(), "<StatusData><StatusList></StatusData>");
  EXPECT_EQ(SENDER_FAILED, broken.dwAnswer);
  EXPECT_EQ(
      std::vector<TEntry>({{SyntaxError, GetDefaultStatusType(SyntaxError), L"Start-end tags mismatch", 0xFFFFFFFF}}),
      broken.Entries());
}

TEST(DiagraphConsumables, EightCartridgesWithLevelsAndLocalExpiryDates) {
  CTimeZone utc("UTC0");
  std::string strHeads;
  // Nine heads with levels 10 to 90. Only eight are kept, so the ninth is dropped and Cartridge8
  // reads 80, in percent.
  for (int n = 1; n <= 9; ++n) strHeads += "<PrintHead InkLevel='" + std::to_string(n * 10) + "'/>";
  TParsed nine(CDiagraphOPCUACommandSenderConsumables(), "<ConsumableData>" + strHeads + "</ConsumableData>");
  ASSERT_EQ(8u, nine.result.m_vecConsumableParameters.size());
  EXPECT_EQ(Cartridge8, nine.result.m_vecConsumableParameters[7].m_eConsumable);
  EXPECT_EQ(80, nine.result.GetConsumableLevel(Cartridge8).m_value.m_nValue);
  EXPECT_EQ(UNIT_PERCENT, nine.result.GetConsumableLevel(Cartridge1).m_value.m_eUnit);

  // The expiry is in seconds since 1970: 86400 is one day, 1970-1-2 in UTC, and the negative -5
  // adds no parameter. Each entry prints as consumable number, parameter number and value, so the
  // first head gives one date and the third gives its level before its date.
  TParsed dates(CDiagraphOPCUACommandSenderConsumables(),
                "<ConsumableData><PrintHead InkExpirationDate='86400'/><PrintHead InkExpirationDate='-5'/>"
                "<PrintHead InkExpirationDate='1798761600' InkLevel='3'/></ConsumableData>");
  std::vector<std::wstring> vecValues;
  for (const TConsumableParameter& parameter : dates.result.m_vecConsumableParameters)
    vecValues.push_back(std::to_wstring(parameter.m_eConsumable) + L"." + std::to_wstring(parameter.m_eParameter) +
                        L"=" + parameter.m_value.ToString());
  EXPECT_EQ(std::vector<std::wstring>({L"5.2=1970-1-2", L"7.1=3", L"7.2=2027-1-1"}), vecValues);
  // The date is kept with the date value type rather than as plain text.
  EXPECT_EQ(VALUE_TYPE_DATE, dates.result.m_vecConsumableParameters[0].m_value.m_eValueType);
}

// 86400 seconds is midnight at the start of 1970-01-02 UTC. Five hours west it is still the first;
// nine hours east it is 09:00 on the second. Times before 1970, such as -1 or a whole day back,
// give no value.
TEST(DiagraphConsumables, TheDateIsTheMachinesLocalDate) {
  const std::pair<const char*, std::wstring> cases[] = {
      {"UTC0", L"1970-1-2"}, {"EST5", L"1970-1-1"}, {"JST-9", L"1970-1-2"}};
  for (const auto& [pszZone, strDate] : cases) {
    CTimeZone zone(pszZone);
    EXPECT_EQ(strDate, DiagraphExpiryDate(86400).value_or(L"(none)")) << pszZone;
  }
  CTimeZone utc("UTC0");
  EXPECT_FALSE(DiagraphExpiryDate(-1).has_value());
  EXPECT_FALSE(DiagraphExpiryDate(-86400).has_value());
}

TEST(DiagraphConfiguration, TheFirmwareEvenWhenEmpty) {
  // A Firmware attribute, even an empty one, gives a FirmwareVersion parameter with empty text.
  // Without the attribute the parse still succeeds, but adds no parameter.
  TParsed empty(CDiagraphOPCUACommandSenderConfiguration(), "<ConfigurationData Firmware=''></ConfigurationData>");
  const TDeviceParameter firmware = empty.result.GetValue(FirmwareVersion);
  EXPECT_EQ(FirmwareVersion, firmware.m_eParameter);
  EXPECT_EQ(L"", firmware.m_value.ToString());
  TParsed none(CDiagraphOPCUACommandSenderConfiguration(), "<ConfigurationData></ConfigurationData>");
  EXPECT_EQ(SENDER_DONE, none.dwAnswer);
  EXPECT_TRUE(none.result.m_vecDeviceParameters.empty());
}

TEST(DiagraphBlock, StatusNumbersLevelsAndTheCodeOfTheOperationState) {
  TStatusResult result;
  // Adjacent repeats merge, so 3, 3, 7, 3 give 3, 7, 3. The unknown warning and error become 51
  // and 50, and the syntax error added through AddStatus puts no number in the block. A level of
  // 40 for Cartridge3 lands in the third slot as 10040, and every other slot stays 10101.
  for (DWORD dwCode : {3u, 3u, 7u, 3u}) result.AddStatusEntry(InkLow, STATUS_TYPE_WARNING, L"", dwCode);
  result.AddStatusEntry(UnknownWarning, STATUS_TYPE_WARNING, L"", 22);
  result.AddStatusEntry(UnknownError, STATUS_TYPE_ERROR, L"", 20);
  result.AddStatus(SyntaxError, L"bad");
  result.AddConsumableValue(Cartridge3, Level, TParameterValue(int64_t(40), UNIT_PERCENT));
  result.AddValue(CurrentJob, TParameterValue(L"Carton"));
  TPrinterStatus status = Convert(result);
  EXPECT_EQ(std::vector<SHORT>({3, 7, 3, 51, 50, 0}), Numbers(status, 6));
  EXPECT_EQ(3, status.nStatusCode);
  EXPECT_EQ(std::vector<WORD>({10101, 10101, 10040, 10101, 10101, 10101, 10101, 10101}),
            std::vector<WORD>(status.awLevels, status.awLevels + 8));
  EXPECT_STREQ("Carton", status.szJobName);

  // The status code follows the operation state alone, while the first native code stays 3 for
  // every state.
  const std::pair<EOperationState, LONG> codes[] = {
      {OPERATION_UNKNOWN, 3}, {OPERATION_BUSY, -5},     {OPERATION_OFFLINE, 52},        {OPERATION_ONLINE, 0},
      {OPERATION_PAUSED, 53}, {OPERATION_PRINTING, -3}, {OPERATION_NOT_ACCESSIBLE, -1},
  };
  for (const auto& [eState, nCode] : codes) {
    result.m_eOperationState = eState;
    status = Convert(result);
    EXPECT_EQ(nCode, status.nStatusCode) << eState;
    EXPECT_EQ(3, status.anNativeCodes[0]) << eState;
  }

  // Fourteen alternating codes: the block holds the first twelve.
  TStatusResult many;
  // The codes alternate between 2 and 11 so that no two neighbours merge. Slot 10 holds the
  // eleventh code, 2, and slot 11 the twelfth, 11.
  for (DWORD n = 1; n <= 14; ++n) many.AddStatusEntry(OutOfInk, STATUS_TYPE_ERROR, L"", n % 2 ? 2 : 11);
  const TPrinterStatus manyStatus = Convert(many);
  EXPECT_EQ(2, manyStatus.anNativeCodes[10]);
  EXPECT_EQ(11, manyStatus.anNativeCodes[11]);
}

// FindCommand names the command that starts the data: 1001 FileTransfer, 1002 ProductObject, 1003
// Print and 1004 the dictionary. GetCommandLength runs through the closing tag and its line feed
// if one follows. So the 36-byte file transfer plus its line feed gives 37, and with no closing
// tag yet the whole 19 bytes count.
TEST(DiagraphJobStream, EachXmlCommandRunsThroughItsClosingTagAndLineFeed) {
  TParseHandlerDiagraphOPCUA parser;
  parser.RegisterCommands();
  const struct {
    const char* pszName;
    std::string strData;
    DWORD dwId;
    DWORD dwLength;
  } cases[] = {
      {"a file transfer, then a print", "<FileTransfer a='1'>x</FileTransfer>\n<Print>p</Print>\n", 1001, 37},
      {"the print after it", "<Print>p</Print>\n", 1003, 17},
      {"a closing tag without its line feed", "<Print>p</Print>", 1003, 16},
      {"a print head taken as a print", "<PrintHead/><Print>p</Print>\nrest", 1003, 29},
      {"no closing tag yet", "<ProductObject>half", 1002, 19},
      {"the dictionary", "<DictionaryOfString_String></DictionaryOfString_String>\n", 1004, 56},
  };
  // Because <PrintHead/> starts with <Print, it is found as a Print command, and its length, 12
  // plus 17 = 29, reaches through the next closing Print tag and its line feed.
  for (const auto& c : cases) {
    const BYTE* pData = reinterpret_cast<const BYTE*>(c.strData.data());
    DWORD dwId = 0, dwSkip = 0;
    ASSERT_TRUE(parser.FindCommand(pData, static_cast<DWORD>(c.strData.size()), dwId, dwSkip)) << c.pszName;
    EXPECT_EQ(c.dwId, dwId) << c.pszName;
    DWORD dwLength = 0;
    EXPECT_TRUE(parser.GetCommandLength(pData, static_cast<DWORD>(c.strData.size()), dwId, dwLength)) << c.pszName;
    EXPECT_EQ(c.dwLength, dwLength) << c.pszName;
  }
  // The settings record goes to the core's record handling; the other markers only vanish.
  EXPECT_EQ(2u, parser.GetCommand(1)->m_nFunction);
  for (DWORD dwId = 2; dwId <= 4; ++dwId) {
    EXPECT_EQ(0u, parser.GetCommand(dwId)->m_nFunction) << dwId;
    EXPECT_EQ(6u, parser.GetCommand(dwId)->m_nFlags) << dwId;
  }
  EXPECT_EQ(3003u, parser.GetCommand(1003)->m_nFunction);
  EXPECT_EQ(10u, parser.GetCommand(1003)->m_nFlags);
}

}  // namespace
