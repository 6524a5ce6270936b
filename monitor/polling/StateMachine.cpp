/*
 * Copies a step's findings into the status block: native codes with runs of repeats collapsed, and
 * the selected job name.
 */
#include "StateMachine.h"

#include <cstring>

void WriteDistinctNativeCodes(TPrinterStatus& status, const std::vector<SHORT>& vecCodes) {
  size_t nSlot = 0;
  // E.g. a first code of 0 and codes 0,4,4,7 write 4,7, since a code equal to the one before it is
  // skipped.
  SHORT nLast = status.anNativeCodes[0];
  for (SHORT nCode : vecCodes) {
    if (nCode == nLast) continue;
    if (nSlot == PRINTER_STATUS_NATIVE_CODES) break;
    status.anNativeCodes[nSlot++] = nCode;
    nLast = nCode;
  }
  // With no code written, the status code is whatever place 0 already held.
  status.nStatusCode = status.anNativeCodes[0];
}

void WriteSelectedJobName(TPrinterStatus& status, const TStatusResult& result) {
  const TDeviceParameter job = result.GetValue(CurrentJob);
  if (job.m_eParameter != CurrentJob) return;
  const std::wstring strJob = job.m_value.ToString();
  // Nothing of an earlier, longer name stays behind the new one.
  memset(status.szJobName, 0, sizeof(status.szJobName));
  for (size_t i = 0; i < strJob.size() && i + 1 < sizeof(status.szJobName) && (strJob[i] & 0xFF) != 0; ++i)
    status.szJobName[i] = static_cast<char>(strJob[i] & 0xFF);
}
