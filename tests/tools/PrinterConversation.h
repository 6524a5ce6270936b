/*
 * A gtest fixture for talking to a simulated printer through its lower port calls. SetUp opens
 * "USB001" on the public printer member and keeps the port, so a test can set the printer's state
 * directly and still speak to it over the port. Write sends bytes through WritePort. Replies
 * drains ReadPort. TearDown closes the port, so every call in between relies on SetUp having
 * succeeded.
 */
#pragma once
// A conversation with a simulated printer through its lower port calls, without the monitor.

#include "LowerPortMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TReplies = std::vector<std::string>;

template <class TPrinter>
class CPrinterConversation : public testing::Test {
protected:
  void SetUp() override {
    // The unique_ptr takes ownership of the port that OpenPort returns.
    m_pPort.reset(printer.OpenPort(L"USB001"));
    ASSERT_NE(nullptr, m_pPort);
  }
  void TearDown() override { printer.ClosePort(*m_pPort); }

  void Write(const std::string& strBytes) {
    DWORD cbWritten = 0;
    ASSERT_TRUE(printer.WritePort(*m_pPort, reinterpret_cast<const BYTE*>(strBytes.data()),
                                  static_cast<DWORD>(strBytes.size()), &cbWritten));
    // A partial write fails the test, so callers can assume every byte reached the printer.
    ASSERT_EQ(strBytes.size(), cbWritten);
  }
  void StartDocument() {
    DOC_INFO_1W info = {const_cast<LPWSTR>(L"Labels"), nullptr, nullptr};
    ASSERT_TRUE(printer.StartDocPort(*m_pPort, L"Label Printer", 1, 1, reinterpret_cast<LPBYTE>(&info)));
  }
  // Every reply that is ready, one per read.
  TReplies Replies() {
    TReplies vecReplies;
    for (;;) {
      // 64 KiB per read is more than any reply the tests expect, so one read brings one whole
      // reply.
      std::vector<BYTE> vecBuffer(1 << 16);  // more than the longest reply
      DWORD cbRead = 0;
      EXPECT_TRUE(printer.ReadPort(*m_pPort, vecBuffer.data(), static_cast<DWORD>(vecBuffer.size()), &cbRead));
      // The first read that brings nothing ends the drain; each read before it counts as one
      // reply.
      if (cbRead == 0) return vecReplies;
      vecReplies.emplace_back(reinterpret_cast<const char*>(vecBuffer.data()), cbRead);
    }
  }

  TLowerPort& Port() { return *m_pPort; }

  TPrinter printer;

private:
  std::unique_ptr<TLowerPort> m_pPort;
};
