/*
 * Implements the REA-PI states: each Send builds an XML request, wraps it as a socket message and
 * arms the reader with an expected state, and each ParseResponse turns the collected reply into a
 * result. The handshake states depend on each other's data through TReaJetStatusResult: API init
 * stores the welcome version, which API version selects and which every later command carries as
 * m_strApiVersion. Command and event replies are split into REA-PI messages, and the one named by
 * the state is parsed and its status mapped into the context's result; the JOBSET event also
 * stores the job id used by the job commands.
 */
#include "CReaJetStreamStates.h"

#include "Exception.h"
#include "ReaJetStatusTable.h"

namespace {

const char GREETING[] = "\x02REA-PI\x03";  // 8 bytes
// The size leaves out the terminating NUL of the literal, so the 8 greeting bytes are compared and
// sent exactly.
constexpr size_t GREETING_SIZE = sizeof(GREETING) - 1;
// Job data starts its command name after this prefix and ends it at ")": "Socket(\x1b,NAME)"
// yields "NAME".
const char SOCKET_COMMAND_START[] = "Socket(\x1b,";
constexpr char ESC = '\x1b';

// The narrow form of a wide text: each unit cut to its low byte.
std::string LowBytes(const std::wstring& strText) {
  std::string strNarrow;
  // Each UTF-16 unit is cut to its low byte: 0x0141 becomes 0x41. Only text below 0x100 keeps its
  // meaning.
  for (wchar_t ch : strText) strNarrow += static_cast<char>(ch & 0xFF);
  return strNarrow;
}

// The text between the first strOpen and the first strClose after it; empty when either is missing.
std::string Between(const std::string& strData, const std::string& strOpen, const std::string& strClose) {
  const size_t nOpen = strData.find(strOpen);
  if (nOpen == std::string::npos) return std::string();
  const size_t nStart = nOpen + strOpen.size();
  // The close is searched only after the open: with "a)b(c)" and the marks "(" and ")", the result
  // is "c".
  const size_t nClose = strData.find(strClose, nStart);
  return nClose == std::string::npos ? std::string() : strData.substr(nStart, nClose - nStart);
}

// The id is printed as signed, so 0xFFFFFFFF gives "-1". The attribute's quote is left open for
// the caller to close: id 7 gives <Job id = "7, and the callers append "/> or " />.
std::string JobIdData(DWORD dwJobId) { return "<Job id = \"" + std::to_string(static_cast<int32_t>(dwJobId)); }

}  // namespace

void CReaJetStateCommon::Init(CPortCommunicator&, TReaJetStatusResult&, DWORD) {
  // Stream states queue their requests in Send, so a call to Init here always throws.
  ThrowException("Init should not be called on Stream states!", "ReaJetMachine", __LINE__, "CReaJetStateCommon::Init");
}

void CReaJetStateCommon::QueueStreamRequest(CPortCommunicator& communicator, const std::string& strText,
                                            int nExpectedState) {
  // Writer and reader are set up together. Clearing the markers with FRAME_CUSTOM leaves
  // completion to the reader's custom check, which picks its rule by m_nExpectedState.
  const std::string strFrame = FrameSocketMessage(strText);
  communicator.Writer().Init(strFrame.data(), static_cast<DWORD>(strFrame.size()));
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  communicator.Reader().m_nExpectedState = nExpectedState;
}

DWORD CReaJetStateCommon::StatusResult(TStatusQueryContext& context, const CReaPiXmlDocument& document) {
  // MapReaJetStatus is true when it added an entry. Outside stream mode that fails the state (0);
  // otherwise, or when nothing was added (e.g. domain 0 code 0), the result is 8.
  const bool bAdded = MapReaJetStatus(context, ReadReaPiStatus(document));
  return bAdded && !m_bStreamMode ? static_cast<DWORD>(SENDER_FAILED) : static_cast<DWORD>(REAJET_FOUND);
}

int CReaJetStateCommon::FindMessage(const std::string& strReply, TStatusQueryContext& context,
                                    const std::string& strName, std::string& strMessage, DWORD& dwResult) {
  const TReaPiMessageList list = SplitReaPiMessages(strReply);
  // An empty or partial message list is a parse error (result 0). A missing name is result 9 with
  // no entry. dwResult is only written on these paths.
  if (list.vecMessages.empty()) {
    dwResult = AddReaJetParseError(context, L"No response to Subscription");
    return -1;
  }
  if (list.HasIncomplete()) {
    dwResult = AddReaJetParseError(context, L"Incomplete response to Subscription");
    return -1;
  }
  const int nIndex = FindCommandMessage(list, strName);
  if (nIndex < 0) {
    dwResult = REAJET_NOT_FOUND;
    return -1;
  }
  strMessage = list.vecMessages[nIndex].strText;
  return nIndex;
}

