// Mperia controllers at unit level: the framing of replies, the request, the parsing of each
// query's reply, the status block, and the message check of a job, on a fake port with a fake
// clock.

#include "xml/mperia/CMperiaBatchPrintCount.h"
#include "xml/mperia/CMperiaFirmware.h"
#include "xml/mperia/CMperiaInkLevels.h"
#include "xml/mperia/CMperiaInstStatus.h"
#include "xml/mperia/CMperiaJobName.h"
#include "xml/mperia/CMperiaPortReader.h"
#include "xml/mperia/TMperiaPrinterHandlerClass.h"
#include "xml/mperia/TParseHandlerMperia.h"

#include "TestHandler.h"

#include <gtest/gtest.h>

namespace {

// Wraps a body in the XML declaration and a response element, giving the frame the port reader
// looks for. For example, Document("<version/>") gives "<?xml
// version=\"1.0\"?>\n<response><version/></response>\n".
std::string Document(const std::string& strBody) {
  return "<?xml version=\"1.0\"?>\n<response>" + strBody + "</response>\n";
}

std::string Installation(const std::string& strCommand, const std::string& strInner,
                         const std::string& strAttributes = "") {
  return Document("<" + strCommand + "><installation name='ProductLine1'" + strAttributes + ">" + strInner +
                  "</installation></" + strCommand + ">");
}

// One sender's parse of a reply, with the machine data it leaves.
struct TParsed {
  TStatusResult result;
  TMperiaStatusResult data;
  DWORD dwAnswer = 0;

  // Only result, data and dwAnswer outlive the parse; the status block and the three words are
  // locals. The installation name is seeded as ProductLine1 to match what Installation writes.
  // dwAnswer keeps ParseResponse's verdict, which the tests compare with SENDER_DONE or
  // SENDER_FAILED.
  TParsed(CMperiaCommon&& sender, const std::string& strReply) {
    data.strInstallationName = L"ProductLine1";
    TPrinterStatus status{};
    DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
    TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
    dwAnswer = sender.ParseResponse(strReply, context, data);
  }
  // Precondition: the parse left at least one entry, since back() on an empty vector is undefined.
  // Each caller either asserts the size first or uses a reply that adds an entry.
  const TStatusEntry& Last() const { return result.m_vecStatus.back(); }
};

// A full query on a fake port whose reads deliver the given replies in turn.
struct TMperiaQuery {
  TTestHandler<TMperiaPrinterHandlerClass> test{55};
  TStatusRequest request;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  DWORD dwElapsedMs = 0;

  // Each string becomes a separate queued read, so a reply given as two strings arrives in two
  // reads. The elapsed time is measured on the fake clock's tick, not the real one, so a timed-out
  // poll costs no wall time.
  void Run(const std::vector<std::string>& vecReplies) {
    for (const std::string& strReply : vecReplies) test.pSystem->m_dqReads.push_back({strReply});
    request.m_dwBiDirType = 55;
    const DWORD dwStart = test.pSystem->m_dwTick;
    test.pHandler->GetStatusFromPrinter(request, context, 5);
    dwElapsedMs = test.pSystem->m_dwTick - dwStart;
  }
};

// A frame runs from "<response" to the first "</response>" after the opening tag's end.
// "<responseX" matches by prefix. A closing tag inside the opening tag does not count. A
// self-closing response has no closing tag and never completes.
TEST(MperiaReader, AReplyIsCompleteFromResponseThroughItsClosingTag) {
  const struct {
    const char* pszName;
    std::string strData;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"a reply", "<?xml?>\n<response><a/></response>\n", true, "<response><a/></response>"},
      {"the first part of a split reply", "<?xml?>\n<response><a/></resp", false, ""},
      {"responseX closed by response", "<responseX>1</response>", true, "<responseX>1</response>"},
      {"a closing tag inside the opening one", "<response</response>", false, ""},
      {"another closing tag after it", "<response</response>></response>", true, "<response</response>></response>"},
      {"a self-closing response", "<?xml?><response/>", false, ""},
      {"no response", "<request></request>", false, ""},
  };
  // The reader gets null pointers; these cases only need the bytes handed to CustomCheckFunction.
  CMperiaPortReader reader(nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    const bool bComplete = reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                      static_cast<int>(c.strData.size()), -1);
    EXPECT_EQ(c.bComplete, bComplete) << c.pszName;
    // The frame offsets index into the data, with the end exclusive. For
    // "<?xml?>\n<response><a/></response>\n", the start is 8 (past the 7-byte declaration and the
    // newline) and the end is 33. That gives 25 bytes and leaves out the declaration and the
    // trailing newline.
    if (bComplete) {
      EXPECT_EQ(c.strFrame, c.strData.substr(reader.m_nFrameStart, reader.m_nFrameEnd - reader.m_nFrameStart))
          << c.pszName;
    }
  }
}

