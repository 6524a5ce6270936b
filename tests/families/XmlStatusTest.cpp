// The XML status protocol at unit level: the request, the framing of replies, the parsing of a
// StatusResponse into the poll's result and the status block, on a fake port with a fake clock.

#include "xml/xmlstatus/CXMLCommandSenderStatus.h"
#include "xml/xmlstatus/CXMLPortReader.h"
#include "xml/xmlstatus/TXMLPrinterHandlerClass.h"
#include "xml/xmlstatus/XmlStatusWords.h"

#include "Exception.h"
#include "StatusTexts.h"
#include "TestHandler.h"

#include "FamilyTestHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The declaration the reader frames behind, with the CRLF sent after it; Response() and the
// framing cases below put it in front of each StatusResponse.
const char DECLARATION[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// A full query on a fake port whose reads deliver the given replies in turn.
struct TXmlQuery {
  // The handler under test, on a fake system whose read queue, tick counter and written bytes are
  // what the tests inspect after the poll.
  TTestHandler<TXMLPrinterHandlerClass> test{100};
  TStatusRequest request;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  // The context holds pointers to this object's own members, so a TXmlQuery must stay where it was
  // built; the tests only use it in place or as a temporary.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  DWORD dwElapsedMs = 0;

  // Runs a whole poll in the constructor. Each reply becomes one queued read, delivered in order,
  // so an empty vector gives a printer that never answers.
  explicit TXmlQuery(std::vector<std::string> vecReplies, BYTE bQuick = 0, const wchar_t* pszResponseType = L"") {
    for (std::string& strReply : vecReplies) test.pSystem->m_dqReads.push_back({strReply});
    request.m_bQuick = bQuick;
    request.m_strResponseType = pszResponseType;
    request.m_dwBiDirType = 100;
    // Time is read from the fake tick, so any waiting inside the poll shows up in dwElapsedMs
    // without real sleeping.
    const DWORD dwStart = test.pSystem->m_dwTick;
    test.pHandler->GetStatusFromPrinter(request, context, 5);
    dwElapsedMs = test.pSystem->m_dwTick - dwStart;
  }
};

// A StatusResponse document around the given elements.
std::string Response(const std::string& strInner) {
  // The trailing CRLF lies behind the end tag, so it stays outside the frame the reader cuts out.
  return std::string(DECLARATION) + "<StatusResponse>" + strInner + "</StatusResponse>\r\n";
}

// The frame parsed alone; the answer of ParseResponse goes to *pdwAnswer.
TStatusResult Parse(const std::string& strFrame, DWORD* pdwAnswer = nullptr) {
  TStatusResult result;
  TPrinterStatus status{};
  DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
  TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
  TXMLStatusResult data;
  // ParseResponse is called straight on the text, with no port or reader, so framing plays no part
  // here. The tests read its answer as SENDER_DONE or SENDER_FAILED.
  const DWORD dwAnswer = CXMLCommandSenderStatus(1).ParseResponse(strFrame, context, data);
  if (pdwAnswer) *pdwAnswer = dwAnswer;
  return result;
}

// Writes one P element and adds a Unit attribute only when a unit is given. For example,
// Parameter("Level", "12") gives <P Id="Level" Value="12"/>.
std::string Parameter(const std::string& strId, const std::string& strValue, const std::string& strUnit = "") {
  return "<P Id=\"" + strId + "\" Value=\"" + strValue + "\"" + (strUnit.empty() ? "" : " Unit=\"" + strUnit + "\"") +
         "/>";
}

// The request asks for type full unless the quick flag is set. The response type "status3" leaves
// the text unchanged, as all four combinations below show.
TEST(XmlStatusRequest, TheQuickFlagAloneChoosesBasicOrFull) {
  const std::string strFull =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<StatusRequest xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:noNamespaceSchemaLocation=\"request.xsd\">\r\n"
      "  <version>2.2</version>\r\n"
      "  <type>full</type>\r\n"
      "  <language>English</language>\r\n"
      "</StatusRequest>\r\n";
  std::string strBasic = strFull;
  // The first "full" in the text is the one in the type element, because neither the declaration
  // nor the schema attributes contain that word.
  strBasic.replace(strBasic.find("full"), 4, "basic");
  // No replies are queued, so the poll fails. The request has been written by then, and only the
  // written bytes are compared.
  EXPECT_EQ(strFull, TXmlQuery({}, 0).test.pSystem->m_strWritten);
  EXPECT_EQ(strFull, TXmlQuery({}, 0, L"status3").test.pSystem->m_strWritten);
  EXPECT_EQ(strBasic, TXmlQuery({}, 1).test.pSystem->m_strWritten);
  EXPECT_EQ(strBasic, TXmlQuery({}, 1, L"status3").test.pSystem->m_strWritten);
}

// The reader needs the newest declaration and a closed StatusResponse after it. The frame runs
// from the start tag to the end tag, so the declaration, the CRLF and later bytes are left out. A
// response before the newest declaration does not count, and tags match case-sensitively.
TEST(XmlStatusReader, FramesTheResponseBehindTheNewestDeclaration) {
  const std::string strResponse = "<StatusResponse><OperationState>online</OperationState></StatusResponse>";
  const struct {
    const char* pszName;
    std::string strData;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"whole", DECLARATION + strResponse + "\r\n", true, strResponse},
      {"bytes behind the frame", DECLARATION + strResponse + "\r\n<?xm", true, strResponse},
      {"not closed yet", DECLARATION + strResponse.substr(0, strResponse.size() - 3), false, ""},
      {"no declaration", strResponse, false, ""},
      {"declaration only", DECLARATION, false, ""},
      {"an older reply cut short", std::string(DECLARATION) + "<StatusResponse><Oper" + DECLARATION + strResponse,
       true, strResponse},
      {"a response before the newest declaration", DECLARATION + strResponse + DECLARATION, false, ""},
      {"case matters", std::string(DECLARATION) + "<statusresponse></statusresponse>", false, ""},
  };
  // Built with null arguments; ReaderFrame only has it frame the given bytes.
  CXMLPortReader reader(nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    const std::optional<std::string> frame = ReaderFrame(reader, c.strData, 0);
    EXPECT_EQ(c.bComplete, frame.has_value()) << c.pszName;
    if (frame) {
      EXPECT_EQ(c.strFrame, *frame) << c.pszName;
    }
  }
}

