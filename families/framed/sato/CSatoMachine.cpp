/*
 * Runs the Sato status poll as a chain of states. FillCommandStates rebuilds the transition list
 * for each request, and NextState looks each sender result up in that list. OnStateDone sets the
 * status protocol in m_Data from the state the chain moves to. ConvertResult turns the gathered
 * status entries into an operation state and the printer codes written to the status block, and
 * for SAUTO requests the protocol in m_Data decides which code tables it uses. The registry
 * helpers keep a protocol as a REG_DWORD under the current user, with one key per printer and one
 * value per port.
 */
#include "CSatoMachine.h"

#include "CSatoCommandSenders.h"
#include "Exception.h"
#include "StatusBlockWriter.h"
#include "System.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr REGSAM BIDIR_KEY_ACCESS = 0xF003F;  // KEY_ALL_ACCESS
constexpr DWORD BIDIR_VALUE_BUFFER = 1024;

HANDLE CurrentUserKey() { return reinterpret_cast<HANDLE>(HKEY_CURRENT_USER); }

std::wstring BiDirKey(const wchar_t* pszPrinterName) {
  return std::wstring(L"Software\\Dastrel\\VornDrivers\\BiDir\\") + pszPrinterName;
}

// Null and empty both fail, so WriteSatoBiDirProtocol skips empty names, while
// ReadSatoBiDirProtocol rejects only null and still tries them.
bool IsSet(const wchar_t* pszText) { return pszText && *pszText; }

bool HasStatus(const TStatusResult& result, EStatusID eID) {
  return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                     [eID](const TStatusEntry& entry) { return entry.m_eID == eID; });
}

// The number of statuses a row reports.
size_t RowIdCount(const TSatoStatusCode& row) {
  // AppendCombinedCodes then compares aeIDs[0] to aeIDs[n-1], so this count only describes a row
  // whose nonzero ids come first.
  return static_cast<size_t>(std::count_if(std::begin(row.aeIDs), std::end(row.aeIDs), [](DWORD dwID) { return dwID != 0; }));
}

// The printer codes of the entries: each row of the table whose statuses are all among those
// reported takes them out of the pool, rows of four statuses first, so that a combined letter
// stands for its statuses once.
void AppendCombinedCodes(std::span<const TSatoStatusCode> table, std::vector<DWORD> vecPool,
                         std::vector<SHORT>& vecCodes) {
  // Example: the reported ids are {A, B, C}. No four- or three-id row fits, but a two-id row {A,
  // B} does, so its code is pushed and the pool shrinks to {C}; a one-id row {C} then takes the
  // rest. Within one pass a row matches at most once, and an id already taken can serve no later
  // row.
  for (size_t n = 4; n >= 1; --n) {
    for (const TSatoStatusCode& row : table) {
      if (RowIdCount(row) != n) continue;
      std::vector<DWORD> vecLeft = vecPool;
      bool bAll = true;
      for (size_t i = 0; i < n && bAll; ++i) {
        const auto found = std::find(vecLeft.begin(), vecLeft.end(), row.aeIDs[i]);
        bAll = found != vecLeft.end();
        // One occurrence is removed per slot, so a row naming an id twice needs that id reported
        // twice.
        if (bAll) vecLeft.erase(found);
      }
      if (!bAll) continue;
      vecCodes.push_back(static_cast<SHORT>(row.dwNativeCode));
      vecPool = std::move(vecLeft);
    }
  }
}

}  // namespace

std::string ESBPL_CSToString(ESBPL_CS eState) { return StateText(eState, {SBPL_STATES(STATE_NAME)}); }

bool ReadSatoBiDirProtocol(CSystem& system, const wchar_t* pszPrinterName, const wchar_t* pszPortName,
                           DWORD& dwProtocol) {
  if (!pszPrinterName || !pszPortName) return false;
  HANDLE hKey = nullptr;
  if (system.RegOpenKey(CurrentUserKey(), BiDirKey(pszPrinterName).c_str(), BIDIR_KEY_ACCESS, &hKey) != ERROR_SUCCESS)
    return false;
  // The buffer is value-initialised to zeros, so a value shorter than four bytes yields a protocol
  // padded with zero bytes; the value's type is not checked.
  std::vector<BYTE> vecData(BIDIR_VALUE_BUFFER);
  DWORD dwType = 0, cbData = BIDIR_VALUE_BUFFER;
  const bool bRead = system.RegQueryValue(hKey, pszPortName, &dwType, vecData.data(), &cbData) == ERROR_SUCCESS;
  system.RegCloseKey(hKey);
  if (bRead) memcpy(&dwProtocol, vecData.data(), sizeof(dwProtocol));
  return bRead;
}