// The first read stops inside the status element, so only the second read completes the frame. A
// single InkLow entry shows the two reads were joined before parsing.
TEST(MperiaReader, AReplyInTwoReadsCompletesWithTheSecond) {
  TMperiaQuery query;
  query.request.m_bQuick = 1;
  query.Run({"<?xml version=\"1.0\"?>\n<response><getInstStatus><installation><status><inkLow/>",
             "</status></installation></getInstStatus></response>\n"});
  ASSERT_EQ(1u, query.result.m_vecStatus.size());
  EXPECT_EQ(InkLow, query.result.m_vecStatus[0].m_eID);
}

// A self-closing response is never a complete frame, so the poll keeps reading until its time
// limit on the fake clock runs out. It lands between 20 and 22 seconds and leaves the controller
// not accessible, with -1 codes.
TEST(MperiaReader, ASelfClosingResponseNeverCompletesAndThePollEndsAfterTwentySeconds) {
  TMperiaQuery query;
  query.Run({"<?xml version=\"1.0\"?>\n<response/>\n"});
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
  EXPECT_EQ(-1, query.status.nStatusCode);
  EXPECT_EQ(-1, query.status.anNativeCodes[0]);
  EXPECT_GE(query.dwElapsedMs, 20000u);
  EXPECT_LT(query.dwElapsedMs, 22000u);
}

// Each of & ' < > " in an outside name becomes its entity, and é is sent as its UTF-8 bytes C3 A9.
// Only the print-count request carries the msg attribute, taken from the job path.
TEST(MperiaRequest, NamesTheInstallationAndEscapesWhatComesFromOutside) {
  TMperiaStatusResult data;
  data.strInstallationName = L"ProductLine1";
  data.strJobPath = L"ProductLine1\\Label7";
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request>\n"
      "  <getPrintCount instName='ProductLine1' msg='ProductLine1\\Label7'/>\n</request>\n",
      CMperiaBatchPrintCount().BuildRequest(data));
  data.strInstallationName = L"A&B's <line> \"2\" \u00e9";
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request>\n"
      "  <version instName='A&amp;B&apos;s &lt;line&gt; &quot;2&quot; \xc3\xa9'/>\n</request>\n",
      CMperiaFirmware().BuildRequest(data));
}

// CDATA content is taken literally, so "Line <8>" survives. A missing, empty or unparsable name
// falls back to ProductLine1, and so does an absent Info value.
TEST(MperiaRequest, TheInstallationComesFromTheInfoValueOrIsProductLine1) {
  const std::pair<const wchar_t*, std::wstring> cases[] = {
      {L"<PrinterData><PI_InstallationName>Line 7</PI_InstallationName></PrinterData>", L"Line 7"},
      {L"<PrinterData><PI_InstallationName><![CDATA[Line <8>]]></PI_InstallationName></PrinterData>", L"Line <8>"},
      {L"<PrinterData><PI_Other>1</PI_Other></PrinterData>", L"ProductLine1"},
      {L"<PrinterData><PI_InstallationName/></PrinterData>", L"ProductLine1"},
      {L"not xml", L"ProductLine1"},
      {nullptr, L"ProductLine1"},
  };
  // A fresh fake system per case keeps one case's Info value out of the next; a null case leaves
  // Info unset.
  for (const auto& [pszInfo, strName] : cases) {
    CFakeSystem system;
    if (pszInfo) system.SetDriverText(L"Info", pszInfo);
    EXPECT_EQ(strName, ReadInstallationName(system, L"Label Printer")) << (pszInfo ? pszInfo : L"(none)");
  }
}

