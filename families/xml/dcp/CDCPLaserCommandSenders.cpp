/*
 * Sends the JSON-RPC status queries of the laser dialect and reads their answers. Init builds a
 * request whose id is the response name from Request, writes it and arms the DCP reader with the
 * state. ExpectedResult parses the framed reply and returns its "result" only when the id matches;
 * every sender uses it except the state sender. The state sender parses the combined messages
 * instead, because its reply carries two notifications after the response.
 */
#include "CDCPLaserCommandSenders.h"

#include "CDCPResponseReader.h"
#include "DCPMessages.h"
#include "DCPStatusCodes.h"

namespace {

// The timestamp must hold exactly this many integers, read in order as three dash-joined and three
// colon-joined fields.
constexpr size_t TIMESTAMP_PARTS = 6;

// "params"[0] of an element when it is a string; empty otherwise.
std::string FirstParam(const rapidjson::Value& element) {
  const rapidjson::Value* pParams = JsonArray(element, "params");
  if (!pParams || pParams->Empty() || !(*pParams)[0].IsString()) return {};
  return JsonText((*pParams)[0]);
}

// Maps the first parameter of the MachineState notification; any other text, including the empty
// one FirstParam gives on a bad element, yields OPERATION_UNKNOWN.
EOperationState MachineState(const std::string& strState) {
  if (strState == "Idle") return OPERATION_ONLINE;
  if (strState == "Aborted" || strState == "Stopped") return OPERATION_OFFLINE;
  if (strState == "Execute") return OPERATION_PRINTING;
  if (strState == "Held" || strState == "Suspended") return OPERATION_PAUSED;
  return OPERATION_UNKNOWN;
}

}  // namespace

// The cast relies on the communicator from CreateDCPCommunicator; Arm passes the state, which the
// reader maps to the response id it waits for.
void CDCPCommandSenderLaser::Init(CPortCommunicator& communicator, TDCPStatusResult&, DWORD) {
  const TRequest request = Request();
  const std::string strRequest = BuildJsonRpcRequest(request.pszResponse, request.pszMethod);
  communicator.Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
  static_cast<CDCPResponseReader&>(communicator.Reader()).Arm(request.eState);
}

const rapidjson::Value* CDCPCommandSenderLaser::ExpectedResult(const std::string& strReply,
                                                               rapidjson::Document& document) const {
  // A parse failure, a different id or a missing result all give null, which the callers read as
  // no usable answer.
  if (!ParseJson(document, strReply.c_str(), strReply.size())) return nullptr;
  if (!JsonStringIs(document, "id", Request().pszResponse)) return nullptr;
  const auto result = document.FindMember("result");
  return result != document.MemberEnd() ? &result->value : nullptr;
}

CDCPCommandSenderLaser::TRequest CDCPCommandSenderStatusLaser::Request() const {
  return {"RetrieveActiveFaultsWarnings", "ActiveFaultsWarningsResponse", DCP_JSON_Status};
}

DWORD CDCPCommandSenderStatusLaser::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                  TDCPStatusResult&) {
  rapidjson::Document document;
  const rapidjson::Value* pResult = ExpectedResult(strReply, document);
  if (!pResult || !pResult->IsArray()) return SENDER_FAILED;
  for (const rapidjson::Value& element : pResult->GetArray()) {
    // An element that is not an object, has no object record, or whose record id is not an integer
    // is skipped without failing the reply.
    const rapidjson::Value* pRecord = element.IsObject() && element.HasMember("record") ? &element["record"] : nullptr;
    if (!pRecord || !pRecord->IsObject()) continue;
    const auto id = pRecord->FindMember("id");
    if (id == pRecord->MemberEnd() || !(id->value.IsInt64() || id->value.IsUint64())) continue;
    // The record number in 32 bits, as the printer's own tables keep it.
    const uint32_t nNumber = static_cast<uint32_t>(id->value.IsInt64() ? id->value.GetInt64() : id->value.GetUint64());
    // Record id 1234 looks up FAULTDESC_1234. Unlike the XML status, this stores the table's long
    // code, and identical records are not merged.
    const std::wstring strKey = L"FAULTDESC_" + std::to_wstring(nNumber);
    const rapidjson::Value* pText = JsonString(*pRecord, "string_id");
    EStatusID eID = UnknownError;
    DWORD nCode = DCP_UNKNOWN_CODE;
    if (const TDCPStatusCode* pRow = FindDCPStatusCode(strKey)) {
      eID = pRow->eID;
      nCode = static_cast<DWORD>(pRow->nLongCode);
    }
    // A record without a string string_id gets an empty description.
    context.m_pResult->AddStatusEntry(eID, GetDefaultStatusType(eID), pText ? WidenBytes(JsonText(*pText)) : L"", nCode);
  }
  return SENDER_DONE;
}

CDCPCommandSenderLaser::TRequest CDCPCommandSenderFirmwareLaser::Request() const {
  return {"VersionsRequest", "VersionsResponse", DCP_JSON_Firmware};
}