TEST(XmlStatusReader, AReplyInPiecesIsParsedOnceWhole) {
  const std::string strReply = Response("<OperationState>paused</OperationState>");
  // The reply is split at bytes 10 and 40 into three reads. Only the third read completes a frame,
  // and the result shows the state parsed from the whole reply.
  TXmlQuery query({strReply.substr(0, 10), strReply.substr(10, 30), strReply.substr(40)});
  EXPECT_EQ(OPERATION_PAUSED, query.result.m_eOperationState);
  // With no Statuses element in the reply, the status code stays 0.
  EXPECT_EQ(0, query.status.nStatusCode);
}

TEST(XmlStatusReader, ASilentPrinterIsNotAccessibleAfterTwentySeconds) {
  // With nothing to read, the poll runs to its limit on the fake clock and marks the printer not
  // accessible. The status code and the first native code are both -1.
  TXmlQuery query({});
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
  EXPECT_EQ(-1, query.status.nStatusCode);
  EXPECT_EQ(-1, query.status.anNativeCodes[0]);
  // The upper bound lets the last wait end after 20 s, but by less than 2 s.
  EXPECT_GE(query.dwElapsedMs, 20000u);
  EXPECT_LT(query.dwElapsedMs, 22000u);
}

TEST(XmlStatusWords, Tables) {
  // Operation-state words must match exactly. A capitalised or empty word is not in the table and
  // gives OPERATION_NOT_ACCESSIBLE.
  const std::pair<const wchar_t*, EOperationState> states[] = {
      {L"unknown", OPERATION_UNKNOWN}, {L"busy", OPERATION_BUSY},         {L"offline", OPERATION_OFFLINE},
      {L"online", OPERATION_ONLINE},   {L"paused", OPERATION_PAUSED},     {L"printing", OPERATION_PRINTING},
      {L"Printing", OPERATION_NOT_ACCESSIBLE}, {L"", OPERATION_NOT_ACCESSIBLE}};
  for (auto [pszWord, eState] : states) EXPECT_EQ(eState, XmlOperationStateFromString(pszWord)) << pszWord;
  // Status-type words fall back to STATUS_TYPE_ERROR for an empty or capitalised word.
  const std::pair<const wchar_t*, EStatusType> types[] = {
      {L"errorFatal", STATUS_TYPE_ERROR_FATAL}, {L"info", STATUS_TYPE_INFO},       {L"hidden", STATUS_TYPE_HIDDEN},
      {L"warning", STATUS_TYPE_WARNING}, {L"warningStopped", STATUS_TYPE_WARNING_STOPPED},
      {L"error", STATUS_TYPE_ERROR},     {L"", STATUS_TYPE_ERROR},                 {L"Warning", STATUS_TYPE_ERROR}};
  for (auto [pszWord, eType] : types) EXPECT_EQ(eType, XmlStatusTypeFromString(pszWord)) << pszWord;
  const wchar_t* const units[] = {L"", L"percent", L"picolitres", L"ppm", L"picolitresPerPrint", L"meters",
                                  L"mililitres", L"minutes", L"volts", L"inches", L"hours"};
  // The unit table is listed in lookup order, so each word's index is its value: the empty word
  // gives 0 and "percent" gives 1.
  for (DWORD dwUnit = 0; dwUnit < std::size(units); ++dwUnit)
    EXPECT_EQ(dwUnit, XmlParameterUnitFromString(units[dwUnit])) << units[dwUnit];
  // Only the exact spellings in the table are found; "millilitres" and "m" give UNIT_NONE.
  EXPECT_EQ(UNIT_NONE, XmlParameterUnitFromString(L"millilitres"));
  EXPECT_EQ(UNIT_NONE, XmlParameterUnitFromString(L"m"));

  EXPECT_EQ(Level, XmlParameterIDFromString(L"Level"));
  EXPECT_EQ(TotalJetRunTime, XmlParameterIDFromString(L"TotalJetRunTime"));
  // Id lookups are case-sensitive and give 0 for a word they do not know.
  EXPECT_EQ(0u, XmlParameterIDFromString(L"level"));
  EXPECT_EQ(Ink, XmlConsumableIDFromString(L"Ink"));
  EXPECT_EQ(InkExpiryDate, XmlConsumableIDFromString(L"InkExpiryDate"));
  EXPECT_EQ(0u, XmlConsumableIDFromString(L"Cartridge9"));

  // The generic status texts, as the printers write them.
  const std::pair<DWORD, const wchar_t*> texts[] = {{0, L"Undefined"}, {1, L"Offline"}, {9, L"Communication error"},
                                                    {23, L"Paper out"}, {62, L"Temperature error"}};
  // Each text round-trips: GenericStatusText gives the printer's wording for the code, and
  // FindGenericStatus maps that wording back to the same id.
  for (auto [dwCode, pszText] : texts) {
    EXPECT_STREQ(pszText, GenericStatusText(dwCode));
    EStatusID eID = Offline;
    EXPECT_TRUE(FindGenericStatus(pszText, eID));
    EXPECT_EQ(dwCode, eID);
  }
  EStatusID eID;
  // The reverse lookup matches exactly. The short name of a non-generic id is not found as a
  // generic text.
  EXPECT_FALSE(FindGenericStatus(L"paper out", eID));
  EXPECT_FALSE(FindGenericStatus(EStatusIDToShortString(KBA_ControllerReady), eID));
}

