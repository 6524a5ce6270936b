// SPPL overprinters: the reply framing and parsing at unit level, and a simulated printer behind the
// real DLL.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "SPPLPrinter.h"
#include "framed/sppl/CSPPLCommandSenders.h"

#include <cstring>

namespace {

using namespace DriverRecords;

// Builds the whole reply envelope the reader looks for, with key and value inside "~SPGRES{...}^".
std::string Frame(const std::string& strKey, const std::string& strValue) {
  return "~SPGRES{" + strKey + ":" + strValue + "}^";
}

TEST(SPPLReader, FindsTheFirstFrameOfTheAwaitedKey) {
  // Only the frame check is used, so the reader needs none of its three pointers here.
  CSPPLResponseReader reader(nullptr, nullptr, nullptr);
  const struct {
    const char* pszName;
    std::string strData;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"one frame", "junk" + Frame("SPPSTA", "RUNNING<") + "more", true, Frame("SPPSTA", "RUNNING<")},
      {"another key first", Frame("SPGGRR", "57") + Frame("SPPSTA", "WAITING<"), true, Frame("SPPSTA", "WAITING<")},
      {"two frames", Frame("SPPSTA", "A") + Frame("SPPSTA", "B"), true, Frame("SPPSTA", "A")},
      {"not closed yet", "~SPGRES{SPPSTA:RUNNING<}", false, ""},
  };
  // Each case is checked against the Status key. On success, m_nFrameStart and m_nFrameEnd bracket
  // one frame from '~' to '^'. The check skips junk around it and frames of other keys, and takes
  // the first of two frames. A frame without its closing '^' is not complete.
  for (const auto& c : cases) {
    const bool bComplete = reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                      static_cast<int>(c.strData.size()),
                                                      static_cast<int>(ESPPL_CS::Status));
    EXPECT_EQ(c.bComplete, bComplete) << c.pszName;
    if (bComplete) {
      EXPECT_EQ(c.strFrame, c.strData.substr(reader.m_nFrameStart, reader.m_nFrameEnd - reader.m_nFrameStart))
          << c.pszName;
    }
  }
}

// Parses a value as the reply of the sender and returns the result.
template <class TSender>
TStatusResult Parse(const std::string& strKey, const std::string& strValue, DWORD* pdwAnswer = nullptr) {
  // A fresh result, status and context are made for each call, so no case sees another's entries.
  TStatusResult result;
  TPrinterStatus status{};
  DWORD dwStatusWord = 0, dwCall = 0, dwCheck = 0;
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCall, &dwCheck, &result};
  TSPPLStatusResult data;
  const DWORD dwAnswer = TSender().ParseResponse(Frame(strKey, strValue), context, data);
  // The sender's return value reaches the caller only through pdwAnswer; callers that pass none
  // check the result alone.
  if (pdwAnswer) *pdwAnswer = dwAnswer;
  return result;
}

