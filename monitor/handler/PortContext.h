#pragma once
// The per-port record that is the spooler's port handle, and the set of all records.

#include "PortMonitorTable.h"

class TPortHandlerClassCommon;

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
};

// One caller's hold on a port's state word. A claim moves the word from the state the caller
// expects to its own in one atomic step, so two handlers of a port never both take it; giving it
// back moves the word back only from the state this claim left, so it never frees what another
// caller holds. A caller that finds the port held answers busy or looks again later: nothing waits
// while the word changes, and no lock is needed for it.
class CPortClaim {
public:
  explicit CPortClaim(DWORD& dwPortState) : m_dwPortState(dwPortState) {}
  ~CPortClaim() { Release(); }
  CPortClaim(const CPortClaim&) = delete;
  CPortClaim& operator=(const CPortClaim&) = delete;

  // Takes the port when it is in dwFrom and leaves it in dwTo; false when it was in another state.
  bool Take(DWORD dwFrom, DWORD dwTo);
  // The held port goes on to dwTo; false when a claim nested in this one holds it now (a direct
  // exchange inside a document).
  bool MoveTo(DWORD dwTo);
  // The port goes back to the state the claim found it in.
  void Release();
  bool IsHeld() const { return m_bHeld; }

  static DWORD Read(DWORD& dwPortState);

private:
  DWORD& m_dwPortState;
  DWORD m_dwFound = IDLE;
  DWORD m_dwHeld = IDLE;
  bool m_bHeld = false;
};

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
  CRITICAL_SECTION m_csContext;  // guards the handler table and the current index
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
