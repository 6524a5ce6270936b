#include "CEpsonPortReader.h"

#include "StxEtxFrame.h"
#include "CEpsonMachine.h"

#include <array>
#include <string>

namespace {

// The headers by reply kind; the ink, cleaning, warning and cartridge replies carry only their
// two-letter list name behind STX ("~H(ZIC" answers with its ink list first, so "IQ" too).
constexpr std::array<std::string_view, EPSON_StatusPanelOperation + 1> REPLY_HEADERS = {
    "",                 // Init
    "",                 // Error
    "\x02^S(SEA,E",     // StatusError
    "\x02^S(SMA,S",     // StatusOperation
    "\x02^S(SPB,F",     // StatusFlagBufferFull
    "\x02^S(IMF,V",     // Firmware
    "",                 // no state 6
    "\x02^S(SCN,L",     // TotalPrintCount
    "\x02^S(SCN,C",     // TotalPrintLength
    "\x02" "IQ",        // CartridgeInkLevelKCMY_IQ
    "\x02" "IQ",        // CartridgeInkLevelExpiryKCMY_IC
    "\x02" "MN",        // CartridgeCleaningLevelMN
    "\x02" "IQ",        // StatusColorSemaphoreInk_QIQ
    "\x02" "MN",        // StatusColorSemaphoreCleaning_QMN
    "\x02" "WN",        // StatusWarning
    "\x02" "IA",        // CartridgeIdHZIA
    "\x02^S(SPA,O",     // StatusPanelOperation
};

}  // namespace

std::string_view EpsonReplyHeader(int nReplyKind) {
  if (nReplyKind < 0 || nReplyKind >= static_cast<int>(REPLY_HEADERS.size())) return {};
  return REPLY_HEADERS[static_cast<size_t>(nReplyKind)];
}

bool CEpsonPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  if (!pBuffer || nReceived <= 0) return false;
  const std::string_view data(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  const std::string_view header = EpsonReplyHeader(nExpectedState);
  // Candidates from the end: each ETX with the nearest STX in front of it, holding the header.
  auto holdsHeader = [&](std::string_view candidate) {
    return candidate.size() > header.size() && candidate.find(header) != std::string_view::npos;
  };
  TFrameSpan frame;
  if (!FindLastStxEtxFrame(data, EFrameStart::Nearest, holdsHeader, frame)) return false;
  m_nFrameStart = static_cast<int>(frame.nStart);
  m_nFrameEnd = static_cast<int>(frame.nStart + frame.nLength);
  return true;
}