// Both orders, one with a duplicate crtMissing, give exactly two entries: the error first, then
// the warning. The unknown foo tag adds nothing. crtMissing maps to native code 14 and inkLow to
// 1.
TEST(MperiaInstStatus, ErrorsFirstThenWarningsEachNameOnce) {
  for (const char* pszStatus : {"<inkLow/><crtMissing/><foo/>", "<crtMissing/><inkLow/><crtMissing/>"}) {
    TParsed parsed(CMperiaInstStatus(),
                   Installation("getInstStatus", std::string("<status>") + pszStatus + "</status>"));
    EXPECT_EQ(SENDER_DONE, parsed.dwAnswer);
    ASSERT_EQ(2u, parsed.result.m_vecStatus.size()) << pszStatus;
    const TStatusEntry& error = parsed.result.m_vecStatus[0];
    EXPECT_EQ(NoInkCartridge, error.m_eID);
    EXPECT_EQ(STATUS_TYPE_ERROR, error.m_eType);
    EXPECT_EQ(L"crtMissing", error.m_strHardwareDescription);
    EXPECT_EQ(14u, error.m_nNativeCode);
    const TStatusEntry& warning = parsed.result.m_vecStatus[1];
    EXPECT_EQ(InkLow, warning.m_eID);
    EXPECT_EQ(STATUS_TYPE_WARNING, warning.m_eType);
    EXPECT_EQ(1u, warning.m_nNativeCode);
  }
  // A broken condition ends the list with a fatal error. An empty status element is still a
  // finished query, with no entries.
  TParsed broken(CMperiaInstStatus(), Installation("getInstStatus", "<status><broken/></status>"));
  EXPECT_EQ(STATUS_TYPE_ERROR_FATAL, broken.Last().m_eType);
  TParsed empty(CMperiaInstStatus(), Installation("getInstStatus", "<status/>"));
  EXPECT_EQ(SENDER_DONE, empty.dwAnswer);
  EXPECT_TRUE(empty.result.m_vecStatus.empty());
}

