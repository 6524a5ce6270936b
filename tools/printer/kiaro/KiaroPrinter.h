#pragma once
// A simulated Kiaro label printer. It takes the job on its port; its status is what the vendor's
// status library reads of it. The library the tests load is a stand-in that answers from the
// model file the driver names (tools/cflib): this printer keeps that file, with the driver's
// model-text file, in a folder of its own and lists both among the driver's dependent files.
// Switched off, its port takes every write and the library's status call times out.

#include "SimulatedPrinter.h"

#include <string>
#include <vector>

class CKiaroPrinter : public CSimulatedPrinter {
public:
  static constexpr const wchar_t* MANUFACTURER = L"Kiaro";

  CKiaroPrinter();
  ~CKiaroPrinter() override;

  // What the library reads of the printer, as the stand-in's "key=value" lines ("main=2").
  void SetStatus(const std::string& strScenario);
  // The library's answers stop and come back with the port's.
  void SwitchOff(bool bOff) override;
  // The driver's dependent files: its user interface, the library (none when empty), the
  // model-text file and the model file.
  std::vector<std::wstring> DependentFiles(const std::wstring& strLibrary) const;
  // The model file, which the stand-in reads and beside which it logs its calls (".calls").
  std::wstring ScenarioPath() const { return m_strFolder + L"\\Kiaro.ini"; }

private:
  void WriteScenario();

  std::wstring m_strFolder;
  std::string m_strStatus = "main=2\nmaintenance=X\n";
  bool m_bOff = false;
};
