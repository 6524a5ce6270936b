// TSC label printers: the port-kind test alone, and a simulated printer behind the real DLL for
// the status byte's decoding and the verdict on a running job.

#include "DriverRecords.h"
#include "PrintJobFixture.h"
#include "TSCPrinter.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"

#include <vector>

namespace {

// Checks which port names the TSC handler treats as able to answer status queries. It then puts a
// simulated printer behind the DLL to check how its status byte decodes into a status code and
// native numbers, and whether a job runs or is stopped. The fixture selects language 45 after the
// base set-up, so each TEST_F starts from that state.
TEST(TSCPortKind, OnlyComUsbAndLanPortsCanAnswer) {
  const struct {
    const wchar_t* pszPort;
    bool bAnswers;
  } cases[] = {{L"COM1:", true}, {L"USB001", true}, {L"LAN_10.0.0.7", true}, {L"LPT1:", false},
               {L"FILE:", false}, {L"com1", false},  {L"IP_10.0.0.7", false}, {L"US", false},
               {nullptr, false}};
  // The cases show the check is case-sensitive ("com1" fails), needs the full prefix ("US" fails),
  // rejects "IP_" and returns false on null; null is streamed as "null" because it cannot be
  // printed.
  for (const auto& c : cases) EXPECT_EQ(c.bAnswers, IsComUsbLanPort(c.pszPort)) << (c.pszPort ? c.pszPort : L"null");
}

class TSCPrinter : public CPrintJobFixture<CTSCPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(45);
  }
};

TEST_F(TSCPrinter, TheStatusBitsGiveTheCodeAndTheStatusNumbers) {
  const struct {
    BYTE nByte;
    LONG nStatusCode;
    std::vector<SHORT> vecNumbers;
  } cases[] = {
      {0x00, 0, {}},           {0x05, 1, {1, 4}},       {0x10, 16, {16}},     {0x20, -3, {-3}},
      {0x30, 16, {16, -3}},    {0x90, 128, {128, 16}},  {0x40, 100, {100}},   {0x4A, 2, {2, 8}},
  };
  // In every case the expected code equals the first expected number, or 0 when there is none:
  // 0x30 gives 16 and then -3, and 0x4A gives 2 and then 8.
  for (const auto& c : cases) {
    printer.SetStatusByte(c.nByte);
    const TPrinterStatus status = Block();
    EXPECT_EQ(c.nStatusCode, status.nStatusCode) << int(c.nByte);
    for (size_t i = 0; i < c.vecNumbers.size(); ++i) EXPECT_EQ(c.vecNumbers[i], status.anNativeCodes[i]) << int(c.nByte);
    // Checks that the entry after the last expected number is 0, so no extra number was reported;
    // the guard skips this when the expected list fills 12 entries.
    if (c.vecNumbers.size() < 12) {
      EXPECT_EQ(0, status.anNativeCodes[c.vecNumbers.size()]) << int(c.nByte);
    }
  }
  // Each Block call makes one query, so eight cases give eight queries.
  EXPECT_EQ(static_cast<int>(std::size(cases)), printer.Queries());
  EXPECT_EQ("\x1B!?", printer.Received().substr(0, 3));
}

TEST_F(TSCPrinter, AnErrorStopsTheJobAtItsNextStatusQuery) {
  // With byte 0x01 the job fails, the label data never reaches the printer, and the job shows the
  // head-opened text.
  printer.SetStatusByte(0x01);
  const TJobRun run = RunJob(DriverRecords::JobInformationRecord(1, 1, 0) + "LABELDATA");
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABELDATA"));
  EXPECT_EQ(L"Error - Head opened", LastJobText(run.dwJobId));
}

TEST_F(TSCPrinter, AReadyPrinterLetsTheJobThrough) {
  // No status byte is set here, and the job passes with its data delivered.
  const TJobRun run = RunJob(DriverRecords::JobInformationRecord(1, 1, 0) + "LABELDATA");
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABELDATA"));
  EXPECT_EQ(L"Printing", LastJobText(run.dwJobId));
}

}  // namespace