TEST(XmlStatusParser, OperationStateAndStatusMessages) {
  TStatusResult printing = Parse(Response("<OperationState>printing</OperationState>"));
  EXPECT_EQ(OPERATION_PRINTING, printing.m_eOperationState);
  EXPECT_TRUE(printing.m_vecStatus.empty());
  // A capitalised word is not in the state table, and neither is an empty element; both give
  // OPERATION_NOT_ACCESSIBLE.
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, Parse(Response("<OperationState>Printing</OperationState>")).m_eOperationState);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, Parse(Response("<OperationState/>")).m_eOperationState);
  EXPECT_EQ(OPERATION_UNKNOWN, Parse(Response("")).m_eOperationState);  // left as it was

  // Each S element becomes one status, except an element with no Message, which is dropped: eight
  // elements give seven entries.
  TStatusResult statuses = Parse(Response(
      "<Statuses>"
      "<S Message=\"Paper out\" Type=\"info\"/>"
      "<S Message=\"Nozzle dry\" Type=\"warning\"/>"
      "<S Message=\"Nozzle wet\"/>"
      "<S Type=\"warning\"/>"
      "<S Message=\"Undefined\"/>"
      "<S Message=\"Head moving\" Type=\"hidden\"/>"
      "<S Message=\"Stopped\" Type=\"warningStopped\"/>"
      "<S Message=\"Broken\" Type=\"errorFatal\"/>"
      "</Statuses>"));
  // A message that is a generic text takes that id and its default type, whatever its Type
  // attribute says. Any other message takes UnknownWarning for warning and warningStopped,
  // UnknownInfo for hidden, and UnknownError otherwise. It keeps its written type, or gets the
  // error type when none is written.
  const struct {
    EStatusID eID;
    EStatusType eType;
    const wchar_t* pszText;
  } expected[] = {
      {PaperOut, GetDefaultStatusType(PaperOut), L"Paper out"},
      {UnknownWarning, STATUS_TYPE_WARNING, L"Nozzle dry"},
      {UnknownError, STATUS_TYPE_ERROR, L"Nozzle wet"},
      {static_cast<EStatusID>(0), GetDefaultStatusType(0), L"Undefined"},
      {UnknownInfo, STATUS_TYPE_HIDDEN, L"Head moving"},
      {UnknownWarning, STATUS_TYPE_WARNING_STOPPED, L"Stopped"},
      {UnknownError, STATUS_TYPE_ERROR_FATAL, L"Broken"},
  };
  // ASSERT stops the test before the loop could index past the parsed entries.
  ASSERT_EQ(std::size(expected), statuses.m_vecStatus.size());
  for (size_t i = 0; i < std::size(expected); ++i) {
    const TStatusEntry& entry = statuses.m_vecStatus[i];
    EXPECT_EQ(expected[i].eID, entry.m_eID) << i;
    EXPECT_EQ(expected[i].eType, entry.m_eType) << i;
    EXPECT_EQ(expected[i].pszText, entry.m_strHardwareDescription) << i;
    // Statuses read from XML carry no native code.
    EXPECT_EQ(NO_NATIVE_CODE, entry.m_nNativeCode) << i;
  }
}

