/*
 * Simulates a printer in an XML-envelope or JSON dialect. OnReceived appends bytes to m_strPending
 * and hands them to the dialect's parser. The parser cuts out each complete request and leaves a
 * partial one pending for the next read. Each request name is logged in m_vecRequests before the
 * ignore check and then answered from the setters' state, with per-name overrides in
 * m_mapFailures, m_mapResults and m_mapRejections. In the JSON dialect, bytes outside any object
 * go to the base class's OnReceived.
 */
#include "DCPPrinter.h"

#include <rapidjson/document.h>

#include <algorithm>

namespace {

// Each byte becomes one character unchanged, so only ASCII keeps its meaning.
std::wstring Widen(const std::string& strText) { return std::wstring(strText.begin(), strText.end()); }

std::string Utf16(const std::wstring& strText) {
  std::string strBytes;
  for (wchar_t c : strText) {
    strBytes += static_cast<char>(c & 0xFF);
    strBytes += static_cast<char>(c >> 8);
  }
  return strBytes;
}

// The value of an attribute in an element's text, empty when absent.
std::string Attribute(const std::string& strElement, const std::string& strName) {
  // For example, for the element text Ping act="5"/ and the name "act" this returns "5".
  const size_t nAt = strElement.find(strName + "=\"");
  if (nAt == std::string::npos) return {};
  const size_t nStart = nAt + strName.size() + 2;
  // Without a closing quote, the value runs to the end of the element text.
  return strElement.substr(nStart, strElement.find('"', nStart) - nStart);
}

std::string Quoted(const std::string& strText) { return "\"" + strText + "\""; }

}  // namespace

void CDCPPrinter::SetDialect(EDialect eDialect) { SetLocked(m_eDialect, eDialect); }
void CDCPPrinter::SetEvents(const std::vector<std::string>& vecStringIds) { SetLocked(m_vecEvents, vecStringIds); }
void CDCPPrinter::SetPackMLState(int nState) { SetLocked(m_nPackMLState, nState); }
void CDCPPrinter::SetJobName(const std::string& strJob) { SetLocked(m_strJobName, strJob); }
void CDCPPrinter::SetSupplies(const std::vector<std::pair<std::string, int>>& vecSupplies) {
  SetLocked(m_vecSupplies, vecSupplies);
}
void CDCPPrinter::SetFirmware(const std::string& strVersion, bool bEventFirst) {
  SetLocked(m_strFirmware, strVersion);
  SetLocked(m_bEventBeforeFirmware, bEventFirst);
}
void CDCPPrinter::SetCounts(const std::string& strTotal, const std::string& strBatch) {
  SetLocked(m_strTotal, strTotal);
  SetLocked(m_strBatch, strBatch);
}
// A later call for the same name replaces the earlier code.
void CDCPPrinter::FailCommand(const std::string& strName, const std::string& strFailureCode) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapFailures[strName] = strFailureCode;
}
void CDCPPrinter::SetFaults(const std::vector<TFault>& vecFaults) { SetLocked(m_vecFaults, vecFaults); }
void CDCPPrinter::SetStartup(const std::string& strStartup, const std::string& strMachine) {
  SetLocked(m_strStartup, strStartup);
  SetLocked(m_strMachine, strMachine);
}
void CDCPPrinter::SetSelectedJob(const std::string& strJobId, const std::vector<int>& vecTimestamp) {
  SetLocked(m_strSelectedJob, strJobId);
  SetLocked(m_vecTimestamp, vecTimestamp);
}
void CDCPPrinter::SetLaserCounts(int nBatch, int nTotal) {
  SetLocked(m_nBatch, nBatch);
  SetLocked(m_nTotal, nTotal);
}
void CDCPPrinter::SetLaserVersion(const std::string& strVersion) { SetLocked(m_strLaserVersion, strVersion); }
void CDCPPrinter::SetCommandResult(const std::string& strMethod, const std::string& strResult) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapResults[strMethod] = strResult;
}
void CDCPPrinter::RejectCommand(const std::string& strMethod, const std::string& strMessage) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapRejections[strMethod] = strMessage;
}

void CDCPPrinter::IgnoreCommand(const std::string& strName) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecIgnored.push_back(strName);
}

bool CDCPPrinter::Ignores(const std::string& strName) const {
  return std::find(m_vecIgnored.begin(), m_vecIgnored.end(), strName) != m_vecIgnored.end();
}

std::vector<std::string> CDCPPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecRequests;
}

// The dialect is checked on each read, so a switch applies to the bytes that arrive after it.
void CDCPPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  if (m_eDialect == EDialect::Xml)
    ReceiveEnvelopes();
  else
    ReceiveJson();
}

// --- XML envelopes ---