DWORD CReaJetStateCommon::ParseCommandReply(const std::string& strReply, TStatusQueryContext& context,
                                            const std::string& strName) {
  std::string strMessage;
  DWORD dwResult = SENDER_FAILED;
  // Only the matched message is parsed, not the whole reply, so earlier messages cannot hide its
  // status.
  if (FindMessage(strReply, context, strName, strMessage, dwResult) < 0) return dwResult;
  CReaPiXmlDocument document;
  if (!document.Load(strMessage)) return AddReaJetParseError(context, document.m_strError);
  return StatusResult(context, document);
}

// --- Handshake ---

void CReaJetStreamAPIRead::Send(CPortCommunicator& communicator, TReaJetStatusResult&, const std::string*) {
  // Nothing is written, because the printer sends the greeting unasked; the reader collects from
  // STX to ETX.
  communicator.Writer().Init(nullptr, 0);
  communicator.Reader().SetResponseMarkers("\x02", 1, "\x03", 1, FRAME_START_BEFORE_END_REST);
}

DWORD CReaJetStreamAPIRead::ParseResponse(const std::string& strReply, TStatusQueryContext&,
                                          TReaJetStatusResult& data) {
  if (strReply.find(std::string(GREETING, GREETING_SIZE)) == std::string::npos) return SENDER_FAILED;
  // Each new connection starts with job id 0 until a JOBSET event reports one.
  data.m_dwJobId = 0;
  return SENDER_DONE;
}

// Expected state 2 lies in the envelope range, so the reader waits for the last complete <REA-JET>
// envelope, the welcome.
void CReaJetStreamAPIInit::Send(CPortCommunicator& communicator, TReaJetStatusResult&, const std::string*) {
  // The greeting answered, without a Content-Length header.
  QueueStreamRequest(communicator, std::string(GREETING, GREETING_SIZE) + "\n", 2);
}

DWORD CReaJetStreamAPIInit::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                          TReaJetStatusResult& data) {
  CReaPiXmlDocument document;
  if (!document.LoadLastEnvelope(strReply)) return AddReaJetParseError(context, document.m_strError);
  // The welcome may list several versions; the last one in document order is taken, and it is kept
  // in both wide and narrow form.
  const pugi::xpath_node_set versions = document.m_document.select_nodes(L"REA-JET/REA-PI/Welcome/Version");
  if (versions.empty()) return SENDER_FAILED;
  data.m_strWelcomeVersion = versions[versions.size() - 1].node().text().get();
  data.m_strApiVersion = LowBytes(data.m_strWelcomeVersion);
  return SENDER_DONE;
}

void CReaJetStreamAPIVersion::Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string*) {
  // The chosen version goes back in a VersionSelect request. Expected state 3 waits for the last
  // complete envelope, like the welcome.
  const std::string strSelect = "<REA-JET><REA-PI><VersionSelect><Version>" + LowBytes(data.m_strWelcomeVersion) +
                                "</Version></VersionSelect></REA-PI></REA-JET>";
  QueueStreamRequest(communicator, FrameContentLength(strSelect), 3);
}

DWORD CReaJetStreamAPIVersion::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                             TReaJetStatusResult& data) {
  CReaPiXmlDocument document;
  if (!document.LoadLastEnvelope(strReply)) return AddReaJetParseError(context, document.m_strError);
  std::wstring strVersion;
  // The printer confirms in VersionSelection what was asked in VersionSelect.
  if (!GetXPathText(document, L"REA-JET/REA-PI/VersionSelection/Version", strVersion)) return SENDER_FAILED;
  // Only an exact match with the welcome version counts as confirmed.
  return strVersion == data.m_strWelcomeVersion ? SENDER_DONE : SENDER_FAILED;
}

// --- Job-stream commands ---

void CReaJetStreamSendCommandSelectReaJetXml::Send(CPortCommunicator& communicator, TReaJetStatusResult& data,
                                                   const std::string* pJobData) {
  // Without job data nothing is queued for this state.
  if (!pJobData) return;
  std::string strEntry;
  const size_t nOpen = pJobData->find("<Entry>");
  const size_t nClose = nOpen == std::string::npos ? std::string::npos : pJobData->find("</Entry>", nOpen);
  // The tags are kept: with <Entry> at 0 and </Entry> at 20, the substring is 28 characters long.
  // A missing close sends an empty entry.
  if (nClose != std::string::npos) strEntry = pJobData->substr(nOpen, nClose + 8 - nOpen);
  const std::string strName = Between(*pJobData, SOCKET_COMMAND_START, ")");
  // Expected state 4 also uses the last-envelope rule, since this reply is a single plain status
  // envelope.
  QueueStreamRequest(communicator, FrameContentLength(BuildReaPiCommand(strName, strEntry, data.m_strApiVersion, true)),
                     4);
}