TEST(XmlStatusParser, ParametersByTheirValueType) {
  // Integer parameters truncate toward zero: 87.9 gives 87 and -42.9 gives -42. A repeated device
  // id keeps its first value, so Unheard and the P without an Id share id 0 and 7.5 stays. The
  // second FirmwareVersion and the consumable's "yesterday" are dropped the same way.
  TStatusResult result = Parse(Response(
      "<Parameters>" + Parameter("Level", "87.9", "percent") + Parameter("ConsumptionRate", "0.25", "ppm") +
      Parameter("FirmwareVersion", "V2.1b") + Parameter("FirmwareVersion", "V3") + Parameter("ExpiryDate", "2027-01") +
      Parameter("JobSelectionDate", "2026-12-15T01:02:03") + Parameter("Unheard", "7.5") + "<P Value=\"1\"/>" +
      Parameter("TotalPrintCount", "-42.9") +
      "</Parameters><Consumables><C Id=\"Ink\">" + Parameter("ExpiryDate", "31.12.2027") +
      Parameter("Level", "50", "percent") + Parameter("Level", "40", "percent") +
      Parameter("JobSelectionDate", "yesterday") + "</C><C Id=\"Toner\">" + Parameter("Level", "3") +
      "</C><C>" + Parameter("Level", "9") + "</C></Consumables>"));

  const TParameterValue level = result.GetValue(Level).m_value;
  EXPECT_EQ(VALUE_TYPE_INTEGER, level.m_eValueType);
  EXPECT_EQ(87, level.m_nValue);
  EXPECT_EQ(UNIT_PERCENT, level.m_eUnit);
  const TParameterValue rate = result.GetValue(ConsumptionRate).m_value;
  EXPECT_EQ(VALUE_TYPE_FLOAT, rate.m_eValueType);
  EXPECT_DOUBLE_EQ(0.25, rate.m_dValue);
  EXPECT_EQ(UNIT_PPM, rate.m_eUnit);
  EXPECT_EQ(VALUE_TYPE_STRING, result.GetValue(FirmwareVersion).m_value.m_eValueType);
  EXPECT_EQ(L"V2.1b", result.GetValue(FirmwareVersion).m_value.m_strValue);  // the first value stays
  EXPECT_EQ(-42, result.GetValue(TotalPrintCount).m_value.m_nValue);        // toward zero
  const TParameterValue unheard = result.GetValue(static_cast<EParameterID>(0)).m_value;
  EXPECT_EQ(VALUE_TYPE_FLOAT, unheard.m_eValueType);
  EXPECT_DOUBLE_EQ(7.5, unheard.m_dValue);
  // The job selection date goes to the device, inside a consumable too; the first one stays.
  EXPECT_EQ(VALUE_TYPE_DATETIME, result.GetValue(JobSelectionDate).m_value.m_eValueType);
  EXPECT_EQ(L"2026-12-15T01:02:03", result.GetValue(JobSelectionDate).m_value.m_strDateTime);

  // Consumable parameters keep duplicates and their order, so both of Ink's levels appear. A
  // top-level ExpiryDate is filed under consumable 0, while the Toner level and the level of the C
  // without an Id land among the device parameters.
  std::vector<std::tuple<DWORD, DWORD, std::wstring>> vecConsumables;
  for (const TConsumableParameter& parameter : result.m_vecConsumableParameters)
    vecConsumables.emplace_back(parameter.m_eConsumable, parameter.m_eParameter, parameter.m_value.ToString());
  const std::vector<std::tuple<DWORD, DWORD, std::wstring>> vecExpected = {
      {0, ExpiryDate, L"2027-01"}, {Ink, ExpiryDate, L"31.12.2027"}, {Ink, Level, L"50"},
      {Ink, Level, L"40"},
  };
  EXPECT_EQ(vecExpected, vecConsumables);
  // Index 1 is Ink's "31.12.2027", which the parser types as a date.
  EXPECT_EQ(VALUE_TYPE_DATE, result.m_vecConsumableParameters[1].m_value.m_eValueType);
  // Level, rate, firmware, date, 0 and count; an unknown consumable's level is the device's, which
  // has one already.
  EXPECT_EQ(6u, result.m_vecDeviceParameters.size());
}