TEST(SPPLStatus, StateWordsAndErrorLines) {
  EXPECT_EQ(OPERATION_ONLINE, Parse<CSPPLCommandSenderStatus>("SPPSTA", "RUNNING<").m_eOperationState);
  EXPECT_EQ(OPERATION_OFFLINE, Parse<CSPPLCommandSenderStatus>("SPPSTA", "WAITING<").m_eOperationState);
  EXPECT_TRUE(Parse<CSPPLCommandSenderStatus>("SPPSTA", "RUNNING<").m_vecStatus.empty());
  // A word the printer's table does not list is no "ok": it is an unknown error carrying the word.
  TStatusResult unlisted = Parse<CSPPLCommandSenderStatus>("SPPSTA", "PAUSED");
  EXPECT_EQ(OPERATION_UNKNOWN, unlisted.m_eOperationState);
  ASSERT_EQ(1u, unlisted.m_vecStatus.size());
  EXPECT_EQ(UnknownError, unlisted.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"PAUSED", unlisted.m_vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(OVERALL_ERROR, GetOverallStatus(unlisted));
  DWORD dwAnswer = 0;
  // An empty state value makes the sender fail.
  Parse<CSPPLCommandSenderStatus>("SPPSTA", "", &dwAnswer);
  EXPECT_EQ(SENDER_FAILED, dwAnswer);

  // After "ERROR<", each "*code:text" line becomes one entry whose description is the text after
  // the colon, in the order of the lines.
  TStatusResult errors = Parse<CSPPLCommandSenderStatus>("SPPSTA", "ERROR<BLOCKED *E04:Ribbon out\n*W03:Template length");
  EXPECT_EQ(OPERATION_OFFLINE, errors.m_eOperationState);
  ASSERT_EQ(2u, errors.m_vecStatus.size());
  EXPECT_EQ(RibbonOut, errors.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"Ribbon out", errors.m_vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(SPPL_TEMPLATE_LENGTH, errors.m_vecStatus[1].m_eID);
  EXPECT_EQ(L"Template length", errors.m_vecStatus[1].m_strHardwareDescription);

  // Text after "ERROR<" that lacks the "*code:" form becomes a single unknown error carrying that
  // text.
  TStatusResult unexpected = Parse<CSPPLCommandSenderStatus>("SPPSTA", "ERROR<unexpected");
  ASSERT_EQ(1u, unexpected.m_vecStatus.size());
  EXPECT_EQ(UnknownError, unexpected.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"unexpected", unexpected.m_vecStatus[0].m_strHardwareDescription);
}

TEST(SPPLSupplies, TheRibbonLevelStaysWithinAHundred) {
  const struct {
    const char* pszValue;
    int nLevel;  // -1: nothing added
  } cases[] = {{"-5", 0}, {"57", 57}, {"250", 100}, {"5x", -1}, {"", -1}};
  // Out-of-range levels are clamped: -5 becomes 0 and 250 becomes 100. A value that is not a whole
  // number, such as "5x" or an empty one, adds no level, which shows as a parameter other than
  // Level.
  for (const auto& c : cases) {
    const TConsumableParameter level = Parse<CSPPLCommandSenderSupplies>("SPGGRR", c.pszValue).GetConsumableLevel(Ribbon);
    if (c.nLevel < 0)
      EXPECT_NE(Level, level.m_eParameter) << c.pszValue;
    else
      EXPECT_EQ(c.nLevel, level.m_value.m_nValue) << c.pszValue;
  }
}

class SPPLPrinter : public CPrintJobFixture<CSPPLPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    // Every test of this fixture runs with language id 93.
    UseLanguage(93);
  }
};

TEST_F(SPPLPrinter, AnErrorReplyFillsTheBlock) {
  printer.SetValue("SPPSTA", "ERROR<BLOCKED *E04:Ribbon out\n*W03:Template length");
  const TPrinterStatus status = Block();
  EXPECT_EQ(0, status.nStatusCode);  // offline
  EXPECT_EQ(7, status.anNativeCodes[0]);
  EXPECT_EQ(25, status.anNativeCodes[1]);
  EXPECT_STREQ("CARTON-A4", status.szJobName);
  EXPECT_EQ(10057, status.awLevels[PRINTER_STATUS_LEVELS - 1]);
  // A plain status query sends one SPLGAT request and no firmware request.
  EXPECT_EQ(1, printer.Requests("SPLGAT"));
  EXPECT_EQ(0, printer.Requests("SPGGFW"));  // only the full status asks for the firmware
  // The status query's document tells the lower port monitor its options.
  EXPECT_EQ(L"GetPrinterStatus|CLTO:1", printer.Documents().at(0).strName);
}

TEST_F(SPPLPrinter, TheFullStatusReportsEveryValue) {
  // A JSON request for "status3" asks for the full report; each expected text only has to appear
  // somewhere in it.
  const std::wstring strReport = ReportText(spooler, hPort, LR"({"version":1,"responseType":"status3"})");
  for (const wchar_t* pszExpected : {L"\"4.12.7\"", L"182340", L"1200", L"5310", L"\"CARTON-A4\""})
    EXPECT_NE(std::wstring::npos, strReport.find(pszExpected)) << pszExpected;
}

TEST_F(SPPLPrinter, JobsCarryThePortOptionsAndAskOnlyForTheState) {
  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 2;
  // The settings record (tracking version 2, check type 2) and the status marker do not reach the
  // printer as such. The document data shows each one replaced by the state query "~SPPSTA^"
  // around the print data.
  Print(SettingsRecord(settings) + "PRINTDATA" + StatusRequestMarker(), 65536);
  // The document's name carries the port options that the settings chose.
  EXPECT_EQ(L"Labels|CMO:0|CLTO:10", printer.Documents().at(0).strName);
  EXPECT_EQ("~SPPSTA^PRINTDATA~SPPSTA^", printer.Documents().at(0).strData);
}

}  // namespace
