#pragma once
// The families' rows of the language table, which the spooler's entry points hand to the monitor
// when it starts.

#include "LanguageTable.h"

TLanguageRows FamilyLanguages();
