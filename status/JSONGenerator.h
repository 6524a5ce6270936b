#pragma once
// Writes the JSON status report of one status poll: "$schema" "LM_GetJSONStatusFromPrinter.jschema",
// the printer, the overall status, one status object per status code, the consumables with their
// parameters and the device parameters; short texts and descriptions translated, identifiers, units
// and values as they are.

#include <windows.h>

#include <string>

class CJSONDocument;
class LMTrans;
class TStatusResult;

class CJSONGenerator {
public:
  // Fills pJson, which must be empty (cleared), writes it into its output buffer and keeps a copy
  // of the text. Texts are translated into dwLanguage through pTrans. bHardwareDescription adds the
  // printers' own texts to the status objects (test mode). A null argument throws a CException.
  CJSONGenerator(const TStatusResult& result, LPCWSTR pPrinterName, LPCWSTR pResponseType, DWORD dwLanguage,
                 CJSONDocument* pJson, LMTrans* pTrans, bool bHardwareDescription);

  const std::wstring& GetReport() const { return m_strReport; }

private:
  std::wstring m_strReport;
};
