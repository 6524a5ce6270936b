// DCP printers at unit level: the status code table, the messages, the reply reader, the status
// parsers and chains, and the job-command handling of the handler on a fake port and clock.

#include "Exception.h"
#include "StatusTexts.h"
#include "TestHandler.h"
#include "xml/dcp/CDCPCommandSenders.h"
#include "xml/dcp/CDCPLaserCommandSenders.h"
#include "xml/dcp/CDCPResponseReader.h"
#include "xml/dcp/DCPFailureCodes.h"
#include "xml/dcp/DCPMessages.h"
#include "xml/dcp/DCPStatusCodes.h"
#include "xml/dcp/TDCPPrinterHandlerClass.h"
#include "xml/dcp/TParseHandlerDCP.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reinterprets the string's own buffer as bytes without copying, so the pointer is valid only
// while that string lives and is unchanged.
const BYTE* Data(const std::string& str) { return reinterpret_cast<const BYTE*>(str.data()); }

// Appends a zero byte after each char, which gives little-endian UTF-16 for ASCII text only. Every
// XML reply in these tests goes through it, so byte offsets are twice the character offsets.
std::string Utf16(const std::string& strText) {
  std::string strBytes;
  for (char c : strText) strBytes += std::string{c, '\0'};
  return strBytes;
}

// Builds a reply-direction envelope: sender Actor1 and receiver QVDR, the reverse of the requests
// BuildEnvelope makes. The trailing CRLF follows "</Envelope>", as it does on the requests.
std::string Envelope(const std::string& strBody) {
  return "<Envelope><Header sender=\"Actor1\" receiver=\"QVDR\"/><Body>" + strBody + "</Body></Envelope>\r\n";
}

// Acknowledges act 50010, the act the Ping request carries. The XML status read waits for this
// answer before it is complete.
std::string PingOk() { return Envelope("<CmdOK act=\"50010\"/>"); }

// An ErrorEvent carrying one StringID. The XML status parser looks that id up in the status code
// table.
std::string Event(const std::string& strId) { return Envelope("<ErrorEvent><StringID>" + strId + "</StringID></ErrorEvent>"); }

// --- The status code and failure code tables ---

TEST(DCPStatusCodes, SpotRowsAndTheDCPRangeNamedAfterTheKeys) {
  // The table is reached through a function, and its row count is pinned exactly. Adding or
  // removing a row breaks this line until the count is updated.
  const auto& table = g_arrDCPStatusCodes();
  ASSERT_EQ(310u, table.size());
  // Every row of the DCP range names its status: "DCP_" and the key.
  for (const TDCPStatusCode& row : table) {
    // The range test uses the enum's numeric order. Only ids placed between the first and last DCP
    // enumerators must follow the "DCP_" plus key naming. Rows mapped to shared ids such as
    // OutOfInk or RibbonLow fall outside that range and are not checked here.
    if (row.eID >= DCP_FLT_SUPPLY_RES_TZ_SNSR && row.eID <= DCP_FAULTDESC_92050) {
      EXPECT_EQ(L"DCP_" + row.strKey, EStatusIDToString(row.eID));
    }
  }
  const struct {
    const wchar_t* pszKey;
    EStatusID eID;
    uint32_t nShort;
    uint64_t nLong;
  } rows[] = {
      {L"FLT_DOOR_OPEN", DCP_FLT_DOOR_OPEN, 914, 914},
      {L"WRN_DOOR_OPEN", DCP_WRN_DOOR_OPEN, 931, 931},
      {L"FLT_REBOOT_ERR_MEMORY_FAILURE", DCP_FLT_REBOOT_ERR_MEMORY_FAILURE, 947, 947},
      {L"FLT_HM_INK_OUT", OutOfInk, 910, 910},
      {L"warning2481", RibbonLow, 2481, 2481},
      {L"fault1601", DCP_fault1601, 1601, 1601},
      {L"FAULTDESC_1027", CommunicationError, 1027, 1027},
      {L"FAULTDESC_72050", DCP_FAULTDESC_72050, 2050, 72050},
      {L"FAULTDESC_75063", DCP_FAULTDESC_75063, 5063, 75063},
      {L"FAULTDESC_92050", DCP_FAULTDESC_92050, 7050, 92050},
  };
  // Each spot row is looked up by its exact key, and then its id, short code and long code are
  // compared. For keys below the five-digit range the two codes are equal. For 72050, 75063 and
  // 92050 the short code differs from the long one.
  for (const auto& r : rows) {
    const TDCPStatusCode* pRow = FindDCPStatusCode(r.pszKey);
    ASSERT_NE(nullptr, pRow) << r.pszKey;
    EXPECT_EQ(r.eID, pRow->eID) << r.pszKey;
    EXPECT_EQ(r.nShort, pRow->nShortCode) << r.pszKey;
    EXPECT_EQ(r.nLong, pRow->nLongCode) << r.pszKey;
  }
  // Pins the numeric value of the last enumerator in the DCP range, so inserting ids before it
  // changes this value.
  EXPECT_EQ(2932, DCP_FAULTDESC_92050);
  EXPECT_EQ(nullptr, FindDCPStatusCode(L"flt_door_open"));  // exact, case included
  // 2001 maps to itself, 75063 to its row's short code 5063, and 7 to 3. The value 3 is also the
  // native code that unknown events get in the parsers below.
  EXPECT_EQ(2001u, DCPShortCodeOfLongCode(2001));
  EXPECT_EQ(5063u, DCPShortCodeOfLongCode(75063));
  EXPECT_EQ(3u, DCPShortCodeOfLongCode(7));
}

TEST(DCPFailureCodes, CodesAndTheirMessages) {
  // The negative literal is cast to its 32-bit unsigned pattern, because the lookup takes
  // uint32_t. Zero has no message and gives a null pointer rather than an empty string.
  EXPECT_STREQ(L"DCP command not supported", DCPFailureMessage(static_cast<uint32_t>(-805240815)));
  EXPECT_STREQ(L"Unable to allocate memory", DCPFailureMessage(0x50030002));
  EXPECT_STREQ(L"CoLOS not connected", DCPFailureMessage(0xE1010005));
  EXPECT_EQ(nullptr, DCPFailureMessage(0));
}

// --- Messages ---

