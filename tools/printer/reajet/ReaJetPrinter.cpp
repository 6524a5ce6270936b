/*
 * Simulates a ReaJet printer on a port. It greets when a document starts and separates incoming
 * bytes into plain print data and "##SOCKET##" envelopes. It answers the envelopes' handshake,
 * version selection and commands with Content-Length framed XML. Commands change the job state
 * (file, id, running) that the GET answers and subscribed events report, and FailCommand
 * substitutes an error status per command name. Queued 312-byte device status records go only to
 * reads of exactly that size.
 */
#include "ReaJetPrinter.h"

#include <algorithm>
#include <cstring>

namespace {

const std::string SOCKET_TAG = "##SOCKET##";
const std::string GREETING = "\x02REA-PI\x03";
constexpr DWORD DEVICE_STATUS_SIZE = 312;

// The text between the first strOpen and the strClose after it.
std::string Between(const std::string& strText, const std::string& strOpen, const std::string& strClose) {
  const size_t nOpen = strText.find(strOpen);
  if (nOpen == std::string::npos) return std::string();
  const size_t nStart = nOpen + strOpen.size();
  const size_t nClose = strText.find(strClose, nStart);
  // A missing opening or closing string gives an empty text, the same as an empty value.
  return nClose == std::string::npos ? std::string() : strText.substr(nStart, nClose - nStart);
}

std::string Message(const std::string& strXml) {
  // The length counts the XML's bytes, and a blank line separates header from XML.
  return "Content-Length: " + std::to_string(strXml.size()) + "\n\n" + strXml;
}

}  // namespace

void CReaJetPrinter::SetWelcomeVersions(const std::vector<std::string>& vecVersions) { SetLocked(m_vecVersions, vecVersions); }
void CReaJetPrinter::SetFirmware(const std::string& strFirmware) { SetLocked(m_strFirmware, strFirmware); }
void CReaJetPrinter::SetPrintCounters(const std::vector<std::string>& vecCounters) { SetLocked(m_vecCounters, vecCounters); }
void CReaJetPrinter::SetCartridgesXml(const std::string& strXml) { SetLocked(m_strCartridges, strXml); }
void CReaJetPrinter::SetEventDelay(DWORD dwMs) { SetLocked(m_dwEventDelay, dwMs); }

void CReaJetPrinter::SetJob(const std::string& strFileName, int nJobId, bool bRunning) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strJob = strFileName;
  m_nJobId = nJobId;
  m_bRunning = bRunning;
}

void CReaJetPrinter::FailCommand(const std::string& strName, const TStatus& status) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapFailures[strName] = status;
}

void CReaJetPrinter::WithholdEvent(const std::string& strEvent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecWithheld.push_back(strEvent);
}

void CReaJetPrinter::QueueDeviceStatus(DWORD dwDomain, DWORD dwCode, DWORD dwKind, const std::string& strJob,
                                       const std::string& strMessage) {
  // Little-endian: two words nobody reads, domain, code, kind, the job name in 32 bytes and the
  // message in 260, each zero-terminated.
  std::string strRecord(DEVICE_STATUS_SIZE, '\0');
  // The job name occupies bytes 20 to 51 and the message 52 to 311. Copying at most 31 and 259
  // bytes leaves a terminating zero in each.
  memcpy(&strRecord[8], &dwDomain, 4);
  memcpy(&strRecord[12], &dwCode, 4);
  memcpy(&strRecord[16], &dwKind, 4);
  memcpy(&strRecord[20], strJob.data(), std::min<size_t>(strJob.size(), 31));
  memcpy(&strRecord[52], strMessage.data(), std::min<size_t>(strMessage.size(), 259));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_dqRecords.push_back(strRecord);
}

std::vector<CReaJetPrinter::TCommand> CReaJetPrinter::Commands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecCommands;
}

std::vector<std::string> CReaJetPrinter::CommandNames() const {
  // SUBSCRIBE commands are listed with their event, such as "SUBSCRIBE JOBSET", so that
  // subscriptions can be told apart.
  std::vector<std::string> vecNames;
  for (const TCommand& command : Commands())
    vecNames.push_back(command.strName == "SUBSCRIBE" ? "SUBSCRIBE " + Between(command.strData, "<EVENT>", "</EVENT>")
                                                      : command.strName);
  return vecNames;
}

