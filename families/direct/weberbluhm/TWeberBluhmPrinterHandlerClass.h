#pragma once
// The port handler of the Weber Bluhm label printers and applicators (language id 49). The printer
// answers some commands of the job with "Ok\r" or a five-byte error record STX x 'E' digit ETX; the
// handler waits for these answers while the job is written, shows the error as the job's text and
// keeps its number. Its status query asks which print heads there are, then each head for its
// record: the head's ink level and the current job's name.

#include "PortCommunicator.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <string>
#include <vector>

class TWeberBluhmPrinterHandlerClass : public TPortHandlerClass {
public:
  static constexpr WORD LEVEL_UNKNOWN = 10101;   // the head gave no record
  static constexpr WORD LEVEL_NONE = 10103;      // the head reports state -1 with level 0
  static constexpr WORD LEVEL_BASE = 10000;      // added to a level the head reports
  static constexpr size_t HEADS = 8;

  TWeberBluhmPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TWeberBluhmPrinterHandlerClass() override;

  DWORD OnStartDocument() override;
  BOOL EndDocument() override;
  // The answer a job command still awaits goes with the job: the wait for it only reads, its
  // command long written, and its reader would keep the job's start time into the next job.
  bool AbandonExchanges() override;
  // Job-time: reports what the handler holds once a command of the job was answered, "not reached"
  // once one went unanswered, and nothing before; it never asks the printer.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  // The printer's answers to the job's commands.
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // The heads an answer to the heads request lists: at every byte but the last, a digit d adds the
  // d heads from that position on, the first eight heads only.
  static std::vector<DWORD> ParseHeads(const std::string& strAnswer);
  // A head record into the block's job name and the head's level entry; false, and nothing changed,
  // without a record line of fifteen separators.
  bool ParseHeadRecord(const std::string& strData, DWORD dwHead, TPrinterStatus* pStatus);
  const WORD* LevelEntries() const { return m_awLevels; }

private:
  CPortCommunicator& Communicator();
  // One exchange, repeated until it has ended: whether the reply came.
  bool Exchange();
  // Waits for the printer's answer to a job command; the answer is read with bParse.
  DWORD ReadCommandAnswer(bool bParse, DWORD* pdwResult);
  // An answer of the printer: "Ok" clears the error, an error record sets it and the job's text.
  void ParseWeberBluhmReply();
  // Complete at "Ok\r", or once an STX and an ETX have come.
  void ArmForAnswer(int nTimeoutMs = DEFAULT_READ_TIMEOUT_MS);
  void WriteHeldStatus(TPrinterStatus* pStatus);

  WORD m_awLevels[HEADS];
  DWORD m_nErrorNumber = 0;
  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
  BYTE m_bFormatStarted = 0;
  // How the job's last command awaiting an answer fared: what the job-time check reports.
  enum class ECommandAnswer : BYTE { None, Given, Missed };
  ECommandAnswer m_eCommandAnswer = ECommandAnswer::None;
};
