// Test programs build handlers and read the language table without the spooler's start-up, so the
// monitor gets the families' rows here as the DLL gets them when it starts.

#include "FamilyLanguages.h"

namespace {

const bool g_bRowsHandedOver = (UseLanguageTable(FamilyLanguages()), true);

}  // namespace