int CReaJetPrinter::Handshakes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nHandshakes;
}

std::string CReaJetPrinter::PrintData() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strPrintData + m_strInbox;  // with a tail that could still have begun an envelope
}

std::string CReaJetPrinter::RunningJob() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bRunning ? m_strJob : std::string();
}

int CReaJetPrinter::DeviceStatusReads() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRecordReads;
}

BOOL CReaJetPrinter::StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                                  LPBYTE pDocInfo) {
  // The greeting is queued only once the base class has opened the document.
  if (!CSimulatedPrinter::StartDocPort(port, pPrinterName, dwJobId, dwLevel, pDocInfo)) return FALSE;
  std::lock_guard<std::mutex> lock(m_mutex);
  SendLocked(GREETING);
  return TRUE;
}

BOOL CReaJetPrinter::ReadPort(TLowerPort& port, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a read of exactly the record size takes a queued record, and only while the printer is
    // switched on. Any other read goes to the base class after the lock is released.
    if (cbBuffer == DEVICE_STATUS_SIZE && !m_dqRecords.empty() && !IsSwitchedOffLocked()) {
      memcpy(pBuffer, m_dqRecords.front().data(), DEVICE_STATUS_SIZE);
      m_dqRecords.pop_front();
      ++m_nRecordReads;
      *pcbRead = DEVICE_STATUS_SIZE;
      return TRUE;
    }
  }
  return CSimulatedPrinter::ReadPort(port, pBuffer, cbBuffer, pcbRead);
}

void CReaJetPrinter::OnReceived(const std::string& strBytes) {
  m_strInbox += strBytes;
  for (;;) {
    const size_t nTag = m_strInbox.find(SOCKET_TAG);
    if (nTag == std::string::npos) {
      // Print data, but for a tail that may be the start of an envelope.
      size_t nKeep = 0;
      // Keeps back the longest tail, at most nine bytes, that equals the start of "##SOCKET##". An
      // inbox ending in "##SOC" keeps those 5 bytes, since the rest of the tag may come next.
      for (size_t n = std::min(m_strInbox.size(), SOCKET_TAG.size() - 1); n > 0; --n)
        if (m_strInbox.compare(m_strInbox.size() - n, n, SOCKET_TAG, 0, n) == 0) {
          nKeep = n;
          break;
        }
      m_strPrintData += m_strInbox.substr(0, m_strInbox.size() - nKeep);
      m_strInbox.erase(0, m_strInbox.size() - nKeep);
      return;
    }
    m_strPrintData += m_strInbox.substr(0, nTag);
    m_strInbox.erase(0, nTag);
    if (m_strInbox.size() < SOCKET_TAG.size() + 4) return;
    uint32_t nLength = 0;
    // The length is copied byte for byte into a uint32_t, so it is read in the host's byte order.
    memcpy(&nLength, m_strInbox.data() + SOCKET_TAG.size(), 4);
    const size_t nBody = SOCKET_TAG.size() + 4;
    // Example: the tag, length 5 and "hello" make 19 bytes. With fewer, the envelope stays in the
    // inbox for the next call.
    if (m_strInbox.size() - nBody < nLength) return;
    const std::string strBody = m_strInbox.substr(nBody, nLength);
    m_strInbox.erase(0, nBody + nLength);
    HandleBody(strBody);
  }
}

void CReaJetPrinter::Reply(const std::string& strXml, DWORD dwDelayMs) {
  QueueReplyLocked(Whole(Message(strXml), dwDelayMs));
}

void CReaJetPrinter::HandleBody(const std::string& strBody) {
  // The handshake body is exactly the greeting and a line feed. It is answered with a Welcome
  // listing every configured version.
  if (strBody == GREETING + "\n") {
    ++m_nHandshakes;
    std::string strVersions;
    for (const std::string& strVersion : m_vecVersions) strVersions += "<Version>" + strVersion + "</Version>";
    Reply("<REA-JET><REA-PI><Welcome>" + strVersions + "</Welcome></REA-PI></REA-JET>");
    return;
  }
  const size_t nHeaderEnd = strBody.find("\n\n");
  // Any other body needs "Content-Length: " at its very start and a blank line; otherwise it is
  // dropped unanswered. The stated length is not compared with the XML.
  if (strBody.rfind("Content-Length: ", 0) != 0 || nHeaderEnd == std::string::npos) return;
  const std::string strXml = strBody.substr(nHeaderEnd + 2);
  if (strXml.find("<VersionSelect>") != std::string::npos) {
    const std::string strVersion = Between(strXml, "<Version>", "</Version>");
    // Echoes the version the driver asked for, whether or not it was among the welcome versions.
    Reply("<REA-JET><REA-PI><VersionSelection><Version>" + strVersion + "</Version></VersionSelection></REA-PI></REA-JET>");
    return;
  }
  TCommand command;
  command.strName = Between(strXml, "<Command name=\"", "\"");
  // A body without a command name is neither recorded nor answered.
  if (command.strName.empty()) return;
  command.strVersion = Between(strXml, "<REA-PI version=\"", "\"");
  command.strData = Between(strXml, "<Data>", "</Data>");
  m_vecCommands.push_back(command);
  HandleCommand(command);
}

