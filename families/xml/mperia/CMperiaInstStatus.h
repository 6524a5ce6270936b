#pragma once
// The installation status query: the controller names its conditions by child elements of the
// status element; two tables turn the names into status entries.

#include "CMperiaCommon.h"

#include <vector>

// One condition the controller can name: its element name, its own code and the status it reports.
struct TMperiaStatusName {
  const wchar_t* pszName;
  DWORD dwCode;
  EStatusID eID;
};

// The error names and the warning names, in the order their entries are made.
extern const std::vector<TMperiaStatusName> g_aMperiaErrors;
extern const std::vector<TMperiaStatusName> g_aMperiaWarnings;

class CMperiaInstStatus : public CMperiaCommon {
public:
  const char* GetCommandName() override { return "getInstStatus"; }
  // One entry per table row whose name the status element holds (errors first, each row once);
  // names in neither table are passed over.
  DWORD ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult& data) override;
};