TEST(DCPMessages, RequestsOfBothDialects) {
  // An empty body argument still yields a self-closing element with the act attribute. The
  // header's sender and receiver are the reverse of the replies built by Envelope.
  EXPECT_EQ(L"<Envelope><Header sender=\"QVDR\" receiver=\"Actor1\"/><Body><Ping act=\"50010\"/></Body></Envelope>\r\n",
            BuildEnvelope(L"Ping", L"50010", L""));
  EXPECT_EQ(L"<Envelope><Header sender=\"QVDR\" receiver=\"Actor1\"/><Body><RequestActiveEvents act=\"50000\">"
            L"<EventRequired>ALL</EventRequired></RequestActiveEvents></Body></Envelope>\r\n",
            BuildEnvelope(L"RequestActiveEvents", L"50000", L"<EventRequired>ALL</EventRequired>"));
  // EnvelopeBytes widens each wide character to two little-endian bytes, the same layout Utf16
  // gives for ASCII.
  EXPECT_EQ(std::string("<\0/\0", 4), EnvelopeBytes(L"</"));
  // The JSON-RPC request uses CRLF line breaks and puts the spaces around the colons unevenly.
  // Tests compare it byte for byte, so that exact layout is fixed.
  EXPECT_EQ("{\r\n\"id\": \"VersionsResponse\",\r\n\"jsonrpc\" : \"2.0\",\r\n\"method\" : \"VersionsRequest\"\r\n}",
            BuildJsonRpcRequest("VersionsResponse", "VersionsRequest"));
  // WrapInRoot reads the bytes as UTF-16 pairs. The five bytes give two whole characters, "a" and
  // "b", and the lone fifth byte is discarded.
  EXPECT_EQ(L"<Root>ab</Root>", WrapInRoot(std::string("a\0b\0c", 5)));  // an odd last byte is dropped
}

TEST(DCPMessages, CombinedResponsesAreOneArrayOfTheLines) {
  // Each newline-terminated line becomes one array element. Commas replace the inner line feeds,
  // and the last line feed stays just before the closing bracket.
  EXPECT_EQ("{ \"id\": \"QV_JSON\", \"CombinedResponse\": [{\"a\":1},{\"b\":2},{\"c\":3}\n] }",
            CombineJsonResponses("{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n"));
  rapidjson::Document three;
  ASSERT_FALSE(three.Parse(CombineJsonResponses("{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n").c_str()).HasParseError());
  EXPECT_EQ(3u, three["CombinedResponse"].Size());
  rapidjson::Document gap;
  // An empty line between responses is not skipped, so it yields an empty array slot and the
  // combined text no longer parses.
  EXPECT_TRUE(gap.Parse(CombineJsonResponses("{\"a\":1}\n\n{\"b\":2}\n").c_str()).HasParseError());
}

// --- The reply reader ---

struct TReader {
  CFakeSystem system;
  // The reader is built over the system object with two null collaborators. Only the completeness
  // check and its frame fields are used here.
  CDCPResponseReader reader{&system, nullptr, nullptr};
  // Passes the byte count as int and the state the reader is waiting in. The result says whether
  // the buffered reply is complete for that state.
  bool Check(const std::string& strData, EDCP_CS eState) {
    return reader.CustomCheckFunction(Data(strData), static_cast<int>(strData.size()), eState);
  }
};

TEST(DCPReader, XmlRepliesCompleteOnTheElementTheStateWaitsFor) {
  const struct {
    const char* pszName;
    EDCP_CS eState;
    std::string strReply;
    bool bComplete;
  } cases[] = {
      {"events without the ping's answer", DCP_XML_Status, Event("FLT_DOOR_OPEN") + Event("WRN_DOOR_OPEN"), false},
      {"events and the ping's answer", DCP_XML_Status, Event("FLT_DOOR_OPEN") + PingOk(), true},
      {"only the ping's answer", DCP_XML_Status, PingOk(), true},
      {"another act acknowledged", DCP_XML_Supplies, Envelope("<CmdOK act=\"50002\"/>"), false},
      {"firmware after an event", DCP_XML_Firmware, Event("X") + Envelope("<VersionInformationResponse/>"), true},
      {"a job's failure", DCP_XML_Response, Envelope("<CmdFailed act=\"7\"/>"), true},
      {"a job's acknowledgement", DCP_XML_Response, Envelope("<CmdOK act=\"7\"/>"), true},
      {"split envelope", DCP_XML_State, Envelope("<PackMLStatusUpdateEvent/>").substr(0, 60), false},
      {"19 bytes", DCP_XML_Response, "<Envelope><CmdOK/>", false},
      {"counts", DCP_XML_PrintCounts, Envelope("<CountsUpdateEvent/>"), true},
      {"selected job", DCP_XML_SelectedJob, Envelope("<CurrentJobResponse/>"), true},
  };
  // Each case gets a fresh reader, so no buffered bytes or frame offsets carry over from one case
  // to the next.
  for (const auto& c : cases) {
    TReader r;
    EXPECT_EQ(c.bComplete, r.Check(Utf16(c.strReply), c.eState)) << c.pszName;
  }
  // An envelope from character 5 whose "</Envelope>" starts at character 40: bytes 10 to 102.
  TReader framed;
  // "junk!" is 5 characters, so the envelope starts at byte 10 after widening. "</Envelope>"
  // starts at character 40 and is 11 characters long, so it ends at character 51, which is byte
  // 102. The frame end therefore excludes the trailing CRLF.
  const std::string strEnvelope = "<Envelope><Body><CmdOK/></Body>    </Envelope>";
  ASSERT_EQ(40u, std::string("junk!" + strEnvelope).find("</Envelope>"));
  EXPECT_TRUE(framed.Check(Utf16("junk!" + strEnvelope + "\r\n"), DCP_XML_Response));
  EXPECT_EQ(10, framed.reader.m_nFrameStart);
  EXPECT_EQ(102, framed.reader.m_nFrameEnd);

  TReader unknown;
  // DCP_Error is not a state the reader knows how to wait for, so the check throws instead of
  // returning false.
  EXPECT_THROW(unknown.Check(Utf16(PingOk()), DCP_Error), CException);
}

