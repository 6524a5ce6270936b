/*
 * Recognises the batch start and batch complete commands as fixed byte strings and acknowledges
 * both, whole or split. After a batch start it also queues a delayed print-complete report.
 * Nothing is returned directly, because all replies go through the queue.
 */
#include "KorthoPrinter.h"

namespace {

const std::string OK = "^.2.40000002OK";
const std::string PRINT_COMPLETE = "^.2.40000016PRINT_COMPLETE";

}  // namespace

void CKorthoPrinter::SetSplitAnswers(bool bSplit) { SetLocked(m_bSplit, bSplit); }

void CKorthoPrinter::SetPrintCompleteDelay(DWORD dwDelayMs) { SetLocked(m_dwPrintDelayMs, dwDelayMs); }

CKorthoPrinter::TScan CKorthoPrinter::ScanRequest(std::string_view bytes) const {
  const TScan scan = ScanFixed(bytes, BATCH_START, BATCH_START);
  if (scan.eScan != EScan::NoRequest) return scan;
  return ScanFixed(bytes, BATCH_COMPLETE, BATCH_COMPLETE);
}

std::string CKorthoPrinter::Answer(std::string_view, const std::string& strKind) {
  if (m_bSplit)
    QueueReplyLocked({{OK.substr(0, 6), OK.substr(6)}, 0});
  else
    QueueReplyLocked(Whole(OK));
  // Only a batch start is followed by PRINT_COMPLETE, queued with the configured delay.
  if (strKind == BATCH_START) QueueReplyLocked(Whole(PRINT_COMPLETE, m_dwPrintDelayMs));
  return {};
}