DWORD CDCPCommandSenderFirmwareLaser::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                    TDCPStatusResult&) {
  rapidjson::Document document;
  const rapidjson::Value* pResult = ExpectedResult(strReply, document);
  // A missing or malformed version still ends the state as done, adding nothing.
  if (pResult && pResult->IsArray() && !pResult->Empty())
    if (const rapidjson::Value* pVersion = JsonString((*pResult)[0], "version"))
      context.m_pResult->AddValue(FirmwareVersion, TParameterValue(WidenBytes(JsonText(*pVersion))));
  return SENDER_DONE;
}

CDCPCommandSenderLaser::TRequest CDCPCommandSenderSelectedJobLaser::Request() const {
  return {"GetSelectedJob", "SelectedJobResponse", DCP_JSON_SelectedJob};
}

DWORD CDCPCommandSenderSelectedJobLaser::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                       TDCPStatusResult&) {
  rapidjson::Document document;
  const rapidjson::Value* pResult = ExpectedResult(strReply, document);
  const rapidjson::Value* pJob = pResult ? JsonString(*pResult, "job_id") : nullptr;
  // Only a missing job id fails; the timestamp below is optional.
  if (!pJob) return SENDER_FAILED;
  TStatusResult& result = *context.m_pResult;
  result.AddValue(CurrentJob, TParameterValue(WidenBytes(JsonText(*pJob))));
  const rapidjson::Value* pTime = JsonArray(*pResult, "timestamp");
  // A timestamp of the wrong length, or with any part that is not an int, drops only the selection
  // date; the job name is already stored.
  if (!pTime || pTime->Size() != TIMESTAMP_PARTS) return SENDER_DONE;
  for (const rapidjson::Value& part : pTime->GetArray())
    if (!part.IsInt()) return SENDER_DONE;
  const auto& t = *pTime;
  // Fields are joined without zero padding: [1, 2, 3, 4, 5, 6] gives "1-2-3 4:5:6".
  const std::wstring strWhen = std::to_wstring(t[0].GetInt()) + L"-" + std::to_wstring(t[1].GetInt()) + L"-" +
                               std::to_wstring(t[2].GetInt()) + L" " + std::to_wstring(t[3].GetInt()) + L":" +
                               std::to_wstring(t[4].GetInt()) + L":" + std::to_wstring(t[5].GetInt());
  result.AddValue(JobSelectionDate, TParameterValue(TDateTimeText{strWhen}));
  return SENDER_DONE;
}

DWORD CDCPCommandSenderCountLaser::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TDCPStatusResult&) {
  rapidjson::Document document;
  const rapidjson::Value* pResult = ExpectedResult(strReply, document);
  if (!pResult) return SENDER_FAILED;
  // A result of a type other than int is accepted but adds no count.
  if (pResult->IsInt()) context.m_pResult->AddValue(Count(), TParameterValue(int64_t{pResult->GetInt()}, UNIT_NONE));
  return SENDER_DONE;
}

CDCPCommandSenderLaser::TRequest CDCPCommandSenderBatchPrintCountLaser::Request() const {
  return {"RetrieveBatchPrintCount", "BatchCountResponse", DCP_JSON_BatchPrintCount};
}

CDCPCommandSenderLaser::TRequest CDCPCommandSenderTotalPrintCountLaser::Request() const {
  return {"RetrievePrintCount", "TotalCountResponse", DCP_JSON_TotalPrintCount};
}

CDCPCommandSenderLaser::TRequest CDCPCommandSenderStateLaser::Request() const {
  return {"GetActiveStatuses", "GetActiveStatusesResponse", DCP_JSON_State};
}

DWORD CDCPCommandSenderStateLaser::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TDCPStatusResult&) {
  EOperationState eState = OPERATION_UNKNOWN;
  TDCPJson document;
  // The framed text holds several JSON messages, combined into one array: element 0 is the
  // response, 1 the StartupState and 2 the MachineState notification, the order the reader waits
  // for.
  const rapidjson::Value* pArray = ParseCombinedResponses(CombineJsonResponses(strReply), document);
  if (pArray && pArray->Size() >= 2) {
    const rapidjson::Value* pStartup = JsonArray((*pArray)[1], "params");
    if (pStartup && !pStartup->Empty()) {
      const std::string strStartup = FirstParam((*pArray)[1]);
      // Only a fully started printer reports its MachineState; booting counts as busy and a failed
      // start as offline. Any other startup text, or a missing third element, leaves
      // OPERATION_UNKNOWN.
      if (strStartup == "fully_started") {
        if (pArray->Size() >= 3) eState = MachineState(FirstParam((*pArray)[2]));
      } else if (strStartup == "booting") {
        eState = OPERATION_BUSY;
      } else if (strStartup == "coldfire_startup_failed") {
        eState = OPERATION_OFFLINE;
      }
    }
  }
  // The state is written even when the reply could not be read, so a bad reply yields
  // OPERATION_UNKNOWN rather than a failure.
  context.m_pResult->m_eOperationState = eState;
  return SENDER_DONE;
}