TEST(DCPReader, JsonRepliesCompleteOnTheAwaitedResponse) {
  // The state query completes only on this exact sequence: the status response, then StartupState,
  // then MachineState. The cases below show that the wrong order and an extra line both leave it
  // incomplete.
  const std::string strStartup = "{\"method\": \"StartupState\", \"params\": [\"booting\"]}\n";
  const std::string strMachine = "{\"method\": \"MachineState\", \"params\": [\"Idle\"]}\n";
  const std::string strState = "{\"id\": \"GetActiveStatusesResponse\", \"result\": []}\n";
  const struct {
    const char* pszName;
    EDCP_CS eState;
    std::string strReply;
    bool bComplete;
  } cases[] = {
      {"one byte", DCP_JSON_Status, "{", false},
      {"the response", DCP_JSON_Firmware, "{\"id\": \"VersionsResponse\", \"result\": []}\n", true},
      {"without its line feed", DCP_JSON_Firmware, "{\"id\": \"VersionsResponse\", \"result\": []}", false},
      {"another response", DCP_JSON_Firmware, "{\"id\": \"BatchCountResponse\", \"result\": 1}\n", false},
      {"no result", DCP_JSON_SelectedJob, "{\"id\": \"SelectedJobResponse\"}\n", false},
      {"a numeric id", DCP_JSON_TotalPrintCount, "{\"id\": 13, \"result\": 1}\n", false},
      {"the startup triple", DCP_JSON_State, strState + strStartup + strMachine, true},
      {"the triple out of order", DCP_JSON_State, strState + strMachine + strStartup, false},
      {"the triple and more", DCP_JSON_State, strState + strStartup + strMachine + strMachine, false},
      {"any result", DCP_JSON_Response, "{\"id\": \"Other\", \"result\": \"ok\"}\n", true},
      {"an error notification", DCP_JSON_Response, "{\"method\": \"ErrorNotification\", \"params\": {}}\n", true},
      {"an empty line between", DCP_JSON_Response, "{\"a\": 1}\n\n{\"result\": 1}\n", false},
      {"a JSON-RPC error", DCP_JSON_Response, "{\"id\": \"X\", \"error\": {\"code\": 1}}\n", false},
  };
  // Unlike the XML cases, the JSON replies are passed as plain bytes without Utf16.
  for (const auto& c : cases) {
    TReader r;
    EXPECT_EQ(c.bComplete, r.Check(c.strReply, c.eState)) << c.pszName;
  }
  // A reply nested far deeper than any thread's stack would allow a recursive parser.
  TReader deep;
  // 200000 unclosed brackets must come back as incomplete without exhausting the stack. This pins
  // a non-recursive or depth-limited scan.
  EXPECT_FALSE(deep.Check("{\"a\": " + std::string(200000, '[') + "}\n", DCP_JSON_Response));
  TReader framed;
  // The object is 39 bytes after the two leading "x" bytes, and its line feed is byte 41. So the
  // frame runs from 2 to 42, includes the line feed and leaves the trailing "yy" outside.
  EXPECT_TRUE(framed.Check("xx{\"id\": \"VersionsResponse\", \"result\": 1}\nyy", DCP_JSON_Firmware));
  EXPECT_EQ(2, framed.reader.m_nFrameStart);
  EXPECT_EQ(42, framed.reader.m_nFrameEnd);
}

// --- The status parsers ---

struct TParse {
  // The context points at these members, so a sender's ParseResponse writes straight into result,
  // status and the three words. TParse must not be copied after the context is built.
  TStatusResult result;
  TPrinterStatus status{};
  DWORD dwStatusWord = 0, dwCall = 0, dwCheck = 0;
  // The field order matters: the pointed-to members are declared above the context, so their
  // addresses are valid when the context is built.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCall, &dwCheck, &result};
  DWORD dwAnswer = 0;
  template <class TSender>
  TParse& Run(const std::string& strReply) {
    TDCPStatusResult data;
    dwAnswer = TSender().ParseResponse(strReply, context, data);
    return *this;
  }
  template <class TSender>
  TParse& RunXml(const std::string& strReply) {
    return Run<TSender>(Utf16(strReply));
  }
};