DWORD CReaJetStreamSendCommandSelectReaJetXml::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                             TReaJetStatusResult&) {
  CReaPiXmlDocument document;
  if (!document.LoadLastEnvelope(strReply)) return AddReaJetParseError(context, document.m_strError);
  // Only status code 0 is done. Any other code, including -2 for a missing status, fails without
  // adding a status entry.
  return ReadReaPiStatus(document).nCode == 0 ? SENDER_DONE : SENDER_FAILED;
}

void CReaJetStreamSetJob::Send(CPortCommunicator& communicator, TReaJetStatusResult& data,
                               const std::string* pJobData) {
  if (!pJobData) return;
  // The job name runs from the first ")" to the next ESC: "Socket(\x1b,NAME)ABC\x1b" gives "ABC",
  // sent as ABC.job.
  const std::string strJob = Between(*pJobData, ")", std::string(1, ESC));
  // With job id 7 this becomes <Job id = "7" /><Filename>ABC.job</Filename>.
  const std::string strData = JobIdData(data.m_dwJobId) + "\" /><Filename>" + strJob + ".job</Filename>";
  QueueStreamRequest(communicator, FrameContentLength(BuildReaPiCommand("SETJOB", strData, data.m_strApiVersion, false)),
                     REAJET_EXPECT_SETJOB);
}

DWORD CReaJetStreamSetJob::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                         TReaJetStatusResult&) {
  return ParseCommandReply(strReply, context, "SETJOB");
}

void CReaJetStateCommonJob::Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string*) {
  // STOPJOB and STARTJOB carry only the job id, taken from the last JOBSET event or 0.
  const std::string strData = JobIdData(data.m_dwJobId) + "\"/>";
  QueueStreamRequest(communicator,
                     FrameContentLength(BuildReaPiCommand(GetCommandName(), strData, data.m_strApiVersion, false)),
                     GetExpectedState());
}

DWORD CReaJetStateCommonJob::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                           TReaJetStatusResult&) {
  return ParseCommandReply(strReply, context, GetCommandName());
}

// --- Events ---

void CReaJetStateCommonSubscribe::Send(CPortCommunicator& communicator, TReaJetStatusResult& data,
                                       const std::string*) {
  // A JOBSET subscription sends <EVENT>JOBSET</EVENT>. The reader then waits for a message of that
  // name until the event's own wait runs out, and parsing gives 9 when the message is absent.
  const std::string strData = std::string("<EVENT>") + GetCommandName() + "</EVENT>";
  QueueStreamRequest(communicator,
                     FrameContentLength(BuildReaPiCommand("SUBSCRIBE", strData, data.m_strApiVersion, false)),
                     GetExpectedState());
}

DWORD CReaJetStateCommonSubscribe::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TReaJetStatusResult& data) {
  std::string strMessage;
  DWORD dwResult = SENDER_FAILED;
  if (FindMessage(strReply, context, GetCommandName(), strMessage, dwResult) < 0) return dwResult;
  CReaPiXmlDocument document;
  if (!document.Load(strMessage)) return AddReaJetParseError(context, document.m_strError);
  dwResult = ReadEvent(document, context, data);
  // ReadEvent returns 0xFFFFFFFF to let the event's status decide the result.
  if (dwResult != 0xFFFFFFFF) return dwResult;
  return StatusResult(context, document);
}

DWORD CReaJetStreamSubscribeJobSet::ReadEvent(const CReaPiXmlDocument& document, TStatusQueryContext& context,
                                              TReaJetStatusResult& data) {
  const pugi::xpath_node job = document.m_document.select_node(L"REA-JET/REA-PI/Command/Data/Job");
  // A missing Job element or Filename is a parse error (result 0). The job id is stored before the
  // filename is checked.
  if (!job) return AddReaJetParseError(context, L"Missing Job ID");
  // The id is read as a signed int and kept as DWORD, so JobIdData prints it back unchanged.
  data.m_dwJobId = static_cast<DWORD>(job.node().text().as_int());
  std::wstring strFileName;
  if (!GetXPathText(document, L"REA-JET/REA-PI/Command/Data/Filename", strFileName))
    return AddReaJetParseError(context, L"Missing Filename");
  data.m_strJobFileName = strFileName;
  // An empty filename is stored and means no job is set (result 9); otherwise the status decides.
  if (strFileName.empty()) return REAJET_NOT_FOUND;
  return 0xFFFFFFFF;
}
