#include "TMectecPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "System.h"
#include "TMectecFrame.h"
#include "TParseHandlerMectec.h"

#include <algorithm>

namespace {

constexpr DWORD ACK_READ_CALLS = 100;
// The read calls were counted for a serial line, whose empty read returns after 100 ms: about ten
// seconds. A network port's empty read waits its whole read time-out, and a hundred of them would
// hold a coder that stopped answering for minutes per acknowledgement.
constexpr DWORD ACK_READ_LIMIT_MS = 10000;
constexpr DWORD FAILED_READ_PAUSE_MS = 100;
constexpr DWORD NO_ACK_PAUSE_MS = 200;
constexpr DWORD FRAME_D_PAUSE_MS = 200;
constexpr DWORD QUANTITY_PAUSE_MS = 300;
constexpr size_t COUNTER_TEXT_FIRST_PART = 27;  // the coder takes the counter-text message in two parts
constexpr size_t QUANTITY_HEAD = 10;
constexpr size_t BARCODE_DATA_SEARCH_END = 50;  // the last position of the blank of " DATA:"

const char BARCODE_DATA[] = " DATA:";

// The checksum text of the bytes from the second on, then CR: how single texts go to the coder.
std::string WithChecksum(const std::string& strText) {
  return strText + MectecChecksumHex(std::string_view(strText).substr(std::min<size_t>(1, strText.size()))) + CR;
}

}  // namespace

TMectecPrinterHandlerClass::TMectecPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerMectec>());
}

std::string TMectecPrinterHandlerClass::CommandText(size_t nStart, size_t nMaxLength) const {
  if (nStart >= m_vecPreBuffer.size()) return {};
  const auto itStart = m_vecPreBuffer.begin() + static_cast<ptrdiff_t>(nStart);
  const auto itZero = std::find(itStart, m_vecPreBuffer.end(), 0);
  std::string strText(itStart, itZero);
  return strText.substr(0, nMaxLength);
}

DWORD TMectecPrinterHandlerClass::HandleDriverCommand(DWORD dwFunction, DWORD) {
  if (dwFunction < MECTEC_TEXT + MECTEC_FUNCTION_OFFSET || dwFunction > MECTEC_QUANTITY + MECTEC_FUNCTION_OFFSET)
    return 0;
  const std::vector<BYTE>& vecCommand = m_vecPreBuffer;
  const size_t cbCommand = vecCommand.size();
  TMectecCommand field;
  field.bHasData = true;
  switch (dwFunction - MECTEC_FUNCTION_OFFSET) {
    case MECTEC_TEXT:
      field.wType = MECTEC_FIELD_TEXT;
      field.strName = CommandText(9, 20);
      field.strData = CommandText(35);
      break;
    case MECTEC_COUNT_TEXT:
      field.wType = MECTEC_FIELD_COUNTER_TEXT;
      field.strName = CommandText(15, 20);
      field.strData = CommandText(41);
      break;
    case MECTEC_DATETIME_TEXT: {
      // The header text, its zero, then CR when no data follows.
      field.wType = MECTEC_FIELD_DATETIME_TEXT;
      const std::string strHeader = CommandText(18);
      field.strName = strHeader.substr(0, TMectecCommand::NAME_LIMIT);
      const size_t nAfterZero = 18 + strHeader.size() + 1;
      field.bHasData = nAfterZero < cbCommand && vecCommand[nAfterZero] != CR;
      if (field.bHasData) field.strData = CommandText(nAfterZero);
      break;
    }
    case MECTEC_BARCODE: {
      const std::string strCommand(vecCommand.begin(), vecCommand.end());
      size_t p = 1;
      // The blank of " DATA:" at 1 to 50, within the command.
      while (p <= BARCODE_DATA_SEARCH_END && (p + 6 > cbCommand || strCommand.compare(p, 6, BARCODE_DATA) != 0)) ++p;
      // Without its data the barcode is dropped; the job goes on.
      if (p > BARCODE_DATA_SEARCH_END) return 1;
      field.wType = MECTEC_FIELD_BARCODE;
      if (p > 12) field.strName = CommandText(12, std::min<size_t>(p - 12, TMectecCommand::NAME_LIMIT));
      field.strData = CommandText(p + 6);
      break;
    }
    case MECTEC_GRAPHIC: {
      field.wType = MECTEC_FIELD_GRAPHIC;
      field.strName = CommandText(12, 16);
      DWORD dwLength = 0;
      TParseHandlerMectec::GraphicLength(vecCommand.data(), static_cast<DWORD>(cbCommand), dwLength);
      if (cbCommand > MECTEC_GRAPHIC_DATA) {
        const auto itData = vecCommand.begin() + MECTEC_GRAPHIC_DATA;
        field.strData.assign(itData, itData + std::min<size_t>(dwLength, cbCommand - MECTEC_GRAPHIC_DATA));
      }
      break;
    }
    default: {
      const std::string strQuantity = cbCommand > 9 ? std::string(vecCommand.begin() + 9, vecCommand.end()) : "";
      SendJob(strQuantity);
      return 1;
    }
  }
  m_vecFields.push_back(std::move(field));
  return 1;
}