// Only a StatusResponse root makes Statuses and OperationState count. Parameters are taken under
// any root, and the answer is still SENDER_DONE.
TEST(XmlStatusParser, ParametersWithoutAStatusResponseStillCount) {
  DWORD dwAnswer = 0;
  TStatusResult result =
      Parse("<Other><Statuses><S Message=\"Paper out\"/></Statuses><OperationState>online</OperationState>"
            "<Parameters>" + Parameter("Level", "12") + "</Parameters></Other>",
            &dwAnswer);
  EXPECT_EQ(SENDER_DONE, dwAnswer);
  EXPECT_TRUE(result.m_vecStatus.empty());
  EXPECT_EQ(OPERATION_UNKNOWN, result.m_eOperationState);
  EXPECT_EQ(12, result.GetValue(Level).m_value.m_nValue);
}

TEST(XmlStatusParser, AMalformedDocumentIsASyntaxError) {
  // dwAnswer starts as SENDER_DONE, so seeing SENDER_FAILED proves that Parse wrote it.
  DWORD dwAnswer = SENDER_DONE;
  // The unclosed Statuses makes the document ill-formed. The XML parser's message becomes the
  // description of a single SyntaxError status.
  TStatusResult result = Parse("<StatusResponse><Statuses></StatusResponse>", &dwAnswer);
  EXPECT_EQ(SENDER_FAILED, dwAnswer);
  ASSERT_EQ(1u, result.m_vecStatus.size());
  EXPECT_EQ(SyntaxError, result.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"Start-end tags mismatch", result.m_vecStatus[0].m_strHardwareDescription);
}

// Through Parse, a failed number conversion is not caught, so the exception's own text reaches the
// test. The text names stod even for the integer parameter Level. Empty, inf and nan values fail,
// and so do values outside the 64-bit integer range.
TEST(XmlStatusParser, ANumberThatIsNoneFailsWithTheConversionsText) {
  const struct {
    std::string strParameter;
    const char* pszText;
  } cases[] = {
      {Parameter("Level", "abc"), "invalid stod argument"},
      {Parameter("Level", ""), "invalid stod argument"},
      {Parameter("ConsumptionRate", "1e999"), "stod argument out of range"},
      {Parameter("ConsumptionRate", "inf"), "stod argument out of range"},
      {Parameter("ConsumptionRate", "nan"), "stod argument out of range"},
      {Parameter("Level", "1e19"), "stod argument out of range"},  // no 64-bit integer
      {Parameter("Level", "-9.3e18"), "stod argument out of range"},
  };
  for (const auto& c : cases) {
    TStatusResult result;
    try {
      result = Parse(Response("<Statuses><S Message=\"Paper out\"/></Statuses><Parameters>" + c.strParameter +
                              "</Parameters>"));
      // Reaching this line means the conversion threw nothing.
      ADD_FAILURE() << c.strParameter;
    } catch (const std::exception& e) {
      EXPECT_STREQ(c.pszText, e.what()) << c.strParameter;
    }
  }
  // The lowest 64-bit value itself converts and is stored unchanged.
  EXPECT_EQ(INT64_MIN, Parse(Response("<Parameters>" + Parameter("Level", "-9.2233720368547758e18") +
                                      "</Parameters>")).GetValue(Level).m_value.m_nValue);
}

