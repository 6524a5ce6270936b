#pragma once
// A simulated Keyence ink-jet coder. Every command ends in CR. "EV" is answered with "EV", its
// error codes (three digits each, comma-separated) and CR, and with "EV,0" and CR when there is no
// error; any other command is echoed with its first two characters and CR, or refused with "ER",
// those two characters and an error code.

#include "RequestScanningPrinter.h"

#include <string>
#include <vector>

class CKeyencePrinter : public CRequestScanningPrinter {
public:
  // How the coder answers "EV": with its error list, or echoing the request first (as a line that
  // echoes what it carries would), the echo read apart from what follows, with or without the list.
  enum class EStatusAnswer { ErrorList, EchoThenErrorList, EchoOnly };

  void SetErrors(const std::vector<int>& vecCodes);
  void SetStatusAnswer(EStatusAnswer eAnswer);
  // Commands that begin with the two characters are refused with the code.
  void Refuse(const std::string& strCommand, int nCode);
  // The commands other than "EV", each as it came whole.
  std::vector<std::string> Commands() const;
  std::vector<std::string> Writes() const;
  int Queries() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;
  void OnReceived(const std::string& strBytes) override;

private:
  std::vector<int> m_vecErrors;
  EStatusAnswer m_eStatusAnswer = EStatusAnswer::ErrorList;
  std::string m_strRefused;
  int m_nRefusalCode = 0;
  std::vector<std::string> m_vecCommands;
  std::vector<std::string> m_vecWrites;
};
