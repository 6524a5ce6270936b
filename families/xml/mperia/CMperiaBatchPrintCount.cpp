/*
 * Reuses the total-count query, adding the job path as a msg attribute and storing the count as
 * the batch print count.
 */
#include "CMperiaBatchPrintCount.h"

std::string CMperiaBatchPrintCount::GetExtraAttributes(const TMperiaStatusResult& data) {
  return " msg='" + EscapeAttributeUtf8(data.strJobPath) + "'";
}

void CMperiaBatchPrintCount::StoreCount(DWORD dwCount, TStatusResult& result) {
  result.AddValue(BatchPrintCount, TParameterValue(dwCount));
}
