#pragma once
// The per-port record that is the spooler's port handle, and the set of all records.

#include "PortMonitorTable.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CSystem;
class TPortHandlerClassCommon;
struct TPortContext;

// wingdi.h names printer escapes PASSTHROUGH and ENDDOC; the monitor never uses escapes, and the
// port states below need the names.
#undef PASSTHROUGH
#undef ENDDOC

// The port's shared state word; all handlers of a port read the one word and change it only
// through a CPortClaim.
enum EPortState : DWORD {
  IDLE = 0,         // no job and no status query holds the port
  INITDOC = 1,      // a handler's StartDocument is opening a job
  ENDDOC = 2,       // a job's end or the application's CloseDoc is closing its document
  INDOC = 3,        // a document is open on the lower port
  PASSTHROUGH = 4,  // a private-protocol pass-through is sending
  GETSTATUS = 5,    // a status query holds the port
  OPENDOC = 6,      // the status application's OpenDoc is opening its document on the lower port
};

// The port's state as the status application knows it ("QVMInternalStatus"): its values are 0, 1,
// 3, 4 and 5, so a document that is being opened for it or closed reads as an open one.
DWORD StateForApplication(DWORD dwState);

// One caller's hold on a port's state word. A claim moves the word from the state the caller
// expects to its own in one atomic step, so two handlers of a port never both take it; giving it
// back moves the word back only from the state this claim left, so it never frees what another
// caller holds. A caller that finds the port held answers busy or looks again later, and no lock
// is needed for the word.
//
// One claim may rest on another: a direct exchange runs inside an open document (INDOC to
// PASSTHROUGH and back). The document's claim moves on or gives the port back only after such an
// exchange has ended (it ends within its own read limits), so the port never stays held with no
// holder. A claim still held when it goes out of scope gives the port back.
class CPortClaim {
public:
  // A claim given pHolds counts itself there while it holds the port (a job's claim: the port's
  // other callers learn that a job holds the port).
  CPortClaim(DWORD& dwPortState, CSystem& system, std::atomic<int>* pHolds = nullptr)
      : m_dwPortState(dwPortState), m_system(system), m_pHolds(pHolds) {}
  ~CPortClaim() { Release(); }
  CPortClaim(const CPortClaim&) = delete;
  CPortClaim& operator=(const CPortClaim&) = delete;

  // Takes the port when it is in dwFrom and leaves it in dwTo; false when it was in another state.
  bool Take(DWORD dwFrom, DWORD dwTo);
  // Takes the port over from the holder's claim, which no longer holds it afterwards; the port
  // goes to dwTo, and back to where the holder found it when this claim gives it back. False when
  // the holder holds nothing, or a claim nested in its own holds the port now.
  bool TakeOver(CPortClaim& holder, DWORD dwTo);
  // The held port goes on to dwTo once a claim nested in this one has ended; false when this claim
  // holds nothing.
  bool MoveTo(DWORD dwTo);
  // The port goes back to the state the claim found it in once a claim nested in this one has ended.
  void Release();
  bool IsHeld() const { return m_bHeld; }

  static DWORD Read(DWORD& dwPortState);

private:
  // Swaps the held state for dwTo, waiting while a claim nested in this one holds the port.
  bool SwapHeld(DWORD dwTo);
  void SetHeld(bool bHeld);

  DWORD& m_dwPortState;
  CSystem& m_system;
  std::atomic<int>* m_pHolds;
  DWORD m_dwFound = IDLE;
  DWORD m_dwHeld = IDLE;
  bool m_bHeld = false;
};

// What the handlers of one port share besides the record, whose layout is fixed: what a job's start
// asks of the port's other callers, whether a job holds the port, and the handler that holds the
// status application's document.
class CPortShared {
public:
  // The spooler offers a refused job again after a pause: a job refused because the status
  // application held the port has its turn for this long after the refusal returned, longer than
  // that pause, and no longer once a job has started.
  static constexpr DWORD JOB_TURN_MS = 5000;

  // A job's start is in progress, from the spooler's call until the job has taken the port or been
  // refused (CJobStartMark): no status query begins on the port meanwhile, so the start never waits
  // for more than the one in progress.
  bool IsJobStarting() const { return m_nStarting > 0; }
  // A job is starting or has its turn: the status application starts no document, transfer, read
  // or exchange of its own on the port.
  bool IsJobsTurn(DWORD dwNow) const;
  void RefusedForApplication(DWORD dwNow) { m_qwRefused = REFUSED | dwNow; }
  void JobStarted() { m_qwRefused = 0; }

  // A job's claim holds the port (counted by the jobs' CPortClaim).
  bool IsJobHolding() const { return m_nJobHolds > 0; }
  std::atomic<int> m_nJobHolds{0};