TEST(DCPXmlStatus, EventsAreDedupedAndPrintHeadPrefixesStripped) {
  // Five events go in. PH2FLT_DOOR_OPEN loses its prefix and duplicates the first event.
  // NO_SUCH_EVENT becomes an UnknownError with native code 3. The empty ErrorEvent and the bare
  // "PH" together leave a single "Missing Error ID" entry, which gives three entries.
  TParse p;
  p.RunXml<CDCPCommandSenderStatus>(Event("FLT_DOOR_OPEN") + Event("PH2FLT_DOOR_OPEN") + Event("NO_SUCH_EVENT") +
                                    Envelope("<ErrorEvent/>") + Event("PH") + PingOk());
  EXPECT_EQ(SENDER_DONE, p.dwAnswer);
  ASSERT_EQ(3u, p.result.m_vecStatus.size());
  EXPECT_EQ(DCP_FLT_DOOR_OPEN, p.result.m_vecStatus[0].m_eID);
  EXPECT_EQ(914u, p.result.m_vecStatus[0].m_nNativeCode);
  EXPECT_EQ(L"FLT_DOOR_OPEN", p.result.m_vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(UnknownError, p.result.m_vecStatus[1].m_eID);
  EXPECT_EQ(3u, p.result.m_vecStatus[1].m_nNativeCode);
  EXPECT_EQ(L"Missing Error ID", p.result.m_vecStatus[2].m_strHardwareDescription);

  TParse broken;
  // An envelope cut off before its end fails the parse instead of yielding an empty result.
  EXPECT_EQ(SENDER_FAILED, broken.RunXml<CDCPCommandSenderStatus>("<Envelope><Body>").dwAnswer);
}

TEST(DCPXmlStatus, SuppliesFirmwareCountsJobAndState) {
  // Builds one SuppliesUpdateEvent with a single id and percentage. The percentage text is
  // inserted as given, so the error cases below can pass empty or non-numeric text.
  auto Supply = [](const std::string& strId, const std::string& strPercent) {
    return Envelope("<SuppliesUpdateEvent><SuppliesInfo><SupplyID>" + strId + "</SupplyID><PercentageRemaining>" +
                    strPercent + "</PercentageRemaining></SuppliesInfo></SuppliesUpdateEvent>");
  };
  TParse supplies;
  // Ids match exactly: CT1_INK_REMAININGS and INK are ignored. That leaves three consumables, with
  // CT1 read as Cartridge1, CT9 as Ink and the ribbon percentage as Ribbon.
  supplies.RunXml<CDCPCommandSenderSupplies>(Supply("CT1_INK_REMAINING", "57") + Supply("CT9_INK_REMAINING", "12") +
                                             Supply("CT1_INK_REMAININGS", "1") + Supply("INK", "2") +
                                             Supply("suppliesUpdateRibbonRemainingPercentage", "33") + PingOk());
  ASSERT_EQ(3u, supplies.result.m_vecConsumableParameters.size());
  EXPECT_EQ(57, supplies.result.GetConsumableLevel(Cartridge1).m_value.m_nValue);
  EXPECT_EQ(UNIT_PERCENT, supplies.result.GetConsumableLevel(Cartridge1).m_value.m_eUnit);
  EXPECT_EQ(12, supplies.result.GetConsumableLevel(Ink).m_value.m_nValue);
  EXPECT_EQ(33, supplies.result.GetConsumableLevel(Ribbon).m_value.m_nValue);

  // Number fields convert with the standard rules and messages; what came before stays.
  const struct {
    const char* pszText;
    const char* pszMessage;
  } bad[] = {{"", "invalid stoi argument"}, {"many", "invalid stoi argument"}, {"99999999999", "stoi argument out of range"}};
  // The conversion exception escapes ParseResponse uncaught. The CT1 entry parsed before the bad
  // field stays in the result, so there is exactly one consumable after each throw.
  for (const auto& b : bad) {
    TParse p;
    try {
      p.RunXml<CDCPCommandSenderSupplies>(Supply("CT1_INK_REMAINING", "5") + Supply("CT2_INK_REMAINING", b.pszText));
      ADD_FAILURE() << b.pszText;
    } catch (const std::exception& e) {
      EXPECT_STREQ(b.pszMessage, e.what());
    }
    EXPECT_EQ(1u, p.result.m_vecConsumableParameters.size());
  }

  TParse firmware;
  // A component whose Version is empty adds no device parameter, but the parse still reports done.
  firmware.RunXml<CDCPCommandSenderFirmware>(
      Envelope("<VersionInformationResponse><C><ComponentName>Controller Software</ComponentName><Version/></C>"
               "</VersionInformationResponse>"));
  EXPECT_EQ(SENDER_DONE, firmware.dwAnswer);
  EXPECT_EQ(0u, firmware.result.m_vecDeviceParameters.size());
  TParse noFirmware;
  // A reply holding only an event and no version response fails the firmware parse.
  EXPECT_EQ(SENDER_FAILED, noFirmware.RunXml<CDCPCommandSenderFirmware>(Event("X")).dwAnswer);

  TParse counts;
  // The counts keep a sign and take the leading digits: "-5" reads as -5 and "7x" as 7.
  counts.RunXml<CDCPCommandSenderPrintCounts>(Envelope(
      "<CountsUpdateEvent><CountInformation><Total><Value>-5</Value></Total><Batch><Value>7x</Value></Batch>"
      "</CountInformation></CountsUpdateEvent>"));
  EXPECT_EQ(-5, counts.result.GetValue(TotalPrintCount).m_value.m_nValue);
  EXPECT_EQ(7, counts.result.GetValue(BatchPrintCount).m_value.m_nValue);
  TParse noCounts;
  // A counts event with no count information is still done, and it adds no parameters.
  EXPECT_EQ(SENDER_DONE, noCounts.RunXml<CDCPCommandSenderPrintCounts>(Envelope("<CountsUpdateEvent/>")).dwAnswer);
  EXPECT_TRUE(noCounts.result.m_vecDeviceParameters.empty());

  TParse job;
  // A job response without a name stores CurrentJob as an empty string rather than leaving the
  // value out.
  job.RunXml<CDCPCommandSenderSelectedJob>(Envelope("<CurrentJobResponse/>"));
  EXPECT_EQ(SENDER_DONE, job.dwAnswer);
  EXPECT_EQ(L"", job.result.GetValue(CurrentJob).m_value.m_strValue);

  const struct {
    int nPackML;
    EOperationState eState;
  } states[] = {{1, OPERATION_OFFLINE}, {11, OPERATION_PAUSED}, {8, OPERATION_BUSY}, {5, OPERATION_ONLINE},
                {6, OPERATION_PRINTING}, {12, OPERATION_UNKNOWN}};
  // PackML state numbers map onto operation states through this table. Any number not listed, here
  // 12, gives OPERATION_UNKNOWN.
  for (const auto& s : states) {
    TParse p;
    p.RunXml<CDCPCommandSenderState>(
        Envelope("<PackMLStatusUpdateEvent><State>" + std::to_string(s.nPackML) + "</State></PackMLStatusUpdateEvent>"));
    EXPECT_EQ(s.eState, p.result.m_eOperationState) << s.nPackML;
  }
}

TEST(DCPLaserStatus, RecordsJobCountsAndState) {
  TParse faults;
  // Duplicate records are kept here, giving three entries, unlike the XML events. The id
  // 4294967303 is 2^32 + 7, so it is read as long code 7, which has no row. A non-string string_id
  // leaves the description empty.
  faults.Run<CDCPCommandSenderStatusLaser>(
      "{\"id\": \"ActiveFaultsWarningsResponse\", \"result\": [{\"record\": {\"id\": 75063, \"string_id\": \"Lid\"}}, "
      "{\"record\": {\"id\": 4294967303, \"string_id\": 5}}, {\"record\": {\"id\": 75063, \"string_id\": \"Lid\"}}]}\n");
  ASSERT_EQ(3u, faults.result.m_vecStatus.size());
  EXPECT_EQ(DCP_FAULTDESC_75063, faults.result.m_vecStatus[0].m_eID);
  EXPECT_EQ(75063u, faults.result.m_vecStatus[0].m_nNativeCode);
  EXPECT_EQ(L"Lid", faults.result.m_vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(UnknownError, faults.result.m_vecStatus[1].m_eID);  // FAULTDESC_7
  EXPECT_EQ(L"", faults.result.m_vecStatus[1].m_strHardwareDescription);

  TParse empty;
  // A single response without a trailing line feed is accepted, and an empty result array is done.
  EXPECT_EQ(SENDER_DONE, empty.Run<CDCPCommandSenderStatusLaser>("{\"id\": \"ActiveFaultsWarningsResponse\", \"result\": []}").dwAnswer);
  TParse two;
  // A second line after the response makes the parse fail, as does a result that is not an array.
  EXPECT_EQ(SENDER_FAILED,
            two.Run<CDCPCommandSenderStatusLaser>("{\"id\": \"ActiveFaultsWarningsResponse\", \"result\": []}\n{}\n").dwAnswer);
  TParse notArray;
  EXPECT_EQ(SENDER_FAILED,
            notArray.Run<CDCPCommandSenderStatusLaser>("{\"id\": \"ActiveFaultsWarningsResponse\", \"result\": 1}").dwAnswer);

  TParse job;
  // A five-element timestamp adds no JobSelectionDate. GetValue then returns an entry whose
  // parameter is not JobSelectionDate.
  job.Run<CDCPCommandSenderSelectedJobLaser>(
      "{\"id\": \"SelectedJobResponse\", \"result\": {\"job_id\": \"J\", \"timestamp\": [2024, 3, 6, 7, 5]}}");
  EXPECT_EQ(L"J", job.result.GetValue(CurrentJob).m_value.m_strValue);
  EXPECT_NE(JobSelectionDate, job.result.GetValue(JobSelectionDate).m_eParameter);
  TParse when;
  when.Run<CDCPCommandSenderSelectedJobLaser>(
      "{\"id\": \"SelectedJobResponse\", \"result\": {\"job_id\": \"J\", \"timestamp\": [2024, 3, 6, 7, 5, 9]}}");
  // Six elements are joined as year-month-day hour:minute:second, without zero padding.
  EXPECT_EQ(L"2024-3-6 7:5:9", when.result.GetValue(JobSelectionDate).m_value.m_strDateTime);

  TParse batch;
  // A count of zero is still stored as a BatchPrintCount value.
  batch.Run<CDCPCommandSenderBatchPrintCountLaser>("{\"id\": \"BatchCountResponse\", \"result\": 0}");
  EXPECT_EQ(BatchPrintCount, batch.result.GetValue(BatchPrintCount).m_eParameter);
  TParse wrong;
  // The response id must match the sender: the total-count sender fails on a BatchCountResponse.
  EXPECT_EQ(SENDER_FAILED, wrong.Run<CDCPCommandSenderTotalPrintCountLaser>("{\"id\": \"BatchCountResponse\", \"result\": 0}").dwAnswer);

  const std::string strResponse = "{\"id\": \"GetActiveStatusesResponse\", \"result\": []}\n";
  auto Notice = [](const char* pszMethod, const char* pszParam) {
    return std::string("{\"method\": \"") + pszMethod + "\", \"params\": [\"" + pszParam + "\"]}\n";
  };
  const struct {
    std::string strReply;
    EOperationState eState;
  } states[] = {
      {strResponse + Notice("StartupState", "fully_started") + Notice("MachineState", "Execute"), OPERATION_PRINTING},
      {strResponse + Notice("StartupState", "fully_started") + Notice("MachineState", "Suspended"), OPERATION_PAUSED},
      {strResponse + Notice("StartupState", "booting") + Notice("MachineState", "Idle"), OPERATION_BUSY},
      {strResponse + Notice("StartupState", "coldfire_startup_failed") + Notice("MachineState", "Idle"), OPERATION_OFFLINE},
      {"not json\n", OPERATION_UNKNOWN},
  };
  // Every state reply, including text that is not JSON, parses as done. Anything the mapping does
  // not cover gives OPERATION_UNKNOWN.
  for (const auto& s : states) {
    TParse p;
    EXPECT_EQ(SENDER_DONE, p.Run<CDCPCommandSenderStateLaser>(s.strReply).dwAnswer);
    EXPECT_EQ(s.eState, p.result.m_eOperationState) << s.strReply;
  }
}

// --- The machine: chains and the status block ---

std::vector<int> Chain(DWORD dwId, const wchar_t* pszType, BYTE bQuick) {
  // Builds the machine's command chain for one bidir id, response type and quick flag. It collects
  // the first successor state of each entry, so the list ends with -1 where the chain stops.
  CDCPMachine machine;
  TStatusRequest request;
  request.m_dwBiDirType = dwId;
  request.m_strResponseType = pszType;
  request.m_bQuick = bQuick;
  TParse p;
  CPortCommunicator communicator(nullptr, nullptr, nullptr);
  machine.FillCommandStates(request, p.context, communicator);
  std::vector<int> vecStates;
  for (const auto& entry : machine.m_vecChain) vecStates.push_back(entry.vecNext.front().second);
  return vecStates;
}

TEST(DCPMachine, ChainsPerLanguage) {
  // Id 91 starts its chain at state 9, while ids 92 and 21 start at 2. A status3 request for 92
  // adds two states beyond the four that 21 gets with an empty type. Plain "status" gives 91 a
  // three-state chain, and the quick flag cuts 21 down to its first state.
  EXPECT_EQ((std::vector<int>{9, 14, 11, 10, 12, 13, -1}), Chain(91, L"status3", 0));
  EXPECT_EQ((std::vector<int>{2, 7, 5, 4, 3, 6, -1}), Chain(92, L"status3", 0));
  EXPECT_EQ((std::vector<int>{2, 7, 5, 4, -1}), Chain(21, L"", 0));
  EXPECT_EQ((std::vector<int>{9, 14, 11, -1}), Chain(91, L"status", 0));
  EXPECT_EQ((std::vector<int>{2, -1}), Chain(21, L"status3", 1));
  try {
    // An id with no chain throws a CException whose message starts with the unknown-type text and
    // then gives the id.
    Chain(13, L"", 0);
    ADD_FAILURE();
  } catch (const CException& e) {
    EXPECT_NE(std::string::npos, std::string(e.GetMessage()).find("Unknown bidir type: "));
  }
  CDCPMachine machine;
  // DCP_XML_Response has no state class, so creating one throws.
  EXPECT_THROW(machine.CreateStateClassFromEnum(DCP_XML_Response), CException);
  EXPECT_EQ("XML_Status", EDCP_CSToString(DCP_XML_Status));
  // Values outside the named states are printed as "Unknown: " followed by the number.
  EXPECT_EQ("Unknown: 16", EDCP_CSToString(static_cast<EDCP_CS>(16)));
}

// Runs only the conversion step, with the result seeded into the context. The state argument is
// DCP_XML_Status, and the printer status block is returned by value.
TPrinterStatus Convert(DWORD dwId, const TStatusResult& result) {
  CDCPMachine machine;
  TStatusRequest request;
  request.m_dwBiDirType = dwId;
  TParse p;
  p.result = result;
  machine.ConvertResult(request, p.context, DCP_XML_Status);
  return p.status;
}

TEST(DCPMachine, TheBlockFromTheResult) {
  // Adds one error entry per native code, all as UnknownError with empty text. Only the codes
  // matter to the block.
  auto Codes = [](std::initializer_list<DWORD> codes) {
    TStatusResult result;
    for (DWORD n : codes) result.AddStatusEntry(UnknownError, STATUS_TYPE_ERROR, L"", n);
    return result;
  };
  // Three equal codes collapse to one slot, leave the next slot zero and set the status code to
  // 914. With 914, 931, 914 the third slot still holds 914, so only adjacent repeats are merged.
  const TPrinterStatus same = Convert(21, Codes({914, 914, 914}));
  EXPECT_EQ(914, same.anNativeCodes[0]);
  EXPECT_EQ(0, same.anNativeCodes[1]);
  EXPECT_EQ(914, same.nStatusCode);
  const TPrinterStatus aba = Convert(21, Codes({914, 931, 914}));
  EXPECT_EQ(914, aba.anNativeCodes[2]);
  // For id 91 long codes become short ones: 75063 becomes 5063, and 1 falls back to 3. The twelfth
  // slot holds 909. With no levels given, level slots 4 and 7 read 10101.
  const TPrinterStatus many = Convert(91, Codes({75063, 1, 900, 901, 902, 903, 904, 905, 906, 907, 908, 909, 910, 911}));
  EXPECT_EQ(5063, many.anNativeCodes[0]);
  EXPECT_EQ(3, many.anNativeCodes[1]);  // no row has long code 1
  EXPECT_EQ(909, many.anNativeCodes[11]);
  EXPECT_EQ(10101, many.awLevels[4]);
  EXPECT_EQ(10101, many.awLevels[7]);

  TStatusResult online = Codes({914});
  online.m_eOperationState = OPERATION_ONLINE;
  // An online operation state sets status code 1 even while fault 914 is present.
  EXPECT_EQ(1, Convert(21, online).nStatusCode);

  TStatusResult levels;
  levels.AddConsumableValue(Cartridge1, Level, TParameterValue(int64_t{40}, UNIT_PERCENT));
  levels.AddConsumableValue(Ink, Level, TParameterValue(int64_t{75}, UNIT_PERCENT));
  levels.AddConsumableValue(Cartridge4, Level, TParameterValue(int64_t{20}, UNIT_PERCENT));
  levels.AddConsumableValue(Ribbon, Level, TParameterValue(int64_t{60}, UNIT_PERCENT));
  // Percent levels are stored as 10000 plus the value. Id 92 fills slot 7 from Ink and slot 4 from
  // Cartridge4, and id 21 fills slot 7 from Ribbon. Id 91 ignores these levels and keeps 10101.
  const TPrinterStatus inkJet = Convert(92, levels);
  EXPECT_EQ(10075, inkJet.awLevels[7]);
  EXPECT_EQ(10020, inkJet.awLevels[4]);
  EXPECT_EQ(10060, Convert(21, levels).awLevels[7]);
  EXPECT_EQ(10101, Convert(91, levels).awLevels[7]);

  TStatusResult job;
  job.AddValue(CurrentJob, TParameterValue(std::wstring(40, L'J')));
  // A 40-character job name is cut to its first 31 characters in szJobName.
  EXPECT_EQ(std::string(31, 'J'), Convert(21, job).szJobName);
}

TEST(DCPMachine, AQuickPollOnAFakePortAndItsSilence) {
  TTestHandler<TDCPPrinterHandlerClass> test(92);
  test.pHandler->SetId(92);
  // Clears the written bytes before each poll, so each check sees only that poll's write. The last
  // argument is passed through to GetStatusFromPrinter.
  auto Poll = [&](TParse& p) {
    TStatusRequest request;
    request.m_dwBiDirType = 92;
    request.m_bQuick = 1;
    test.pSystem->m_strWritten.clear();
    test.pHandler->GetStatusFromPrinter(request, p.context, 5);
  };
  // The event and the ping answer are queued as two separate reads, so the reader has to
  // accumulate across reads until the ping's CmdOK arrives.
  test.pSystem->m_dqReads.push_back({Utf16(Event("WRN_DOOR_OPEN"))});
  test.pSystem->m_dqReads.push_back({Utf16(PingOk())});
  TParse answered;
  Poll(answered);
  // The request and the ping behind it go out in one write.
  EXPECT_EQ(EnvelopeBytes(BuildEnvelope(L"RequestActiveEvents", L"50000", L"<EventRequired>ALL</EventRequired>") +
                          BuildEnvelope(L"Ping", L"50010", L"")),
            test.pSystem->m_strWritten);
  EXPECT_EQ(931, answered.status.anNativeCodes[0]);

  // With no queued reads, the handler waits on the system clock. It waits at least 20000 and less
  // than 21000 ticks, then reports not accessible and status code -1.
  const DWORD dwStart = test.pSystem->m_dwTick;
  TParse silent;
  Poll(silent);
  EXPECT_GE(test.pSystem->m_dwTick - dwStart, 20000u);
  EXPECT_LT(test.pSystem->m_dwTick - dwStart, 21000u);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, silent.result.m_eOperationState);
  EXPECT_EQ(-1, silent.status.nStatusCode);
}

TEST(DCPMachine, AJobTimeQueryTheDriverTurnedOffAsksNothing) {
  TTestHandler<TDCPPrinterHandlerClass> test(21);
  test.pHandler->SetId(21);
  TStatusRequest request;
  request.m_dwBiDirType = 21;
  request.m_bQuick = 1;
  request.m_nMode = 2;
  TParse p;
  // With mode 2 the request returns 1 and writes nothing to the port. With mode 1 the same request
  // does write.
  EXPECT_EQ(1u, test.pHandler->RequestStatusFromPrinter(request, p.context));
  EXPECT_EQ("", test.pSystem->m_strWritten);
  request.m_nMode = 1;
  test.pHandler->RequestStatusFromPrinter(request, p.context);
  EXPECT_NE("", test.pSystem->m_strWritten);
}

// --- Job-stream commands ---

TEST(DCPParseHandler, CommandLengths) {
  TParseHandlerDCP parser;
  // Commands must be registered before lengths can be asked for.
  parser.RegisterCommands();
  // Six header bytes and five payload bytes: with all 11 present the length is 11, and with only 5
  // it is not yet complete.
  const std::string strMarker = std::string("\x1B##\x01\x05\x00", 6) + "12345";
  DWORD dwLength = 0;
  EXPECT_TRUE(parser.GetCommandLength(Data(strMarker), 11, 1, dwLength));
  EXPECT_EQ(11u, dwLength);
  EXPECT_FALSE(parser.GetCommandLength(Data(strMarker), 5, 1, dwLength));
  const std::string strJson = "{\"id\": \"A\", \"params\": [1]}{\"id\"";
  dwLength = 0;
  // For command 1001 the length runs through the first "]}". That is 26 bytes here, which leaves
  // the following partial object out.
  EXPECT_TRUE(parser.GetCommandLength(Data(strJson), static_cast<DWORD>(strJson.size()), 1001, dwLength));
  EXPECT_EQ(26u, dwLength);
  const std::string strEarly = "{\"id\": \"A]}\", \"params\": []}";
  dwLength = 0;
  EXPECT_TRUE(parser.GetCommandLength(Data(strEarly), static_cast<DWORD>(strEarly.size()), 1001, dwLength));
  EXPECT_EQ(11u, dwLength);  // a "]}" inside a string ends the command early
  // Without a "]}" in the first 20 bytes, the JSON command is not yet complete.
  EXPECT_FALSE(parser.GetCommandLength(Data(strJson), 20, 1001, dwLength));
  dwLength = 0;
  // Command 1000 needs no data: its length is 22 even for a null buffer of zero bytes.
  EXPECT_TRUE(parser.GetCommandLength(nullptr, 0, 1000, dwLength));
  EXPECT_EQ(22u, dwLength);
}

// A DCP handler on a fake port, in a job.
struct TPrinter {
  TTestHandler<TDCPPrinterHandlerClass> test;
  // Each printer starts inside a job, because the command handling below is exercised during a
  // document.
  explicit TPrinter(DWORD dwId) : test(dwId) {
    test.pHandler->SetId(dwId);
    StartJob();
  }
  TDCPPrinterHandlerClass& Handler() { return *test.pHandler; }
  CFakeSystem& System() { return *test.pSystem; }
  void StartJob() {
    DOC_INFO_1W info{const_cast<LPWSTR>(L"Labels"), nullptr, nullptr};
    // StartDocument is given a printer name, level 1 and a DOC_INFO_1W naming the document. The
    // const_casts only satisfy the Win32-style signature.
    Handler().StartDocument(const_cast<LPWSTR>(L"Label Printer"), 1, 1, reinterpret_cast<LPBYTE>(&info));
  }
  // Queues one read on the system object. The handler reads queued replies in order, one entry per
  // read.
  void Reply(const std::string& strBytes) { System().m_dqReads.push_back({strBytes}); }
  std::wstring LastText() { return System().m_vecStatusTexts.empty() ? L"" : System().m_vecStatusTexts.back(); }

  // The envelope's answer is read once a call; calls until it is done.
  DWORD ReadXmlAnswer(int nMaxCalls = 100) {
    // OnCallFunction clears dwDone while it still waits for the answer, so the loop repeats. 99
    // marks an answer that never finished within nMaxCalls.
    for (int i = 0; i < nMaxCalls; ++i) {
      DWORD dwDone = 1, dwHandled = 0;
      const DWORD dwResult = Handler().OnCallFunction(1000, 1000, 9, &dwDone, &dwHandled);
      if (dwDone) return dwResult;
    }
    return 99;
  }
  // A JSON command offered until it is taken or refused; the written count of the last call.
  bool Send(const std::string& strCommand, DWORD& cbWritten, int nMaxCalls = 100) {
    std::string strData = strCommand;
    // While a command's answer is awaited, SendToPrinter returns true with nothing written. The
    // loop offers the same bytes again until a count comes back or the call refuses. If the calls
    // run out, it still returns true.
    for (int i = 0; i < nMaxCalls; ++i) {
      cbWritten = 0;
      if (!Handler().SendToPrinter(reinterpret_cast<LPBYTE>(strData.data()), static_cast<DWORD>(strData.size()),
                                   &cbWritten, 10, 10, nullptr))
        return false;
      if (cbWritten != 0) return true;
    }
    return true;
  }
};

TEST(DCPXmlCommands, FailureCodesAndReplies) {
  const struct {
    const char* pszReply;
    bool bOk;
    const wchar_t* pszText;
  } cases[] = {
      {"<Envelope><CmdOK act=\"1\"/></Envelope>", true, L""},
      {"<Envelope><CmdOK/><CmdFailed><FailureCode>1</FailureCode></CmdFailed></Envelope>", true, L""},
      {"<Envelope><CmdFailed><FailureCode>-805240815</FailureCode></CmdFailed></Envelope>", false,
       L"Error - DCP command not supported"},
      {"<Envelope><CmdFailed><FailureCode>3489726481</FailureCode></CmdFailed></Envelope>", false,
       L"Error - Error in communication"},
      {"<Envelope><CmdFailed><FailureCode>0xD0010011</FailureCode></CmdFailed></Envelope>", false,
       L"Error - Error in communication"},
      {"<Envelope><CmdFailed/></Envelope>", false, L"Error - Error in communication"},
      {"<Envelope><CmdFailed><FailureCode></FailureCode></CmdFailed></Envelope>", false,
       L"Error - Error in communication"},
      {"<Envelope", false, L"Error - Error in communication"},
  };
  // Each case gets a new printer, so the status text and command state come from that reply alone.
  for (const auto& c : cases) {
    TPrinter printer(21);
    const std::string strReply = c.pszReply;
    // The reply is widened character by character, which is enough for these ASCII replies.
    EXPECT_EQ(c.bOk, printer.Handler().CheckXmlCommandReply(std::wstring(strReply.begin(), strReply.end())))
        << c.pszReply;
    EXPECT_EQ(c.pszText, printer.LastText()) << c.pszReply;
    // An accepted reply leaves the command state Idle, and a refused one leaves it Failed.
    EXPECT_EQ(c.bOk ? EDCPCommandState::Idle : EDCPCommandState::Failed, printer.Handler().CommandState());
  }
}

TEST(DCPXmlCommands, AnUnansweredCommandFailsAfterTwentySeconds) {
  TPrinter printer(21);
  const DWORD dwStart = printer.System().m_dwTick;
  // With nothing queued, the wait ends between 20000 and 21000 ticks. It returns 0, shows "Error -
  // Not Accessible" and leaves the command state Failed.
  EXPECT_EQ(0u, printer.ReadXmlAnswer());
  EXPECT_GE(printer.System().m_dwTick - dwStart, 20000u);
  EXPECT_LT(printer.System().m_dwTick - dwStart, 21000u);
  EXPECT_EQ(L"Error - Not Accessible", printer.LastText());
  EXPECT_EQ(EDCPCommandState::Failed, printer.Handler().CommandState());
  // Later envelopes of the job go out unread.
  DWORD dwDone = 7, dwHandled = 0;
  // After the failure, the call returns 1 at once with dwHandled 0. No further answer is awaited
  // for this job.
  EXPECT_EQ(1u, printer.Handler().OnCallFunction(1000, 1000, 9, &dwDone, &dwHandled));
  EXPECT_EQ(0u, dwHandled);
  // The envelope dialects' job data always take the plain way: only the laser refuses it.
  DWORD cbWritten = 0;
  // For id 21 the job data goes out whole on the first call, even though the command state is
  // Failed.
  EXPECT_TRUE(printer.Send("DATA", cbWritten));
  EXPECT_EQ(4u, cbWritten);
}

TEST(DCPXmlCommands, AnAnswerAwaitedWhenTheJobEndsIsNotTheNextJobs) {
  TPrinter printer(21);
  DWORD dwDone = 1, dwHandled = 0;
  // One call with no reply leaves the answer pending when the job ends.
  printer.Handler().OnCallFunction(1000, 1000, 9, &dwDone, &dwHandled);
  EXPECT_EQ(0u, dwDone);
  printer.Handler().EndDocument();
  // The clock moves past the 20-second limit. If the old wait carried into the new job, the next
  // read would time out instead of taking the reply.
  printer.System().m_dwTick += 30000;  // the spooler's next job comes later
  printer.StartJob();
  printer.Reply(Utf16(Envelope("<CmdOK act=\"2\"/>")));
  // A single call takes the new job's reply and returns 1.
  EXPECT_EQ(1u, printer.ReadXmlAnswer(1));
}

TEST(DCPLaserCommands, AnswersOfTheCommands) {
  // Cases are checked on the combined array that CombineJsonResponses builds. The first item
  // matching the awaited id, or an error notification, decides the result.
  const std::string strOk = "{\"id\": \"LoadJobResponse\", \"result\": \"ok\"}\n";
  const std::string strError = "{\"method\": \"ErrorNotification\", \"params\": {\"message\": \"No job\"}}\n";
  const struct {
    const char* pszName;
    std::string strAnswer;
    bool bOk;
    const wchar_t* pszText;
  } cases[] = {
      {"ok", strOk, true, L""},
      {"upper case", "{\"id\": \"LoadJobResponse\", \"result\": \"OK\"}\n", false, L""},
      {"notification first", strError + strOk, false, L"No job"},
      {"answer first", strOk + strError, true, L""},
      {"another id only", "{\"id\": \"Other\", \"result\": \"ok\"}\n", false, L""},
  };
  for (const auto& c : cases) {
    TPrinter printer(91);
    EXPECT_EQ(c.bOk, printer.Handler().CheckJsonCommandReply(CombineJsonResponses(c.strAnswer), "LoadJobResponse"))
        << c.pszName;
    EXPECT_EQ(c.pszText, printer.LastText()) << c.pszName;
  }
  // The index counts array items, so the SelectedJobResponse after the notification is at 1. Text
  // that does not parse gives -1.
  EXPECT_EQ(1, TDCPPrinterHandlerClass::FindJsonResponseIndex(
                   CombineJsonResponses(strError + "{\"id\": \"SelectedJobResponse\", \"result\": {}}\n"),
                   "SelectedJobResponse"));
  EXPECT_EQ(-1, TDCPPrinterHandlerClass::FindJsonResponseIndex("{", "SelectedJobResponse"));
}

// The id names the response this LoadJob command waits for.
const std::string LOAD = "{\"id\": \"LoadJobResponse\", \"method\": \"LoadJob\", \"params\": [\"J\"]}";

TEST(DCPLaserCommands, ACommandIsSentOnceAndItsAnswerAwaitedAcrossCalls) {
  TPrinter printer(91);
  DWORD cbWritten = 0;
  std::string strData = LOAD;
  // The first offer returns true with nothing counted as written, because the answer is now
  // awaited.
  EXPECT_TRUE(printer.Handler().SendToPrinter(reinterpret_cast<LPBYTE>(strData.data()), static_cast<DWORD>(strData.size()), &cbWritten, 10, 10, nullptr));
  EXPECT_EQ(0u, cbWritten);
  printer.Reply("{\"id\": \"LoadJobResponse\", \"result\": \"ok\"}\n");
  // Once the reply is queued, the retries take the command. The full length is reported and the
  // bytes are written only once.
  EXPECT_TRUE(printer.Send(LOAD, cbWritten));
  EXPECT_EQ(LOAD.size(), cbWritten);
  EXPECT_EQ(LOAD, printer.System().m_strWritten);

  // Line ends between commands go out as they are.
  EXPECT_TRUE(printer.Send("\r\n", cbWritten));
  EXPECT_EQ(2u, cbWritten);
  EXPECT_EQ(LOAD + "\r\n", printer.System().m_strWritten);
}

TEST(DCPLaserCommands, NoAnswerWithinTwentySecondsRefusesTheRestOfTheJob) {
  TPrinter printer(91);
  DWORD cbWritten = 0;
  const DWORD dwStart = printer.System().m_dwTick;
  // With no reply, the command is refused after 20000 to 21000 ticks, with the not-accessible
  // text.
  EXPECT_FALSE(printer.Send(LOAD, cbWritten));
  EXPECT_GE(printer.System().m_dwTick - dwStart, 20000u);
  EXPECT_LT(printer.System().m_dwTick - dwStart, 21000u);
  EXPECT_EQ(L"Error - Not Accessible", printer.LastText());
  printer.System().m_strWritten.clear();
  // Later data of the same job is refused, and nothing is written.
  EXPECT_FALSE(printer.Send("\r\n", cbWritten));
  EXPECT_EQ("", printer.System().m_strWritten);
  printer.Handler().EndDocument();
  // Starting a new job returns the command state to Idle.
  printer.StartJob();
  EXPECT_EQ(EDCPCommandState::Idle, printer.Handler().CommandState());
}

TEST(DCPLaserCommands, StoreImageDataAndModifySelectedJob) {
  const std::string strStore = "{\"id\": \"StoreImageDataResponse\", \"method\": \"StoreImageData\", \"params\": [\"J\", \"img\"]}";
  const std::string strStore3 = "{\"id\": \"StoreImageDataResponse\", \"method\": \"StoreImageData\", \"params\": [\"J\", \"img\", 3]}";
  const std::string strModify = "{\"id\": \"ModifySelectedJobResponse\", \"method\": \"ModifySelectedJob\", \"params\": [{}]}";
  const std::string strSelected = "{\"id\": \"SelectedJobResponse\", \"result\": {\"job_id\": \"J\"}}\n";
  DWORD cbWritten = 0;

  // A two-parameter StoreImageData first asks for the selected job. The reply names "J", which
  // sets SameJob, and only the GetSelectedJob request is written.
  TPrinter same(91);
  same.Reply(strSelected);
  EXPECT_TRUE(same.Send(strStore, cbWritten));
  EXPECT_EQ(EDCPCommandState::SameJob, same.Handler().CommandState());
  EXPECT_EQ(BuildJsonRpcRequest("SelectedJobResponse", "GetSelectedJob"), same.System().m_strWritten);
  // In that state another StoreImageData goes out as it is.
  same.System().m_strWritten.clear();
  same.Reply("{\"id\": \"StoreImageDataResponse\", \"result\": \"ok\"}\n");
  // In SameJob the next StoreImageData is written unchanged and its own answer awaited.
  EXPECT_TRUE(same.Send(strStore, cbWritten));
  EXPECT_EQ(strStore, same.System().m_strWritten);

  TPrinter dropped(91);
  // A ModifySelectedJob on a new job is reported as fully written, but no bytes reach the port.
  EXPECT_TRUE(dropped.Send(strModify, cbWritten));
  EXPECT_EQ(strModify.size(), cbWritten);
  EXPECT_EQ("", dropped.System().m_strWritten);

  TPrinter ordinary(91);
  ordinary.Reply("{\"id\": \"StoreImageDataResponse\", \"result\": \"ok\"}\n");
  // The three-parameter form skips the selected-job query and goes out unchanged.
  EXPECT_TRUE(ordinary.Send(strStore3, cbWritten));
  EXPECT_EQ(strStore3, ordinary.System().m_strWritten);
}

TEST(DCPLaserCommands, AnNgpclPayloadIsCompleteOnItsMarkerAndOtherLanguagesSendAsIs) {
  TPrinter printer(91);
  DWORD cbWritten = 0;
  const std::string strCommand = "{\"id\": \"QVDriver\", \"method\": \"NGPCL Command\", \"params\": [\"9101\", \"abc\"]}";
  // Only "abc", the command's second parameter, is written. That happens inside one additional
  // StartDoc on the system object, and the queued reply completes it.
  printer.Reply("xxabc}yy");
  const int nStartDocs = printer.System().m_nStartDocCalls;
  EXPECT_TRUE(printer.Send(strCommand, cbWritten));
  EXPECT_EQ(strCommand.size(), cbWritten);
  EXPECT_EQ("abc", printer.System().m_strWritten);
  EXPECT_EQ(nStartDocs + 1, printer.System().m_nStartDocCalls);

  // None of these port texts is accepted. The command is refused before any StartDoc, nothing is
  // written and the state becomes Failed.
  for (const char* pszPort : {"0", "65536", "9100|X", "", "+9100", "09100x"}) {
    TPrinter refused(91);
    const std::string strBad = "{\"id\": \"QVDriver\", \"method\": \"NGPCL Command\", \"params\": [\"" +
                               std::string(pszPort) + "\", \"abc\"]}";
    const int nBefore = refused.System().m_nStartDocCalls;
    EXPECT_FALSE(refused.Send(strBad, cbWritten)) << pszPort;
    EXPECT_EQ(nBefore, refused.System().m_nStartDocCalls) << pszPort;
    EXPECT_EQ("", refused.System().m_strWritten);
    EXPECT_EQ(EDCPCommandState::Failed, refused.Handler().CommandState());
  }

  TPrinter inkJet(92);
  // Id 92 sends the JSON command as plain data, unchanged and in full.
  EXPECT_TRUE(inkJet.Send(LOAD, cbWritten));
  EXPECT_EQ(LOAD.size(), cbWritten);
  EXPECT_EQ(LOAD, inkJet.System().m_strWritten);
}

}  // namespace
