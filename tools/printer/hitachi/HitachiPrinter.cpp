/*
 * Simulates a Hitachi coder that takes either serial STX … ETX commands or Modbus/TCP frames,
 * depending on m_bSerial. ScanRequest cuts one request out of the incoming bytes and labels it
 * "command" or "modbus". Answer then builds the reply with Reply, and either returns it or passes
 * it to Send, which may split it into two halves.
 */
#include "HitachiPrinter.h"

#include "AsciiControl.h"

namespace {

// E.g. a read request carries length 6 (unit id, function, address, count), so its whole frame is
// 12 bytes.
constexpr size_t MBAP_LENGTH = 6;  // transaction, protocol, length; the length counts what follows
constexpr BYTE READ_INPUT_REGISTERS = 0x04, WRITE_SINGLE = 0x06, WRITE_MULTIPLE = 0x10;
constexpr BYTE EXCEPTION_BIT = 0x80, ILLEGAL_ADDRESS = 0x02;

// Modbus words go high byte first.
void PutWord(std::string& strFrame, WORD wValue) {
  strFrame += static_cast<char>(wValue >> 8);
  strFrame += static_cast<char>(wValue & 0xFF);
}

WORD GetWord(std::string_view bytes, size_t nAt) {
  return static_cast<WORD>((static_cast<BYTE>(bytes[nAt]) << 8) | static_cast<BYTE>(bytes[nAt + 1]));
}

// A frame of the transaction with the unit's PDU behind the header.
std::string Frame(WORD wTransaction, const std::string& strPdu) {
  // The length field counts the unit id 0x01 plus the PDU, so a 5-byte PDU gives length 6 and a
  // 12-byte frame.
  std::string strFrame;
  PutWord(strFrame, wTransaction);
  PutWord(strFrame, 0);
  PutWord(strFrame, static_cast<WORD>(strPdu.size() + 1));
  strFrame += '\x01';
  return strFrame + strPdu;
}

}  // namespace

void CHitachiPrinter::SetSerial(bool bSerial) { SetLocked(m_bSerial, bSerial); }

void CHitachiPrinter::SetStatusRegister(size_t nRegister, WORD wValue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // at throws std::out_of_range for an index of 13 or more; index 0 is register 0x50.
  m_awStatus.at(nRegister) = wValue;
}

void CHitachiPrinter::SetSerialAnswer(char chAnswer) { SetLocked(m_chSerialAnswer, chAnswer); }

void CHitachiPrinter::SetSplitAnswers(bool bSplit) { SetLocked(m_bSplit, bSplit); }

std::string CHitachiPrinter::WriteSingleRegister(WORD wTransaction, WORD wRegister, WORD wValue) {
  std::string strPdu(1, static_cast<char>(WRITE_SINGLE));
  PutWord(strPdu, wRegister);
  PutWord(strPdu, wValue);
  return Frame(wTransaction, strPdu);
}

std::string CHitachiPrinter::WriteMultipleRegisters(WORD wTransaction, WORD wFirst,
                                                    const std::vector<WORD>& vecValues) {
  std::string strPdu(1, static_cast<char>(WRITE_MULTIPLE));
  PutWord(strPdu, wFirst);
  PutWord(strPdu, static_cast<WORD>(vecValues.size()));
  // The byte count is one byte: twice the number of registers.
  strPdu += static_cast<char>(2 * vecValues.size());
  for (WORD wValue : vecValues) PutWord(strPdu, wValue);
  return Frame(wTransaction, strPdu);
}

CHitachiPrinter::TScan CHitachiPrinter::ScanRequest(std::string_view bytes) const {
  if (m_bSerial) {
    if (bytes[0] != STX) return {};
    const size_t nEtx = bytes.find(ETX);
    return nEtx == std::string_view::npos ? TScan(EScan::NeedMore) : TScan(EScan::Request, nEtx + 1, "command");
  }
  if (bytes.size() < MBAP_LENGTH) return {EScan::NeedMore};
  // Bytes 2 and 3 are the protocol id, which Modbus sets to 0; anything else is not taken as a
  // request.
  if (bytes[2] != 0 || bytes[3] != 0) return {};  // not Modbus
  // E.g. length 6 gives a 12-byte frame; bytes after it are left for the next scan.
  const size_t cbFrame = MBAP_LENGTH + GetWord(bytes, 4);
  if (bytes.size() < cbFrame) return {EScan::NeedMore};
  return {EScan::Request, cbFrame, "modbus"};
}

std::string CHitachiPrinter::Answer(std::string_view request, const std::string& strKind) {
  if (strKind == "command") {
    // A one-byte answer, so Send never splits it.
    Send(std::string(1, m_chSerialAnswer));
    return {};
  }
  std::string strReply = Reply(request);
  // Byte 7 is the function code, after the 6-byte header and the unit id.
  if (static_cast<BYTE>(request[7]) == READ_INPUT_REGISTERS) return strReply;  // the status reply comes whole
  Send(strReply);
  return {};
}

std::string CHitachiPrinter::Reply(std::string_view request) {
  const WORD wTransaction = GetWord(request, 0);
  const BYTE nFunction = request.size() > 7 ? static_cast<BYTE>(request[7]) : 0;
  // A request too short for an address gets 0xFFFF, which fails every range check below and so
  // draws an exception reply.
  const WORD wAddress = request.size() >= 10 ? GetWord(request, 8) : 0xFFFF;
  const WORD wCount = request.size() >= 12 ? GetWord(request, 10) : 0;
  auto exception = [&] {
    return Frame(wTransaction, {static_cast<char>(nFunction | EXCEPTION_BIT), static_cast<char>(ILLEGAL_ADDRESS)});
  };
  switch (nFunction) {
    case READ_INPUT_REGISTERS: {
      // Only the exact block of thirteen registers from 0x50 is served; any other read gets
      // exception code 2.
      if (wAddress != FIRST_STATUS_REGISTER || wCount != STATUS_REGISTERS) return exception();
      std::string strPdu = {static_cast<char>(READ_INPUT_REGISTERS), static_cast<char>(2 * STATUS_REGISTERS)};
      for (WORD wValue : m_awStatus) PutWord(strPdu, wValue);
      return Frame(wTransaction, strPdu);
    }
    case WRITE_SINGLE:
      if (wAddress >= HOLDING_REGISTERS) return exception();
      // The reply echoes the request's first 12 bytes: header, unit, function, register and value.
      return std::string(request.substr(0, 12));
    case WRITE_MULTIPLE:
      // The sum is taken as int, so e.g. first 98 with count 3 gives 101 and an exception, with no
      // WORD wraparound.
      if (wAddress + wCount > HOLDING_REGISTERS) return exception();
      return Frame(wTransaction, std::string(request.substr(7, 5)));  // the function, first register, count
    default:
      // Any other function gets exception code 1.
      return Frame(wTransaction, {static_cast<char>(nFunction | EXCEPTION_BIT), '\x01'});
  }
}

void CHitachiPrinter::Send(const std::string& strAnswer) {
  // E.g. a 12-byte reply goes out as two 6-byte parts; with an odd length, the second part gets
  // the extra byte.
  if (m_bSplit && strAnswer.size() > 1)
    QueueReplyLocked({{strAnswer.substr(0, strAnswer.size() / 2), strAnswer.substr(strAnswer.size() / 2)}, 0});
  else
    SendLocked(strAnswer);
}