void WriteSatoBiDirProtocol(CSystem& system, const wchar_t* pszPrinterName, const wchar_t* pszPortName,
                            DWORD dwProtocol) {
  if (!IsSet(pszPrinterName) || !IsSet(pszPortName)) return;
  HANDLE hKey = nullptr;
  if (system.RegCreateKey(CurrentUserKey(), BiDirKey(pszPrinterName).c_str(), 0, BIDIR_KEY_ACCESS, nullptr, &hKey,
                          nullptr) != ERROR_SUCCESS)
    return;
  system.RegSetValue(hKey, pszPortName, REG_DWORD, reinterpret_cast<const BYTE*>(&dwProtocol), sizeof(dwProtocol));
  system.RegCloseKey(hKey);
}

CPortCommunicator* CSatoMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  // The reader stays owned by pReader until the communicator's storage is allocated, which C++17
  // sequences before the constructor arguments, so a failed allocation frees the reader.
  auto pReader = std::make_unique<CSatoPortReader>(pSystem, hPort, pHandler);
  return new CPortCommunicator(pSystem, hPort, 0, pReader.release(), pHandler);
}

void CSatoMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  const bool bConfiguration = request.m_strResponseType == L"status3";
  const ESBPL_CS eAfter = bConfiguration ? SBPL_AllParamsPC : SBPL_Exit;
  m_vecChain.clear();
  // In the SAUTO chain, Init's result picks the first query, a failed Status4 or Status5 falls
  // back to detection, and a failed detection ends in Error. In every other language, each Init
  // result leads to Status4, and its failure ends in Error.
  if (request.m_dwBiDirType == BIDIR_TYPE_SAUTO) {
    Link(SBPL_Init, {{SATO_INIT_DETECT, SBPL_Automatic}, {SATO_INIT_STATUS4, SBPL_Status4},
                     {SATO_INIT_STATUS5, SBPL_Status5}});
    Link(SBPL_Status4, {{SENDER_DONE, eAfter}, {SENDER_FAILED, SBPL_Automatic}});
    Link(SBPL_Status5, {{SENDER_DONE, eAfter}, {SENDER_FAILED, SBPL_Automatic}});
    Link(SBPL_Automatic, {{SENDER_DONE, eAfter}, {SENDER_FAILED, SBPL_Error}});
  } else {
    Link(SBPL_Init, {{SATO_INIT_DETECT, SBPL_Status4}, {SATO_INIT_STATUS4, SBPL_Status4},
                     {SATO_INIT_STATUS5, SBPL_Status4}});
    Link(SBPL_Status4, {{SENDER_DONE, eAfter}, {SENDER_FAILED, SBPL_Error}});
  }
  // Only for status3: after the status comes all parameters, else firmware SB, else firmware SY,
  // and success at any of them ends the poll.
  if (!bConfiguration) return;
  Link(SBPL_AllParamsPC, {{SENDER_DONE, SBPL_Exit}, {SENDER_FAILED, SBPL_FirmwareSB}});
  Link(SBPL_FirmwareSB, {{SENDER_DONE, SBPL_Exit}, {SENDER_FAILED, SBPL_FirmwareSY}});
  Link(SBPL_FirmwareSY, {{SENDER_DONE, SBPL_Exit}, {SENDER_FAILED, SBPL_Error}});
}

CSatoMachine::TSender* CSatoMachine::CreateStateClassFromEnum(ESBPL_CS eState) {
  return RequireStateSender(STATE_SENDER(SBPL_STATES, eState), eState, ESBPL_CSToString,
                            "SatoMachine", __LINE__, "CSatoMachine::CreateStateClassFromEnum");
}

