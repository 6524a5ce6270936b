#pragma once
// The port handler of the Intermec label printers: four dialects, each with a status exchange of
// its own. ESIM (id 3) answers "UN ^ee" with comma-separated numbers, DP (4) reports its "prstat:"
// and "pause:" fields, which become job texts, IPL (6) answers with status bytes; DPOLD (5) is not
// asked during a job. Printers that encode RFID tags report the data they wrote, which the
// read-back turns into an "<RFID>" text for the job's status record.

#include "PortCommunicator.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <span>
#include <string>

class TIntermecPrinterHandlerClass : public TPortHandlerClass {
public:
  enum class EVerdict { GoOn, Wait, Abort };
  static constexpr DWORD RFID_BUFFER_SIZE = 4096;
  static constexpr DWORD RFID_WAIT_MS = 25000;

  TIntermecPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TIntermecPrinterHandlerClass() override;

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  // A DP report the job still awaits is dropped with the job: the next job and query ask afresh.
  bool AbandonExchanges() override;
  DWORD ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult, LPBYTE* ppBuffer,
                     DWORD* pcbBuffer) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // The decoders of the three dialects' replies; an ESIM text that is no number gives -1.
  static LONG DecodeESIM(std::string strText, TPrinterStatus* pStatus);
  LONG DecodeIPL(const std::string& strReply, TPrinterStatus* pStatus);
  // The DP report into the block, the job text and the verdict; false without a "prstat:" field.
  static bool ParsePrstatReply(const std::string& strReply, TPrinterStatus* pStatus, std::wstring& strText,
                               EVerdict& eVerdict);
  // The "<RFID>" text of the banks found in the received data, in the order EPC, user, TID.
  static std::string BuildRfidText(std::string_view received, DWORD dwBanks, std::span<const WORD, 4> awDataTypes);
  // Reads until every requested bank's tags have come, within 10 reads and RFID_WAIT_MS; empty when
  // nothing came.
  std::string ReceiveRfidData(DWORD dwBanks);

private:
  // The request, then the reply read straight from the port: up to five attempts within 5000 ms.
  bool ExchangeText(const std::string& strRequest, std::string& strReply);
  // The polls; each answers 1 once it decoded a status (or the port cannot answer), else 0.
  DWORD QueryStatusESIM(LONG& nStatus, TPrinterStatus* pStatus);
  DWORD QueryStatusIPL(LONG& nStatus, TPrinterStatus* pStatus);
  DWORD QueryStatusDP(TPrinterStatus* pStatus, DWORD& dwDone, bool bJobText, DWORD* pdwActivity);
  CPortCommunicator& Communicator();

  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
  LONG m_nPreviousIPLStatus = 0;
};
