// A family's own value names reach its handler before the core refuses them.

#include "PrivateProtocol.h"
#include "SpoolerModel.h"
#include "TVornPrinterHandlerClass.h"

#include "DriverDevmode.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A family that answers "QVMFamilyHello" itself.
class TAnsweringHandler : public TVornPrinterHandlerClass {
public:
  using TVornPrinterHandlerClass::TVornPrinterHandlerClass;
  // Called with each value name before the core handles it. It answers only "QVMFamilyHello" with
  // the five bytes "hello" and a result of 1. For any other name, or an output under 5 bytes, it
  // returns 0 and leaves the request to the core.
  DWORD PreGetPrinterData(LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned,
                          LPDWORD pdwResult) override {
    // Records every name that reaches the handler, including the ones it declines, so the test can
    // check the order in which names arrived.
    m_vecAsked.push_back(pValueName);
    if (wcscmp(pValueName, L"QVMFamilyHello") != 0 || cbOutput < 5) return 0;
    memcpy(pOutput, "hello", 5);
    *pcbReturned = 5;
    *pdwResult = 1;
    return 1;
  }
  std::vector<std::wstring> m_vecAsked;
};

TEST(PreGetPrinterData, AFamilyAnswersItsOwnValueNamesBeforeTheyAreRefused) {
  // The printer's DEVMODE names language 37, the one the family's handler serves on the port.
  HMODULE hWinspool = LoadLibraryW(L"winspool.drv");
  // The loaded winspool.drv exports "StandInSpoolerModel", which returns the spooler model that
  // the port reads printers from. The test stops here if the export is not there.
  auto pfnModel = reinterpret_cast<PFN_StandInSpoolerModel>(
      reinterpret_cast<void*>(GetProcAddress(hWinspool, "StandInSpoolerModel")));
  ASSERT_NE(nullptr, pfnModel);
  TModelPrinter printer;
  printer.strName = L"Label Printer";
  // A 200-byte DEVMODE in layout A that carries language 37, the id this handler is given below.
  printer.vecDevmode = CDriverDevmode(200).LayoutA(37).Bytes();
  pfnModel()->PutPrinter(printer);

  TTestPortContext context;
  lstrcpyW(context.m_wszPrinterName, L"Label Printer");
  auto* pHandler = new TAnsweringHandler(&context.m_dwPortState, new CFakeSystem, &context);
  // The id matches the DEVMODE's language, so this handler is the one that serves the port's
  // printer.
  pHandler->SetId(37);
  // Appends the handler to the port's table and raises the count, the same way the core fills the
  // table.
  context.m_apHandlers[context.m_dwHandlerCount++] = pHandler;

  BYTE abOutput[32] = {};
  DWORD cbReturned = 0;
  EXPECT_TRUE(GetPrinterDataFromPort(&context, L"QVMFamilyHello", abOutput, sizeof(abOutput), &cbReturned));
  EXPECT_EQ(5u, cbReturned);
  EXPECT_EQ(0, memcmp(abOutput, "hello", 5));
  // A name the handler declines falls through to the core, which refuses it with error 87. The
  // handler is still asked first, as the recorded list below shows.
  EXPECT_FALSE(GetPrinterDataFromPort(&context, L"QVMFamilyOther", abOutput, sizeof(abOutput), &cbReturned));
  EXPECT_EQ(87u, GetLastError());
  EXPECT_EQ((std::vector<std::wstring>{L"QVMFamilyHello", L"QVMFamilyOther"}), pHandler->m_vecAsked);
  FreeLibrary(hWinspool);
}

}  // namespace