void CDCPPrinter::ReceiveEnvelopes() {
  // The envelopes as narrow text: the requests are ASCII.
  for (;;) {
    std::string strText;
    // Keeps the low byte of each complete UTF-16 unit; an odd trailing byte waits for its partner.
    for (size_t i = 0; i + 1 < m_strPending.size(); i += 2) strText += m_strPending[i];
    const size_t nEnd = strText.find("</Envelope>");
    if (nEnd == std::string::npos) return;
    // 11 is the length of "</Envelope>".
    const size_t nConsumed = nEnd + 11;
    const std::string strEnvelope = strText.substr(0, nConsumed);
    // Each narrow character stands for two pending bytes, so twice as many are erased.
    m_strPending.erase(0, nConsumed * 2);
    const size_t nBody = strEnvelope.find("<Body><");
    // An envelope without "<Body><" is consumed without being answered or logged.
    if (nBody == std::string::npos) continue;
    const size_t nName = nBody + 7;
    // The name ends at the first space, slash or '>'. For <Body><Ping act="5"/> the name is "Ping"
    // and the element text is Ping act="5"/.
    const std::string strName = strEnvelope.substr(nName, strEnvelope.find_first_of(" />", nName) - nName);
    const std::string strElement = strEnvelope.substr(nName, strEnvelope.find('>', nName) - nName);
    AnswerEnvelope(strName, Attribute(strElement, "act"), strEnvelope);
  }
}

void CDCPPrinter::SendEnvelope(const std::string& strBody) {
  // Each envelope goes out in one SendLocked call.
  SendLocked(Utf16(Widen("<Envelope><Header sender=\"Actor1\" receiver=\"QVDR\"/><Body>" + strBody +
                         "</Body></Envelope>\r\n")));
}

void CDCPPrinter::AnswerEnvelope(const std::string& strName, const std::string& strAct, const std::string&) {
  // The name is logged before the ignore check, so ignored commands still show in Requests.
  m_vecRequests.push_back(strName);
  if (Ignores(strName)) return;
  auto Event = [](const std::string& strId) {
    return "<ErrorEvent act=\"60000\"><StringID>" + strId + "</StringID></ErrorEvent>";
  };
  if (strName == "Ping") {
    SendEnvelope("<CmdOK act=\"" + strAct + "\"/>");
  } else if (strName == "RequestActiveEvents") {
    // Sends one envelope per event, and none when there are no events.
    for (const std::string& strId : m_vecEvents) SendEnvelope(Event(strId));
  } else if (strName == "RequestSuppliesUpdate") {
    for (const auto& [strSupply, nPercent] : m_vecSupplies)
      SendEnvelope("<SuppliesUpdateEvent act=\"60001\"><SuppliesInfo><SupplyID>" + strSupply +
                   "</SupplyID><PercentageRemaining>" + std::to_string(nPercent) +
                   "</PercentageRemaining></SuppliesInfo></SuppliesUpdateEvent>");
  } else if (strName == "RequestVersionInformation") {
    // Only the first event goes before the version response.
    if (m_bEventBeforeFirmware && !m_vecEvents.empty()) SendEnvelope(Event(m_vecEvents.front()));
    SendEnvelope("<VersionInformationResponse act=\"" + strAct +
                 "\"><Component><ComponentName>Print Head</ComponentName><Version>9.9</Version></Component>"
                 "<Component><ComponentName>Controller Software</ComponentName><Version>" +
                 m_strFirmware + "</Version></Component></VersionInformationResponse>");
  } else if (strName == "RequestCurrentJob") {
    SendEnvelope("<CurrentJobResponse act=\"" + strAct + "\"><CurJobInfo><JobName>" + m_strJobName +
                 "</JobName></CurJobInfo></CurrentJobResponse>");
  } else if (strName == "RequestCounts") {
    SendEnvelope("<CountsUpdateEvent act=\"" + strAct + "\"><CountInformation><Total><Value>" + m_strTotal +
                 "</Value></Total><Batch><Value>" + m_strBatch + "</Value></Batch></CountInformation></CountsUpdateEvent>");
  } else if (strName == "RequestPackMLStatus") {
    SendEnvelope("<PackMLStatusUpdateEvent act=\"" + strAct + "\"><State>" + std::to_string(m_nPackMLState) +
                 "</State></PackMLStatusUpdateEvent>");
  } else if (const auto failure = m_mapFailures.find(strName); failure != m_mapFailures.end()) {
    SendEnvelope("<CmdFailed act=\"" + strAct + "\"><FailureCode>" + failure->second + "</FailureCode></CmdFailed>");
  } else {
    // Any other envelope gets CmdOK echoing its act.
    SendEnvelope("<CmdOK act=\"" + strAct + "\"/>");
  }
}