// Each case's reply lacks the element its sender reads, or is not XML. Every one fails with a
// single CommunicationError entry of native code 5. An empty expected text skips the description
// check.
TEST(MperiaReplies, AMissingElementOrAReplyThatIsNoXmlIsACommunicationError) {
  const struct {
    CMperiaCommon* pSender;
    std::string strReply;
    std::wstring strText;
  } cases[] = {
      {new CMperiaInstStatus, Installation("getInstStatus", ""),
       L"Missing '<getInstStatus>' in response: '<response>\n\t<getInstStatus>\n"
       L"\t\t<installation name=\"ProductLine1\" />\n\t</getInstStatus>\n</response>\n'"},
      {new CMperiaInkLevels, Installation("getInkLevels", "<heads><head/></heads>"), L""},
      {new CMperiaJobName, Document("<getSelected/>"), L""},
      {new CMperiaTotalPrintCount, Document("<installation><getPrintCount>5</getPrintCount></installation>"), L""},
      {new CMperiaFirmware, Document(""), L""},
      {new CMperiaFirmware, "<response><version></response>",
       L"Error parsing printer response: Start-end tags mismatch"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CMperiaCommon> pSender(c.pSender);
    // The sender is moved from the heap object into TParsed's rvalue parameter; the unique_ptr
    // still deletes the moved-from object.
    TParsed parsed(std::move(*pSender), c.strReply);
    EXPECT_EQ(SENDER_FAILED, parsed.dwAnswer) << c.strReply;
    ASSERT_EQ(1u, parsed.result.m_vecStatus.size()) << c.strReply;
    EXPECT_EQ(CommunicationError, parsed.Last().m_eID);
    EXPECT_EQ(5u, parsed.Last().m_nNativeCode);
    if (!c.strText.empty()) {
      EXPECT_EQ(c.strText, parsed.Last().m_strHardwareDescription);
    }
  }
}

// The fraction is scaled by 100, e.g. "0.29" gives 29. Leading spaces and trailing junk are
// ignored. Unparsable or empty text gives -100, and so does a value too large such as 1e60.
// Negative values and values above 1 pass through unchanged.
TEST(MperiaInkLevels, TheLowestLevelFrom0To100InThirtyTwoBitArithmetic) {
  const std::pair<std::wstring, int> percents[] = {
      {L"0.29", 29},  {L"0.5", 50}, {L" 0.25xyz", 25}, {L"1", 100},    {L"1.5", 150},
      {L"abc", -100}, {L"", -100},  {L"1e60", -100},   {L"-0.2", -20},
  };
  for (const auto& [strText, nPercent] : percents) EXPECT_EQ(nPercent, MperiaInkPercent(strText)) << strText;

  // The block keeps the lowest level across all heads and levels from 0 to 100: 50 and 25 give 25.
  // A level of 150 is ignored, so a head holding only 1.5, or only text, leaves no Ink entry.
  const struct {
    std::string strHeads;
    int nLevel;  // -1: no level value
  } cases[] = {
      {"<a><head><inkLevel>0.5</inkLevel></head></a><b><head><inkLevel>0.25</inkLevel></head></b>", 25},
      {"<a><head><inkLevel>1.5</inkLevel><inkLevel>0.29</inkLevel></head></a>", 29},
      {"<a><head><inkLevel>1.5</inkLevel></head></a>", -1},
      {"<a><head><inkLevel>none</inkLevel></head></a>", -1},
  };
  for (const auto& c : cases) {
    TParsed parsed(CMperiaInkLevels(), Installation("getInkLevels", c.strHeads));
    EXPECT_EQ(SENDER_DONE, parsed.dwAnswer) << c.strHeads;
    const TConsumableParameter level = parsed.result.GetConsumableLevel(Ink);
    if (c.nLevel < 0) {
      // A zero consumable means GetConsumableLevel found no Ink level.
      EXPECT_EQ(0, level.m_eConsumable) << c.strHeads;
    } else {
      EXPECT_EQ(Ink, level.m_eConsumable) << c.strHeads;
      EXPECT_EQ(c.nLevel, level.m_value.m_nValue) << c.strHeads;
    }
  }
}

TEST(MperiaCounts, ThirtyTwoBitCountersAndTheSelectedMessage) {
  // An oversized count clamps to 4294967295 and unparsable text gives 0. Leading spaces and
  // trailing words are ignored, so " 42 prints" gives 42.
  const std::pair<std::string, int64_t> counts[] = {{"99999999999", 4294967295}, {"abc", 0}, {" 42 prints", 42}};
  for (const auto& [strText, nCount] : counts) {
    TParsed total(CMperiaTotalPrintCount(), Document("<getPrintCount>" + strText + "</getPrintCount>"));
    EXPECT_EQ(nCount, total.result.GetValue(TotalPrintCount).m_value.m_nValue) << strText;
    TParsed batch(CMperiaBatchPrintCount(), Document("<getPrintCount>" + strText + "</getPrintCount>"));
    EXPECT_EQ(nCount, batch.result.GetValue(BatchPrintCount).m_value.m_nValue) << strText;
    // The batch sender stores only BatchPrintCount and never fills the total.
    EXPECT_EQ(0, batch.result.GetValue(TotalPrintCount).m_eParameter);
  }

  // The current job is the last segment of the msg path. The job path joins the installation name
  // with that segment: "Folder\\Sub\\Job" becomes "ProductLine1\\Job".
  TParsed job(CMperiaJobName(), Installation("getSelected", "", " msg='Folder\\Sub\\Job'"));
  EXPECT_EQ(L"Job", job.result.GetValue(CurrentJob).m_value.ToString());
  EXPECT_EQ(L"ProductLine1\\Job", job.data.strJobPath);
  // With no msg, the query still succeeds, with no CurrentJob value and a job path ending in a
  // bare backslash.
  TParsed none(CMperiaJobName(), Installation("getSelected", ""));
  EXPECT_EQ(SENDER_DONE, none.dwAnswer);
  EXPECT_EQ(0, none.result.GetValue(CurrentJob).m_eParameter);
  EXPECT_EQ(L"ProductLine1\\", none.data.strJobPath);

  // An empty version element finishes without a firmware value.
  TParsed firmware(CMperiaFirmware(), Document("<version/>"));
  EXPECT_EQ(SENDER_DONE, firmware.dwAnswer);
  EXPECT_EQ(0, firmware.result.GetValue(FirmwareVersion).m_eParameter);
}

TEST(MperiaBlock, CodesInkLevelJobAndOperationState) {
  // Every entry gets its default status type, with a fixed ink level of 37 and job name Carton,
  // and then goes through ConvertResult for the installation-status query.
  const auto Convert = [](const std::vector<std::pair<EStatusID, DWORD>>& vecEntries, BYTE bQuick) {
    std::pair<TPrinterStatus, TStatusResult> out{};
    for (auto [eID, dwCode] : vecEntries) out.second.AddStatusEntry(eID, GetDefaultStatusType(eID), L"", dwCode);
    out.second.AddConsumableValue(Ink, Level, TParameterValue(int64_t(37), UNIT_NONE));
    out.second.AddValue(CurrentJob, TParameterValue(L"Carton"));
    TStatusRequest request;
    request.m_bQuick = bQuick;
    DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
    TStatusQueryContext context{0, &dwWord, &out.first, &dwCall, &dwCheck, &out.second};
    CMperiaMachine().ConvertResult(request, context, MPERIA_InstStatus);
    return out;
  };
  // The status code is the first error's native code, 14. The native codes follow the entry order
  // with 0 after, and the ink level lands in the eighth level word.
  auto [status, result] = Convert({{NoInkCartridge, 14}, {InkLow, 1}}, 0);
  EXPECT_EQ(14, status.nStatusCode);
  EXPECT_EQ(std::vector<SHORT>({14, 1, 0}), std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 3));
  EXPECT_EQ(std::vector<WORD>({0, 0, 0, 0, 0, 0, 0, 37}), std::vector<WORD>(status.awLevels, status.awLevels + 8));
  EXPECT_STREQ("Carton", status.szJobName);
  EXPECT_EQ(OPERATION_OFFLINE, result.m_eOperationState);

  // An error alone means offline, Cleaning means busy, and a warning alone means online. With
  // m_bQuick set, the same error gives printing.
  EXPECT_EQ(OPERATION_BUSY, Convert({{Cleaning, 28}}, 0).second.m_eOperationState);
  EXPECT_EQ(OPERATION_ONLINE, Convert({{InkLow, 1}}, 0).second.m_eOperationState);
  EXPECT_EQ(OPERATION_PRINTING, Convert({{NoInkCartridge, 14}}, 1).second.m_eOperationState);

  // Thirteen conditions: the block holds the first twelve.
  std::vector<std::pair<EStatusID, DWORD>> vecMany;
  // Codes 1 to 13 are added in order, so slot 11 holding 12 shows the twelfth entry kept and the
  // thirteenth dropped.
  for (DWORD dwCode = 1; dwCode <= 13; ++dwCode) vecMany.push_back({InkLow, dwCode});
  const TPrinterStatus many = Convert(vecMany, 0).first;
  EXPECT_EQ(12, many.anNativeCodes[11]);
}

