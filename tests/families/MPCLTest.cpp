// MPCL label printers: the reply reader alone, and a simulated printer behind the real DLL for the
// status characters, the "{J,4}" follow-up and the verdict on a running job.

#include "DriverRecords.h"
#include "MPCLPrinter.h"
#include "PrintJobFixture.h"
#include "direct/mpcl/CMPCLPortReader.h"

#include <vector>

namespace {

// Each case gives bytes, a reader state and the frame expected. In EXPECT_STATUS the last ENQ
// followed by two acceptable characters is taken, so in "\x05AB\x05C" the cut-off second answer
// leaves "AB". In EXPECT_FOLLOW_UP, 13 bytes complete a frame and 12 do not. An unknown state, 7,
// finds nothing.
TEST(MPCLReader, FindsTheLastStatusAnswerAndTheFollowUpsLength) {
  const struct {
    std::string strData;
    int nState;
    const char* pszFrame;  // null: not complete
  } cases[] = {
      {"\x05@A", CMPCLPortReader::EXPECT_STATUS, "@A"},
      {"junk\x05??", CMPCLPortReader::EXPECT_STATUS, "??"},
      {"\x05" "AB\x05" "CD", CMPCLPortReader::EXPECT_STATUS, "CD"},
      {"\x05" "AB\x05" "C", CMPCLPortReader::EXPECT_STATUS, "AB"},
      {"\x05@", CMPCLPortReader::EXPECT_STATUS, nullptr},
      {"\x05@\x7F", CMPCLPortReader::EXPECT_STATUS, nullptr},
      {"\x05>@", CMPCLPortReader::EXPECT_STATUS, nullptr},
      {"@A\x05", CMPCLPortReader::EXPECT_STATUS, nullptr},
      {std::string(12, 'x'), CMPCLPortReader::EXPECT_FOLLOW_UP, nullptr},
      {std::string(13, 'x'), CMPCLPortReader::EXPECT_FOLLOW_UP, "xxxxxxxxxxxxx"},
      {"\x05@A", 7, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh reader per case keeps frame positions from leaking between cases; it is built with
    // no port objects, and only its check function is called.
    CMPCLPortReader reader(nullptr, nullptr, nullptr);
    const bool bFound = reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                   static_cast<int>(c.strData.size()), c.nState);
    EXPECT_EQ(c.pszFrame != nullptr, bFound) << c.strData;
    if (bFound && c.pszFrame) {
      // The frame is the half-open range from m_nFrameStart to m_nFrameEnd, so its length is their
      // difference.
      EXPECT_EQ(c.pszFrame, c.strData.substr(reader.m_nFrameStart, reader.m_nFrameEnd - reader.m_nFrameStart));
    }
  }
}

class MPCLPrinter : public CPrintJobFixture<CMPCLPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(64);
  }
};

// Each pair of status characters maps to a status code and leading native numbers; 'B','D' gives
// code 5 and numbers 5 then 1.
TEST_F(MPCLPrinter, TheStatusCharactersGiveTheCodeAndTheStatusNumbers) {
  const struct {
    char chFirst, chSecond;
    LONG nStatusCode;
    std::vector<SHORT> vecNumbers;
  } cases[] = {
      {'@', '@', 0, {}},       {'A', '@', 0, {0}},        {'B', 'D', 5, {5, 1}},   {'?', '?', 12, {12}},
      {'@', 'P', 9, {9}},      {'`', '`', 10, {10, 11}},  {'D', '`', 0, {11, 2}},
  };
  for (const auto& c : cases) {
    printer.SetStatus(c.chFirst, c.chSecond);
    const TPrinterStatus status = Block();
    EXPECT_EQ(c.nStatusCode, status.nStatusCode) << c.chFirst << c.chSecond;
    // Only as many native numbers as the case lists are checked, so the empty list for '@','@'
    // checks none.
    for (size_t i = 0; i < c.vecNumbers.size(); ++i)
      EXPECT_EQ(c.vecNumbers[i], status.anNativeCodes[i]) << c.chFirst << c.chSecond << i;
  }
  // None of these statuses sends a follow-up request.
  EXPECT_EQ(0, printer.FollowUps());
}

// Status 'H','@' yields code 6 and exactly one follow-up, sent as ENQ then "{J,4}".
TEST_F(MPCLPrinter, AnOnlineDataErrorIsFollowedByOneJobInformationRequest) {
  printer.SetStatus('H', '@');
  const TPrinterStatus status = Block();
  EXPECT_EQ(6, status.nStatusCode);
  EXPECT_EQ(6, status.anNativeCodes[0]);
  EXPECT_EQ(1, printer.FollowUps());
  EXPECT_NE(std::string::npos, printer.Received().find("\x05{J,4}"));
}

// While the printer reports an error the write fails, the label data never reach the printer and
// the job's last status text names the error.
TEST_F(MPCLPrinter, AnErrorStopsTheJobAndAReadyPrinterTakesIt) {
  printer.SetStatus('B', 'D');
  DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, DriverRecords::JobInformationRecord(1, 1, 0) + "LABELDATA");
  spooler.EndDoc(hPort);
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABELDATA"));
  EXPECT_EQ(L"Ribbon error, Active", spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts.back());

  // The same printer, now ready, takes the next job whole, and its status text reads "Online".
  printer.SetStatus('A', '@');
  dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  outcome = spooler.Write(hPort, DriverRecords::JobInformationRecord(2, 1, 0) + "^CALABELDATA");
  spooler.EndDoc(hPort);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("^CALABELDATA"));
  EXPECT_EQ(L"Online", spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts.back());
}

}  // namespace
