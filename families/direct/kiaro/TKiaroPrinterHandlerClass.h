#pragma once
// The port handler of the Kiaro colour ink-jet label printers (language ids 29, 30, 38 and 40).
// Their status is not read over the port: every poll loads the vendor's status library from the
// printer driver's dependent files, opens the printer through it, reads one printer-status record
// and frees the library again. The job goes out in packets of the port's size through the staging
// writer, a busy port is retried at job start, and finished jobs are deleted from the spooler
// unless the port is a USB port.

#include "CKiaroBiDir.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <string>

// What the maintenance check puts in the block when the printer's maintenance information names
// another model generation.
constexpr LONG KIARO_MAINTENANCE_MISMATCH = 32767;

class TKiaroPrinterHandlerClass : public TPortHandlerClass {
public:
  TKiaroPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD UseStartDocPortRetry() override { return 1; }
  DWORD HandleDriverCommand(DWORD dwType, DWORD dwParameter) override;
  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD ShouldDeleteJob() override;
  DWORD GetPacketSizeLimit() override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One poll through the library: nStatus gets the printer status code (-1 until the record is
  // read), the block (when given) the levels and the status numbers. With bMaintenance the
  // maintenance information must name the id's model generation. 1 when the printer's state was
  // known.
  DWORD GetStatusFromKiaro(LONG& nStatus, TPrinterStatus* pStatus, DWORD dwBiDirType, bool bMaintenance);

  // The driver's dependent file that contains the text, loaded; none without a match.
  HMODULE LoadDependentDll(const std::wstring& strText);
  std::wstring GetDriverManufacturer();
  std::wstring FindDependentFile(const std::wstring& strText);

private:
  // The first line of the model-text file, from Windows-1252; empty when it cannot be read.
  std::wstring ReadModelText(const std::wstring& strPath);
  // Steps of a poll whose record was read: the levels, the status code and the status numbers.
  DWORD MapRecord(LONG& nStatus, TPrinterStatus* pStatus, DWORD dwBiDirType, const TKiaroStatusRecord& record,
                  const DWORD (&adwLevels)[5], bool bMaintenanceMismatch);
};
