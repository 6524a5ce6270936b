#pragma once
// A simulated Hitachi coder. Over Modbus/TCP it serves "read input registers" for its thirteen
// status registers from 80 (0x50), and "write single register" and "write multiple registers" for
// the holding registers below 100; a write elsewhere gets an exception reply (function | 0x80,
// code 2). Over the serial protocol it answers each command STX ... ETX with one byte, ACK unless
// set otherwise. Its answers to commands can come split over two reads.

#include "RequestScanningPrinter.h"

#include <array>
#include <vector>

class CHitachiPrinter : public CRequestScanningPrinter {
public:
  static constexpr WORD FIRST_STATUS_REGISTER = 0x50;
  static constexpr size_t STATUS_REGISTERS = 13;
  static constexpr WORD HOLDING_REGISTERS = 100;

  void SetSerial(bool bSerial);
  void SetStatusRegister(size_t nRegister, WORD wValue);
  void SetSerialAnswer(char chAnswer);
  void SetSplitAnswers(bool bSplit);

  // Modbus/TCP frames a job sends.
  static std::string WriteSingleRegister(WORD wTransaction, WORD wRegister, WORD wValue);
  static std::string WriteMultipleRegisters(WORD wTransaction, WORD wFirst, const std::vector<WORD>& vecValues);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string Reply(std::string_view request);
  void Send(const std::string& strAnswer);

  bool m_bSerial = false;
  std::array<WORD, STATUS_REGISTERS> m_awStatus = {};
  char m_chSerialAnswer = 0x06;
  bool m_bSplit = false;
};