ESBPL_CS CSatoMachine::NextState(ESBPL_CS eState, DWORD dwResult) const {
  if (dwResult == SENDER_STAY) return eState;
  for (const TChainEntry& entry : m_vecChain) {
    if (entry.eFrom != eState) continue;
    for (const auto& [dwOn, eNext] : entry.vecNext)
      if (dwOn == dwResult) return eNext;
    // Only the first link of a state counts, and a result that link does not list keeps the state;
    // for example, Status4 with an unlisted code runs again.
    return eState;
  }
  // States without a link, such as Exit and Error, get m_eDefaultNext.
  return m_eDefaultNext;
}

void CSatoMachine::OnStateDone(TStatusRequest&, TStatusQueryContext&, ESBPL_CS eState, DWORD dwResult) {
  // The state is looked up again from the same result, so the protocol follows the state entered.
  // A SAUTO Status5 failure that moves to detection sets UNKNOWN, and every move into Status4 sets
  // STATUS4. Nothing is written to the registry here.
  switch (NextState(eState, dwResult)) {
    case SBPL_Automatic: m_Data.m_dwStatusProtocol = SATO_PROTOCOL_UNKNOWN; break;
    case SBPL_Status4: m_Data.m_dwStatusProtocol = SATO_PROTOCOL_STATUS4; break;
    case SBPL_Status5: m_Data.m_dwStatusProtocol = SATO_PROTOCOL_STATUS5; break;
    default: break;
  }
}

void CSatoMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, ESBPL_CS) {
  TStatusResult& result = *context.m_pResult;
  if (result.m_eOperationState != OPERATION_NOT_ACCESSIBLE) {
    EOperationState eState = request.m_bQuick ? OPERATION_PRINTING : OPERATION_ONLINE;
    // Each reported state overrides the one before; an error entry makes the printer offline.
    for (const auto& [eID, eOperation] : {std::pair{Offline, OPERATION_OFFLINE}, {Online, OPERATION_ONLINE},
                                          {Busy, OPERATION_BUSY}, {Printing, OPERATION_PRINTING}})
      if (HasStatus(result, eID)) eState = eOperation;
    if (std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(), [](const TStatusEntry& entry) {
          return entry.m_eType == STATUS_TYPE_ERROR || entry.m_eType == STATUS_TYPE_ERROR_FATAL;
        }))
      eState = OPERATION_OFFLINE;
    result.m_eOperationState = eState;
  }

  std::vector<SHORT> vecCodes;
  // Status5 codes are used only when an SAUTO poll has settled on Status5; every other case,
  // detection included, reads the Status4 table.
  const bool bStatus5 = request.m_dwBiDirType == BIDIR_TYPE_SAUTO && m_Data.m_dwStatusProtocol == SATO_PROTOCOL_STATUS5;
  if (bStatus5) {
    // Each entry adds the code of every state row whose first id equals its own, in entry order.
    for (const TStatusEntry& entry : result.m_vecStatus)
      for (const TSatoStatusCode& row : g_aSatoStatus5StateCodes)
        if (row.aeIDs[0] == static_cast<DWORD>(entry.m_eID)) vecCodes.push_back(static_cast<SHORT>(row.dwNativeCode));
  }
  std::vector<DWORD> vecPool;
  for (const TStatusEntry& entry : result.m_vecStatus) vecPool.push_back(entry.m_eID);
  if (bStatus5) {
    AppendCombinedCodes(g_aSatoStatus5ErrorCodes, std::move(vecPool), vecCodes);
    // An error letter no row holds is still the printer's code.
    for (const TStatusEntry& entry : result.m_vecStatus)
      if (entry.m_nNativeCode != NO_NATIVE_CODE) vecCodes.push_back(static_cast<SHORT>(entry.m_nNativeCode));
  } else {
    AppendCombinedCodes(g_aSatoStatus4Codes, std::move(vecPool), vecCodes);
  }

  TPrinterStatus& status = *context.m_pStatus;
  CStatusBlockWriter writer(status, result.m_eOperationState == OPERATION_NOT_ACCESSIBLE ? 1 : 0);
  for (SHORT nCode : vecCodes) writer.Add(nCode);
  writer.TakeStatusCodeFromFirst();
}
