#include "CMperiaJobName.h"

DWORD CMperiaJobName::ParseDocument(const pugi::xml_document& document, TStatusResult& result,
                                    TMperiaStatusResult& data) {
  const pugi::xml_node installation = FindInstallation(document, L"getSelected");
  // The controller names the message with its folders; only the last part is the message.
  std::wstring strMessage = installation.attribute(L"msg").value();
  const size_t nLastSeparator = strMessage.rfind(L'\\');
  if (nLastSeparator != std::wstring::npos) strMessage.erase(0, nLastSeparator + 1);
  data.strJobPath = data.strInstallationName + L"\\" + strMessage;
  if (!installation) return ReportMissing(result, document, "<getSelected>");
  if (!strMessage.empty()) result.AddValue(CurrentJob, TParameterValue(strMessage));
  return SENDER_DONE;
}