bool TMectecPrinterHandlerClass::ReadExactly(BYTE* pBuffer, DWORD cbCount) {
  DWORD cbRead = 0;
  bool bLastFailed = false;
  const DWORD dwStart = m_pSystem->GetTickCount();
  for (DWORD dwCall = 0;
       cbRead < cbCount && dwCall < ACK_READ_CALLS && m_pSystem->GetTickCount() - dwStart < ACK_READ_LIMIT_MS;
       ++dwCall) {
    DWORD cbThis = 0;
    bLastFailed = !m_pSystem->ReadPort(m_hPort, pBuffer + cbRead, cbCount - cbRead, &cbThis);
    if (bLastFailed) {
      m_pSystem->Sleep(FAILED_READ_PAUSE_MS);
      continue;
    }
    cbRead += std::min(cbThis, cbCount - cbRead);
  }
  return cbRead == cbCount && !bLastFailed;
}

bool TMectecPrinterHandlerClass::AbandonExchanges() {
  // Fields of a job that ended before its quantity (deleted, failed) are no part of the next
  // job's message.
  m_vecFields.clear();
  return TPortHandlerClass::AbandonExchanges();
}

bool TMectecPrinterHandlerClass::ReadAck(const char* pszCode) {
  BYTE abReply[8] = {};
  const bool bRead = ReadExactly(abReply, 3);
  if (!bRead || abReply[2] != 'A') {
    m_pSystem->Sleep(NO_ACK_PAUSE_MS);
    if (!bRead) return false;
    if (abReply[2] == 'N') {
      ReadExactly(abReply + 3, 3);  // the rest of the refusal
      return false;
    }
    return true;
  }
  if (!ReadExactly(abReply + 3, 5)) return false;
  if (abReply[3] != BYTE(pszCode[0]) || abReply[4] != BYTE(pszCode[1])) return false;
  const std::string strChecksum = MectecChecksumHex(std::string_view(reinterpret_cast<const char*>(abReply) + 1, 4));
  return abReply[5] == BYTE(strChecksum[0]) && abReply[6] == BYTE(strChecksum[1]);
}

void TMectecPrinterHandlerClass::Send(std::string_view bytes) {
  DWORD cbWritten = 0;
  m_pSystem->WritePort(m_hPort, reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())),
                       static_cast<DWORD>(bytes.size()), &cbWritten);
}

void TMectecPrinterHandlerClass::AckOrPause(const char* pszCode) {
  if (!ReadAck(pszCode)) m_pSystem->Sleep(NO_ACK_PAUSE_MS);
}

void TMectecPrinterHandlerClass::SendAcknowledged(std::string_view bytes, const char* pszCode) {
  Send(bytes);
  AckOrPause(pszCode);
}

void TMectecPrinterHandlerClass::SendFrame(TMectecFrame& frame) {
  frame.Close();
  Send(frame.Bytes());
  ReadAck(frame.AckCode().c_str());
  frame.Restart();
}

void TMectecPrinterHandlerClass::AddLineOrSend(TMectecFrame& frame, const std::string& strLine) {
  if (frame.Fits(strLine) && !strLine.empty()) {
    frame.AddLine(strLine);
    return;
  }
  SendFrame(frame);
  if (strLine.size() + 5 <= TMectecFrame::SIZE_LIMIT && !strLine.empty()) frame.AddLine(strLine);
}