// In a full poll the same conversion error is caught. The status read before it stays, a
// SyntaxError carrying the conversion's text is appended, and the poll ends as not accessible with
// -1 codes.
TEST(XmlStatusParser, AConversionErrorFailsThePollWithItsText) {
  TXmlQuery query({Response("<OperationState>online</OperationState><Statuses><S Message=\"Paper low\"/></Statuses>"
                            "<Parameters>" + Parameter("Level", "abc") + "</Parameters>")});
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
  ASSERT_EQ(2u, query.result.m_vecStatus.size());
  EXPECT_EQ(PaperLow, query.result.m_vecStatus[0].m_eID);  // what came before stays
  EXPECT_EQ(SyntaxError, query.result.m_vecStatus[1].m_eID);
  EXPECT_EQ(L"invalid stod argument", query.result.m_vecStatus[1].m_strHardwareDescription);
  EXPECT_EQ(-1, query.status.nStatusCode);
  EXPECT_EQ(-1, query.status.anNativeCodes[0]);
}

// All fourteen statuses stay in the result, but the block holds only PRINTER_STATUS_NATIVE_CODES
// codes, taken in order, and nStatusCode repeats the first. "Paper out" gives 23 and "Offline"
// gives 1, the same codes the texts test pairs with those words.
TEST(XmlStatusBlock, TheFirstTwelveEntriesAreThePrinterNumbers) {
  std::string strStatuses;
  const char* const messages[] = {"Paper out", "Cover open", "Ink low",  "Busy",    "Paused",   "Error",   "Head open",
                                  "Ribbon low", "Memory low", "Offline", "Shutdown", "Cleaning", "Paper jam", "Nozzle"};
  for (const char* pszMessage : messages) strStatuses += std::string("<S Message=\"") + pszMessage + "\"/>";
  TXmlQuery query({Response("<Statuses>" + strStatuses + "</Statuses>")});
  EXPECT_EQ(14u, query.result.m_vecStatus.size());
  const SHORT anExpected[PRINTER_STATUS_NATIVE_CODES] = {23, 33, 47, 5, 7, 8, 32, 25, 30, 1, 2, 6};
  for (size_t i = 0; i < PRINTER_STATUS_NATIVE_CODES; ++i) EXPECT_EQ(anExpected[i], query.status.anNativeCodes[i]) << i;
  EXPECT_EQ(23, query.status.nStatusCode);
  for (WORD wLevel : query.status.awLevels) EXPECT_EQ(0, wLevel);  // the words behind the list are untouched

  // With an empty Statuses element, the status code is 0.
  TXmlQuery none({Response("<Statuses></Statuses>")});
  EXPECT_EQ(0, none.status.nStatusCode);
}

// A state with no sender makes CreateStateClassFromEnum throw a CException naming the state, and a
// value outside the enum is named "Unknown: 7". The delete only runs if nothing was thrown, so a
// returned sender is freed before the failure is recorded.
TEST(XmlStatusMachine, StatesWithoutASenderAreUnknownCommands) {
  CXMLMachine machine;
  for (auto [eState, pszText] : {std::pair{XML_Exit, "Unknown command: Exit"}, {XML_Error, "Unknown command: Error"},
                                 {static_cast<EXML_CS>(7), "Unknown command: Unknown: 7"}}) {
    try {
      delete machine.CreateStateClassFromEnum(eState);
      ADD_FAILURE() << pszText;
    } catch (const CException& e) {
      EXPECT_STREQ(pszText, e.GetMessage());
    }
  }
  // EXML_CSToString gives the state's name without its XML_ prefix.
  EXPECT_EQ("StatusFull", EXML_CSToString(XML_StatusFull));
}

}  // namespace
