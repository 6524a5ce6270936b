#pragma once
// The stand-in runtime's pages: the wizard pages as modal dialogs and the progress page as a
// modeless one, each reporting its events to the package's page callback. When the test script
// has steps for a showing, they run one by one from a timer, as a user would act on the page, and
// every page records its controls' state when it is shown.

#include "ZKCoreInterface.h"
#include "ZKScript.h"

#include <windows.h>

// Pages carry this window property, so that a test's window driver tells them from message boxes.
constexpr LPCWSTR PAGE_PROPERTY = L"ZKCorePage";

// Shows the wizard page of that name modally and returns its result.
int ShowWizardPage(LPCWSTR pPageName, ZKPAGECALLBACK pCallback);
// Shows the progress page and returns without waiting.
HWND ShowProgressPage(ZKPAGECALLBACK pCallback);
// Dispatches what waits for the progress page (the package gives the thread no message loop while
// it extracts), unless the runtime is inside a call of the package's callback.
void PumpProgressPage();
// Runs steps on the progress page, when it is up.
void RunProgressSteps(const TPageSteps& steps);
// Closes a progress page the package left open.
void CloseProgressPage();
