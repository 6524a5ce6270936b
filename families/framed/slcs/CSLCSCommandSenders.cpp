#include "CSLCSCommandSenders.h"

#include "TextFunctions.h"

#include <clocale>
#include <cstdlib>
#include <iterator>

namespace {

// The status word's bits, in the order they are looked at: mask, status, the printer code that
// goes into the status block, and the operation state some of them set.
struct TSLCSStatusBit {
  WORD wMask;
  EStatusID eID;
  SHORT nPrinterCode;
  EOperationState eState;  // OPERATION_UNKNOWN: none
};

const TSLCSStatusBit g_aSLCSStatusBits[] = {
    {0x8000, PaperOut, 1, OPERATION_UNKNOWN},
    {0x4000, CoverOpen, 2, OPERATION_UNKNOWN},
    {0x2000, CutterFault, 3, OPERATION_UNKNOWN},
    {0x1000, PrintheadOverheat, 4, OPERATION_UNKNOWN},
    {0x0800, SLCS_GAP_ERROR, 5, OPERATION_UNKNOWN},
    {0x0400, RibbonOut, 6, OPERATION_UNKNOWN},
    {0x0020, Paused, 7, OPERATION_PAUSED},
    {0x0080, Busy, -5, OPERATION_BUSY},
    {0x0040, Printing, -3, OPERATION_PRINTING},
};

constexpr SHORT SLCS_OTHER_CODE = 8;
const BYTE CR_LF[] = {'\r', '\n'};

// Queues a request and arms the reader for its reply.
void Ask(CPortCommunicator& communicator, const char* pszRequest, const BYTE* pTerminator, int nLength, int nMode) {
  communicator.Writer().Init(pszRequest, static_cast<DWORD>(strlen(pszRequest)));
  communicator.Reader().SetResponseMarkers(pTerminator, nLength, nullptr, 0, nMode);
}

// The reply up to its first CR LF, or all of it.
std::string UpToCrLf(const std::string& strReply) { return strReply.substr(0, strReply.find("\r\n")); }

}  // namespace

SHORT SLCSPrinterCode(EStatusID eID) {
  for (const TSLCSStatusBit& bit : g_aSLCSStatusBits)
    if (bit.eID == eID) return bit.nPrinterCode;
  return SLCS_OTHER_CODE;
}

void CSLCSCommandSenderStatus::Init(CPortCommunicator& communicator, TSLCSStatusResult&, DWORD) {
  Ask(communicator, "^cp\r\n", nullptr, 2, FRAME_BYTE_COUNT);
}

DWORD CSLCSCommandSenderStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                              TSLCSStatusResult&) {
  TStatusResult& result = *context.m_pResult;
  WORD wWord = static_cast<WORD>((static_cast<BYTE>(strReply[0]) << 8) |
                                 (strReply.size() > 1 ? static_cast<BYTE>(strReply[1]) : 0));
  result.m_eOperationState = OPERATION_ONLINE;
  for (const TSLCSStatusBit& bit : g_aSLCSStatusBits) {
    if (!(wWord & bit.wMask)) continue;
    if (bit.eState != OPERATION_UNKNOWN) result.m_eOperationState = bit.eState;
    result.AddStatusCode(bit.eID);
    wWord &= ~bit.wMask;
  }
  if (wWord != 0) result.AddStatusCode(UnknownError);
  return SENDER_DONE;
}

void CSLCSCommandSenderFirmware::Init(CPortCommunicator& communicator, TSLCSStatusResult&, DWORD) {
  Ask(communicator, "^PI2\r\n", CR_LF, sizeof(CR_LF), FRAME_TERMINATOR);
}

DWORD CSLCSCommandSenderFirmware::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                TSLCSStatusResult&) {
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(WidenReplyText(UpToCrLf(strReply))));
  return SENDER_DONE;
}

void CSLCSCommandSenderTotalPrintLength::Init(CPortCommunicator& communicator, TSLCSStatusResult&, DWORD) {
  Ask(communicator, "^PI3,0,1\r\n", CR_LF, sizeof(CR_LF), FRAME_TERMINATOR);
}

DWORD CSLCSCommandSenderTotalPrintLength::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                        TSLCSStatusResult&) {
  // The C library reads the number; the spooler runs in the C locale, so "." is the decimal point.
  const double dLength = std::strtod(UpToCrLf(strReply).c_str(), nullptr);
  context.m_pResult->AddValue(TotalPrintLength, TParameterValue(dLength, UNIT_M));
  return SENDER_DONE;
}