std::string CReaJetPrinter::CommandReply(const std::string& strName, const std::string& strData,
                                         const TStatus& status) const {
  // The reply carries the last welcome version, or an empty one when none is set, and a fixed id.
  // Status texts are inserted unescaped.
  return "<REA-JET><REA-PI version=\"" + (m_vecVersions.empty() ? std::string() : m_vecVersions.back()) +
         "\"><Command name=\"" + strName + "\" id=\"myid\"><Data>" + strData + "</Data></Command><Status><Domain>" +
         std::to_string(status.nDomain) + "</Domain><Code>" + std::to_string(status.nCode) + "</Code><Message>" +
         status.strMessage + "</Message></Status></REA-PI></REA-JET>";
}

void CReaJetPrinter::HandleCommand(const TCommand& command) {
  const auto failure = m_mapFailures.find(command.strName);
  const TStatus status = failure == m_mapFailures.end() ? TStatus() : failure->second;
  // A configured failure whose code is 0 is still reported with its domain and message, yet it
  // lets SETJOB, STOPJOB and STARTJOB change the job.
  const bool bOk = status.nCode == 0;
  std::string strData;
  if (command.strName == "GETDEVICEINFO") {
    strData = "<Firmware>" + m_strFirmware + "</Firmware>";
  } else if (command.strName == "GETPRODUCTIONDATA") {
    for (const std::string& strCounter : m_vecCounters)
      strData += "<Printhead><SystemPrintCounter>" + strCounter + "</SystemPrintCounter></Printhead>";
  } else if (command.strName == "GETCARTRIDGES") {
    strData = m_strCartridges;
  } else if (command.strName == "SETJOB" && bOk) {
    m_strJob = Between(command.strData, "<Filename>", "</Filename>");
    // Each accepted SETJOB takes the next id from the counter and leaves the new job stopped until
    // a STARTJOB.
    m_nJobId = ++m_nNextJobId;
    m_bRunning = false;
  } else if (command.strName == "STOPJOB" && bOk) {
    m_bRunning = false;
  } else if (command.strName == "STARTJOB" && bOk) {
    // STARTJOB runs a job only when a job file is set.
    m_bRunning = !m_strJob.empty();
  }
  // The command's reply is queued before any subscription event, so the driver gets the answer
  // first.
  Reply(CommandReply(command.strName, strData, status));
  // A subscription reports the state as it is now.
  if (command.strName == "SUBSCRIBE") SendEvent(Between(command.strData, "<EVENT>", "</EVENT>"));
}

void CReaJetPrinter::SendEvent(const std::string& strEvent) {
  if (std::find(m_vecWithheld.begin(), m_vecWithheld.end(), strEvent) != m_vecWithheld.end()) return;
  std::string strData;
  // An event is sent only when the state matches it: JOBSET needs a job, JOBSTARTED a running one
  // and JOBSTOPPED a stopped one. Any other name sends nothing.
  if (strEvent == "JOBSET") {
    if (m_strJob.empty()) return;
    strData = "<Job>" + std::to_string(m_nJobId) + "</Job><Filename>" + m_strJob + "</Filename>";
  } else if (strEvent == "JOBSTARTED") {
    if (!m_bRunning) return;
  } else if (strEvent == "JOBSTOPPED") {
    if (m_bRunning) return;
  } else {
    return;
  }
  // Events pass the configured event delay, while command replies use Reply's default.
  Reply(CommandReply(strEvent, strData, TStatus()), m_dwEventDelay);
}