// "</request>" is 10 bytes and "\r\n" adds 2, so 11 bytes of the pattern are not yet a command end
// and all 12 are.
TEST(MperiaJobStream, TheEndOfARequestNeedsAllTwelveBytes) {
  TParseHandlerMperia parser;
  parser.RegisterCommands();
  const std::string strEnd = "</request>\r\n";
  DWORD dwLength = 0;
  EXPECT_FALSE(
      parser.GetCommandLength(reinterpret_cast<const BYTE*>(strEnd.data()), 11, MPERIA_REQUEST_END_ID, dwLength));
  EXPECT_TRUE(
      parser.GetCommandLength(reinterpret_cast<const BYTE*>(strEnd.data()), 12, MPERIA_REQUEST_END_ID, dwLength));
  EXPECT_EQ(12u, dwLength);
  EXPECT_EQ(12u, parser.GetCommand(MPERIA_REQUEST_END_ID)->m_nPatternLength);
}

// A job on a fake port: the controller's replies are queued reads.
struct TMperiaJob {
  TTestHandler<TMperiaPrinterHandlerClass> test{55};
  DOC_INFO_1W docInfo{const_cast<LPWSTR>(L"Labels"), nullptr, const_cast<LPWSTR>(L"RAW")};
  std::string strData;
  size_t nTaken = 0;