void TMectecPrinterHandlerClass::SendJob(std::string_view quantity) {
  TMectecFrame frameA(1), frameD(2), frameB(3), frameE(4);
  SendAcknowledged(std::string{STX} + "0090C9" + CR, "09");

  // The counter-text message: only the last counter text counts.
  std::string strCounterText;
  for (const TMectecCommand& field : m_vecFields) {
    if (field.wType != MECTEC_FIELD_COUNTER_TEXT) continue;
    strCounterText = std::string{STX} + "012" + field.strName + MectecChecksumHex("012" + field.strName) + CR;
    if (field.bHasData) strCounterText += WithChecksum(field.strData);
  }

  for (const TMectecCommand& field : m_vecFields) {
    if (field.wType == MECTEC_FIELD_GRAPHIC || field.wType == MECTEC_FIELD_TEXT) {
      AddLineOrSend(frameA, field.strName);
    } else if (field.wType == MECTEC_FIELD_BARCODE) {
      // Lines that do not fit into frames B and E are left out.
      if (frameB.Fits(field.strName) && !field.strName.empty()) frameB.AddLine(field.strName);
      if (frameE.Fits(field.strData) && !field.strData.empty()) frameE.AddLine(field.strData);
    }
  }
  if (frameA.Lines() != 0) {
    frameA.Close();
    SendAcknowledged(frameA.Bytes(), "0A");
  }

  SendAcknowledged(std::string{STX} + "00C0D3" + CR, "0C");

  int nGraphic = 0;
  for (const TMectecCommand& field : m_vecFields) {
    if (field.wType == MECTEC_FIELD_GRAPHIC) AddLineOrSend(frameD, std::to_string(nGraphic++));
    if (field.wType == MECTEC_FIELD_TEXT) AddLineOrSend(frameD, field.strData);
  }
  if (frameD.Lines() != 0) {
    frameD.Close();
    Send(frameD.Bytes());
    m_pSystem->Sleep(FRAME_D_PAUSE_MS);
    AckOrPause("0D");
  }

  int nGraphicSent = 0;
  for (const TMectecCommand& field : m_vecFields) {
    if (field.wType != MECTEC_FIELD_GRAPHIC) continue;
    const std::string strHead = std::string{STX} + "03BT2N" + std::to_string(nGraphicSent) + (nGraphicSent == 0 ? "L0" : "");
    ++nGraphicSent;
    SendAcknowledged(WithChecksum(strHead), "3B");
    Send(field.strData);
    SendAcknowledged(MectecChecksumHex(field.strData), "3B");
  }

  if (frameB.Lines() != 0) {
    frameB.Close();
    SendAcknowledged(frameB.Bytes(), "0B");
    frameE.Close();
    SendAcknowledged(frameE.Bytes(), "0E");
  }

  for (const TMectecCommand& field : m_vecFields) {
    if (field.wType != MECTEC_FIELD_DATETIME_TEXT) continue;
    Send(WithChecksum(field.strName));
    ReadAck(field.bHasData ? "10" : "11");
    if (!field.bHasData) continue;
    Send(WithChecksum(field.strData));
    ReadAck("10");
  }

  if (!strCounterText.empty()) {
    // The message goes in two parts, as far as it holds them.
    const std::string_view message(strCounterText);
    Send(message.substr(0, COUNTER_TEXT_FIRST_PART));
    ReadAck("12");
    if (message.size() > COUNTER_TEXT_FIRST_PART) {
      Send(message.substr(COUNTER_TEXT_FIRST_PART));
      ReadAck("13");
    }
  }

  // The quantity: its first ten bytes and the checksum over the text from its second byte up to its
  // zero, or to the command's end when no zero came.
  const std::string_view text = quantity.substr(0, quantity.find('\0'));
  Send(std::string(quantity.substr(0, QUANTITY_HEAD)) + MectecChecksumHex(text.substr(std::min<size_t>(1, text.size()))) +
       CR);
  ReadAck("1B");
  m_pSystem->Sleep(QUANTITY_PAUSE_MS);
  m_vecFields.clear();
}