// --- JSON-RPC ---

void CDCPPrinter::ReceiveJson() {
  for (;;) {
    const size_t nOpen = m_strPending.find('{');
    if (nOpen == std::string::npos) {
      // With no '{' left, all pending bytes go to the base class and the buffer empties.
      if (!m_strPending.empty()) CSimulatedPrinter::OnReceived(m_strPending);
      m_strPending.clear();
      return;
    }
    // Bytes ahead of the first '{' go to the base class, so the object starts at index 0.
    if (nOpen > 0) {
      CSimulatedPrinter::OnReceived(m_strPending.substr(0, nOpen));
      m_strPending.erase(0, nOpen);
    }
    // The object ends where its braces balance, strings left out.
    int nDepth = 0;
    bool bInString = false;
    size_t nEnd = std::string::npos;
    // A backslash inside a string skips the next character, so an escaped quote does not end the
    // string. Braces inside strings are not counted.
    for (size_t i = 0; i < m_strPending.size() && nEnd == std::string::npos; ++i) {
      const char c = m_strPending[i];
      if (bInString) {
        if (c == '\\') ++i;
        else if (c == '"') bInString = false;
      } else if (c == '"') {
        bInString = true;
      } else if (c == '{') {
        ++nDepth;
      } else if (c == '}' && --nDepth == 0) {
        nEnd = i;
      }
    }
    // An object not yet closed stays pending.
    if (nEnd == std::string::npos) return;
    const std::string strObject = m_strPending.substr(0, nEnd + 1);
    m_strPending.erase(0, nEnd + 1);
    AnswerJson(strObject);
  }
}

void CDCPPrinter::SendJson(const std::string& strObject) { SendLocked(strObject + "\n"); }

void CDCPPrinter::AnswerJson(const std::string& strObject) {
  rapidjson::Document request;
  // Text that fails to parse or has no string "method" is dropped without being logged.
  if (request.Parse(strObject.c_str()).HasParseError() || !request.IsObject() || !request.HasMember("method") ||
      !request["method"].IsString())
    return;
  const std::string strMethod = request["method"].GetString();
  // Only a string id is echoed; any other id is answered with "".
  const std::string strId = request.HasMember("id") && request["id"].IsString() ? request["id"].GetString() : "";
  m_vecRequests.push_back(strMethod);
  if (Ignores(strMethod)) return;
  auto Response = [&](const std::string& strResult) {
    return "{\"id\": " + Quoted(strId) + ", \"jsonrpc\": \"2.0\", \"result\": " + strResult + "}";
  };
  if (strMethod == "RetrieveActiveFaultsWarnings") {
    std::string strRecords;
    for (const TFault& fault : m_vecFaults)
      strRecords += (strRecords.empty() ? "" : ", ") + std::string("{\"record\": {\"id\": ") + std::to_string(fault.nId) +
                    ", \"string_id\": " + Quoted(fault.strText) + "}}";
    SendJson(Response("[" + strRecords + "]"));
  } else if (strMethod == "VersionsRequest") {
    SendJson(Response("[{\"name\": \"system\", \"version\": " + Quoted(m_strLaserVersion) + "}]"));
  } else if (strMethod == "GetSelectedJob") {
    std::string strTime;
    for (int n : m_vecTimestamp) strTime += (strTime.empty() ? "" : ", ") + std::to_string(n);
    SendJson(Response("{\"job_id\": " + Quoted(m_strSelectedJob) + ", \"timestamp\": [" + strTime + "]}"));
  } else if (strMethod == "RetrieveBatchPrintCount") {
    SendJson(Response(std::to_string(m_nBatch)));
  } else if (strMethod == "RetrievePrintCount") {
    SendJson(Response(std::to_string(m_nTotal)));
  } else if (strMethod == "GetActiveStatuses") {
    // Answers with an empty list, then sends the startup and machine states as two notifications.
    SendJson(Response("[]"));
    SendJson("{\"jsonrpc\": \"2.0\", \"method\": \"StartupState\", \"params\": [" + Quoted(m_strStartup) + "]}");
    SendJson("{\"jsonrpc\": \"2.0\", \"method\": \"MachineState\", \"params\": [" + Quoted(m_strMachine) + "]}");
  } else if (const auto rejection = m_mapRejections.find(strMethod); rejection != m_mapRejections.end()) {
    SendJson("{\"jsonrpc\": \"2.0\", \"method\": \"ErrorNotification\", \"params\": {\"message\": " +
             Quoted(rejection->second) + "}}");
  } else {
    const auto result = m_mapResults.find(strMethod);
    // The configured result text is placed in quotes, and "ok" is used when none is set.
    SendJson(Response(Quoted(result != m_mapResults.end() ? result->second : "ok")));
  }
}