  // Clearing what was written lets each job's output be compared on its own. nTaken restarts at
  // the beginning of the new data.
  BOOL Start(DWORD dwJobId, std::string strJob) {
    strData = std::move(strJob);
    nTaken = 0;
    test.pSystem->m_strWritten.clear();
    return test.pHandler->StartDocument(const_cast<LPWSTR>(L"Label Printer"), dwJobId, 1,
                                        reinterpret_cast<LPBYTE>(&docInfo));
  }
  // Offers the rest of the job as the spooler does, until it is all taken, a write fails or the
  // reads queued so far are used up; at most 20 offers.
  BOOL Offer(bool bUntilReadsUsed) {
    // When bUntilReadsUsed is set, the loop stops before a write that would find no queued reply,
    // leaving the rest for a later call. cbTaken is added even when the write fails, so a later
    // call resumes after the bytes already taken.
    for (int i = 0; i < 20 && nTaken < strData.size(); ++i) {
      if (bUntilReadsUsed && test.pSystem->m_dqReads.empty()) return TRUE;
      DWORD cbTaken = 0;
      const BOOL bResult = test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(strData.data() + nTaken),
                                                      static_cast<DWORD>(strData.size() - nTaken), &cbTaken);
      nTaken += cbTaken;
      if (!bResult) return FALSE;
    }
    return TRUE;
  }
};

// The message ends with the 12-byte request-end pattern, so the job parser sees one whole message
// that needs a verdict.
const char MESSAGE[] = "<request>\r\n  <load name='Label7'/>\r\n</request>\r\n";
const char VERDICT_GOOD[] = "<?xml version=\"1.0\"?>\n<response><import messages='1'/><select ok='1'/></response>\n";

// A 23-byte response with no import or select element is not a verdict. Only the message is
// written and "DATA" is held back until the good verdict arrives. The job then goes out whole with
// no status text.
TEST(MperiaMessageCheck, AShortReplyIsNoVerdictAndTheCheckWaitsForTheNextReply) {
  TMperiaJob job;
  ASSERT_TRUE(job.Start(7, std::string(MESSAGE) + "DATA"));
  job.test.pSystem->m_dqReads.push_back({"<response>ok</response>"});  // 23 bytes
  EXPECT_TRUE(job.Offer(true));
  EXPECT_TRUE(job.Offer(false));  // no further reply: the data waits
  EXPECT_EQ(std::string(MESSAGE), job.test.pSystem->m_strWritten);
  job.test.pSystem->m_dqReads.push_back({VERDICT_GOOD});
  EXPECT_TRUE(job.Offer(false));
  EXPECT_EQ(job.strData, job.test.pSystem->m_strWritten);
  EXPECT_TRUE(job.test.pSystem->m_vecStatusTexts.empty());
}

// The first job's partial reply never closes. After its end and 60 fake seconds, the second job is
// judged by its own good verdict, not by the leftover bytes.
TEST(MperiaMessageCheck, AnUnansweredCheckDoesNotReachIntoTheNextJob) {
  TMperiaJob job;
  ASSERT_TRUE(job.Start(7, MESSAGE));
  // The first job's reply never ends; its job is given up.
  job.test.pSystem->m_dqReads.push_back({"<?xml version=\"1.0\"?>\n<response><import messages='0'/>"});
  job.Offer(true);
  job.test.pHandler->EndDocument();
  job.test.pSystem->m_dwTick += 60000;

  ASSERT_TRUE(job.Start(8, std::string(MESSAGE) + "DATA"));
  job.test.pSystem->m_dqReads.push_back({VERDICT_GOOD});
  EXPECT_TRUE(job.Offer(false));
  EXPECT_EQ(job.strData, job.test.pSystem->m_strWritten);
  EXPECT_TRUE(job.test.pSystem->m_vecStatusTexts.empty());
}

// The reply completes a frame but fails to parse as XML. The check reports an incorrect message
// despite the good verdict at its start, so the write fails after only the message went out.
TEST(MperiaMessageCheck, AReplyThatIsNoXmlIsAnIncorrectMessageWhateverItBeganWith) {
  TMperiaJob job;
  // A verdict of good, then a closing tag that breaks the document.
  ASSERT_TRUE(job.Start(7, std::string(MESSAGE) + "DATA"));
  job.test.pSystem->m_dqReads.push_back(
      {"<?xml version=\"1.0\"?>\n<response><import messages='1'/><select ok='1'/></response><x></response>"});
  EXPECT_FALSE(job.Offer(false));
  EXPECT_EQ(std::string(MESSAGE), job.test.pSystem->m_strWritten);
  EXPECT_EQ(std::vector<std::wstring>{L"Error - Incorrect message"}, job.test.pSystem->m_vecStatusTexts);
}

}  // namespace
