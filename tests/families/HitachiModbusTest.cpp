// A Hitachi coder on Modbus/TCP (language id 44) through the real DLL on "LAN_1", against a Modbus
// server that is not ours: Debian's pymodbus, started by the test fixture on a free loopback port
// (tools/printer/hitachi/ModbusCoder.py). Its status input registers from 80 hold 7, 8, 9, 10, 11,
// 0x0102, 12, 13, 14, 15, 16, 17, 18; it serves the holding registers 0 to 99.

#include "HitachiPrinter.h"
#include "PrintJobFixture.h"
#include "TcpPortMonitor.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD HITMOD = 44;
const std::string CHECK = "\x1b##\x06";
const std::vector<WORD> STATUS_VALUES = {7, 8, 9, 10, 11, 0x0102, 12, 13, 14, 15, 16, 17, 18};

std::string ServerAddress() {
  std::ifstream file(MODBUS_CODER_DIR "/port");
  std::string strPort;
  file >> strPort;
  return "127.0.0.1:" + strPort;
}

// One request and its whole reply (the length its header gives), straight over a connection of
// its own.
std::string Exchange(const std::string& strRequest) {
  CTcpPortMonitor monitor(ServerAddress());
  std::unique_ptr<TLowerPort> pPort(monitor.OpenPort(L"LAN_1"));
  if (!monitor.StartDocPort(*pPort, L"Label Printer", 0, 1, nullptr)) return "(no connection)";
  COMMTIMEOUTS timeouts{};
  timeouts.ReadTotalTimeoutConstant = 200;
  monitor.SetPortTimeOuts(*pPort, timeouts);
  DWORD cbWritten = 0;
  monitor.WritePort(*pPort, reinterpret_cast<const BYTE*>(strRequest.data()), static_cast<DWORD>(strRequest.size()),
                    &cbWritten);
  std::string strReply;
  for (int nRead = 0; nRead < 25; ++nRead) {
    BYTE abBuffer[512];
    DWORD cbRead = 0;
    if (!monitor.ReadPort(*pPort, abBuffer, sizeof(abBuffer), &cbRead)) break;
    strReply.append(reinterpret_cast<const char*>(abBuffer), cbRead);
    if (strReply.size() >= 6 && strReply.size() >= 6u + ((BYTE(strReply[4]) << 8) | BYTE(strReply[5]))) break;
  }
  monitor.EndDocPort(*pPort);
  monitor.ClosePort(*pPort);
  return strReply;
}

std::string Hex(const std::string& strBytes) {
  std::string strHex;
  for (char ch : strBytes) {
    char szByte[4];
    snprintf(szByte, sizeof(szByte), "%02x ", static_cast<BYTE>(ch));
    strHex += szByte;
  }
  return strHex;
}

WORD Word(const std::string& strReply, size_t nAt) {
  return static_cast<WORD>((BYTE(strReply.at(nAt)) << 8) | BYTE(strReply.at(nAt + 1)));
}

class HitachiModbus : public CPrintJobFixture<CSimulatedPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    spooler.ClosePort(hPort);
    m_pMonitor = std::make_unique<CTcpPortMonitor>(ServerAddress());
    hPort = spooler.OpenPort(L"LAN_1", PRINTER, *m_pMonitor);
    ASSERT_NE(nullptr, hPort);
    UseLanguage(HITMOD);
  }
  std::unique_ptr<CTcpPortMonitor> m_pMonitor;
};

// The server's own addressing: the coder's status request reads the script's thirteen values.
TEST(HitachiModbusServer, TheStatusRequestReadsTheThirteenValues) {
  const std::string strReply = Exchange(std::string{0, 0, 0, 0, 0, 6, 1, 4, 0, 0x50, 0, 0x0D});
  ASSERT_EQ(35u, strReply.size()) << Hex(strReply);
  EXPECT_EQ(4, strReply[7]);
  EXPECT_EQ(26, strReply[8]);
  for (size_t i = 0; i < STATUS_VALUES.size(); ++i) EXPECT_EQ(STATUS_VALUES[i], Word(strReply, 9 + 2 * i)) << i;
}

TEST_F(HitachiModbus, TheStatusQueryFillsStatusNumbersTenToTwelveAndTheLevels) {
  const TPrinterStatus status = Block();
  EXPECT_EQ(0, status.nStatusCode);
  EXPECT_EQ(7, status.anNativeCodes[9]);
  EXPECT_EQ(8, status.anNativeCodes[10]);
  EXPECT_EQ(10, status.anNativeCodes[11]);
  EXPECT_EQ(258, status.awLevels[0]);
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(STATUS_VALUES[5 + i], status.awLevels[i]) << i;
}

TEST_F(HitachiModbus, AcknowledgedWritesGoOnAndAWriteTheServerRefusesAbortsTheJob) {
  const std::string strJob = CHitachiPrinter::WriteSingleRegister(1, 3, 0x0102) + CHECK +
                             CHitachiPrinter::WriteMultipleRegisters(2, 10, {4, 5, 6}) + CHECK +
                             CHitachiPrinter::WriteSingleRegister(3, 4, 9) + CHECK;
  EXPECT_TRUE(RunJob(strJob).outcome.bResult);
  // The server holds what the job wrote.
  const std::string strHolding = Exchange(std::string{0, 9, 0, 0, 0, 6, 1, 3, 0, 3, 0, 2});
  ASSERT_EQ(13u, strHolding.size());
  EXPECT_EQ(0x0102, Word(strHolding, 9));
  EXPECT_EQ(9, Word(strHolding, 11));

  // Register 500 is not served: exception 0x86 stops the job before its next frame goes out.
  const CSpoolerStandIn::TWriteOutcome outcome =
      RunJob(CHitachiPrinter::WriteSingleRegister(4, 500, 1) + CHECK + CHitachiPrinter::WriteSingleRegister(5, 7, 1))
          .outcome;
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError);
  const std::string strUntouched = Exchange(std::string{0, 10, 0, 0, 0, 6, 1, 3, 0, 7, 0, 1});
  ASSERT_EQ(11u, strUntouched.size());
  EXPECT_EQ(0, Word(strUntouched, 9));
}

}  // namespace