  // The handler whose status application's document is open on the port (OpenDoc to CloseDoc,
  // or to a waiting job taking the port over), or null.
  std::atomic<TPortHandlerClassCommon*> m_pDocumentHolder{nullptr};

private:
  friend class CJobStartMark;
  std::atomic<int> m_nStarting{0};
  std::atomic<uint64_t> m_qwRefused{0};  // 0, or REFUSED and the tick of the last refusal
  static constexpr uint64_t REFUSED = uint64_t(1) << 32;
};

// Marks a job's start in progress on the port for as long as it lives, an exception included.
class CJobStartMark {
public:
  explicit CJobStartMark(CPortShared& shared) : m_shared(shared) { ++m_shared.m_nStarting; }
  ~CJobStartMark() { --m_shared.m_nStarting; }
  CJobStartMark(const CJobStartMark&) = delete;
  CJobStartMark& operator=(const CJobStartMark&) = delete;

private:
  CPortShared& m_shared;
};

// The shared part of the port whose record this is; the handlers of one record share one.
std::shared_ptr<CPortShared> SharedPartOf(const TPortContext* pContext);

constexpr DWORD PORT_CONTEXT_TAG = 0x44415354;  // 'DAST'
constexpr DWORD PORT_CONTEXT_SIZE = 2320;
constexpr DWORD MAX_PORT_HANDLERS = 128;
constexpr DWORD PORT_NAME_LENGTH = 260;
// The language id that asks GetPortHandler for the port's current handler.
constexpr DWORD CURRENT_HANDLER_ID = 0xFFFFFFFF;

// One GlobalAlloc block per open port. Its layout is fixed: tools and crash dumps read it.
struct TPortContext {
  DWORD m_dwTag;
  DWORD m_dwSize;
  HANDLE m_hPort;  // the lower port monitor's handle of the port
  DWORD m_dwHandlerCount;
  TPortHandlerClassCommon* m_apHandlers[MAX_PORT_HANDLERS];  // creation order, never reordered
  WCHAR m_wszPrinterName[PORT_NAME_LENGTH];
  WCHAR m_wszPortName[PORT_NAME_LENGTH];
  DWORD m_dwPortState;           // EPortState
  SHORT m_nCurrentHandler;       // handler owning the open job, -1 when none
  SHORT m_nPreviousHandler;      // handler of the job pfnEndDocPort ended last
  CRITICAL_SECTION m_csContext;  // guards the handler table's growth; a status query holds it
  TPortMonitorTable m_PortMonitor;
  HANDLE m_hMonitorPort;     // the lower monitor's handle
  DWORD m_dwOpenDocuments;   // lower documents opened by this port's handlers and not ended
  HANDLE m_hJobPrinter;      // printer handle of the last job StartDocument opened
};

static_assert(sizeof(TPortContext) == PORT_CONTEXT_SIZE);
static_assert(offsetof(TPortContext, m_apHandlers) == 24);
static_assert(offsetof(TPortContext, m_dwPortState) == 2088);
static_assert(offsetof(TPortContext, m_csContext) == 2096);
static_assert(offsetof(TPortContext, m_PortMonitor) == 2136);
static_assert(offsetof(TPortContext, m_hMonitorPort) == 2296);
static_assert(offsetof(TPortContext, m_hJobPrinter) == 2312);

// The record behind a spooler port handle, or null when the handle is null or not tagged.
TPortContext* GetPortContext(HANDLE hPort);

// Opens the port on the lower port monitor and creates its record; the spooler's pfnOpenPortEx.
BOOL OpenPortContext(HANDLE hMonitorPort, LPCWSTR pPortName, LPCWSTR pPrinterName, PHANDLE phPort,
                     const MONITOR2* pLowerMonitor);

// Ends what is still open on the lower port, closes it and frees the record; pfnClosePort.
void ClosePortContext(TPortContext* pContext);

// Frees every record still open; the library is unloading.
void FreeAllPortContexts();

// The handler of one language id on the port, created on first use; CURRENT_HANDLER_ID asks for
// the handler that owns the open job. With bMakeCurrent the handler becomes the job's owner.
TPortHandlerClassCommon* GetPortHandler(TPortContext* pContext, DWORD dwBiDirType, bool bMakeCurrent);

// The handler that owns the open job, or null when none is current.
TPortHandlerClassCommon* GetCurrentHandler(TPortContext* pContext);

// The handler's job has started: it owns the port's open job.
void MakeCurrentHandler(TPortContext* pContext, TPortHandlerClassCommon* pHandler);
// The handler's job has ended: it is the port's previous handler, and none is current, unless
// another handler's job has started meanwhile.
void EndCurrentHandler(TPortContext* pContext, TPortHandlerClassCommon* pHandler);
