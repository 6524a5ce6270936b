/*
 * Recognises three status requests and the print-feed command in the bytes the printer is sent,
 * and answers each by kind. The request text itself serves as the kind that Answer compares
 * against. ESIM and IPL get their stored texts, DP gets a line built from two numbers, and
 * PRINTFEED gets the RFID report. The setters replace those stored answers.
 */
#include "IntermecPrinter.h"

namespace {

const std::string ESIM = "UN\r\n^ee\r\n";
const std::string IPL = "\x0b\r\n";
const std::string DP = "INPUT ON\nSYSVAR(48)=1\n^s\n";
const std::string PRINTFEED = "PRINTFEED\n";

}  // namespace

void CIntermecPrinter::SetEsimAnswer(const std::string& strAnswer) { SetLocked(m_strEsim, strAnswer); }

void CIntermecPrinter::SetIplAnswer(const std::string& strAnswer) { SetLocked(m_strIpl, strAnswer); }

void CIntermecPrinter::SetDpStatus(int nPrstat, int nPause) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nPrstat = nPrstat;
  m_nPause = nPause;
}

void CIntermecPrinter::SetRfidReport(const std::string& strReport) { SetLocked(m_strRfid, strReport); }

CIntermecPrinter::TScan CIntermecPrinter::ScanRequest(std::string_view bytes) const {
  // Requests are tried in this order, and the first scan that is not NoRequest wins, so a NeedMore
  // from an earlier request is returned before later ones are tried.
  for (const std::string* pRequest : {&ESIM, &IPL, &DP, &PRINTFEED}) {
    const TScan scan = ScanFixed(bytes, *pRequest, *pRequest);
    if (scan.eScan != EScan::NoRequest) return scan;
  }
  return {};
}

std::string CIntermecPrinter::Answer(std::string_view, const std::string& strKind) {
  if (strKind == ESIM) return m_strEsim;
  if (strKind == IPL) return m_strIpl;
  // For example, SetDpStatus(3, 1) yields "prstat:3 pause:1" LF.
  if (strKind == DP) return "prstat:" + std::to_string(m_nPrstat) + " pause:" + std::to_string(m_nPause) + "\n";
  return m_strRfid;
}
