/*
 * Turns the FailureCode of a printer's CmdFailed answer into a message by a linear search of one
 * fixed table of 71 codes. The table is a constant array in an unnamed namespace, so code outside
 * this file reaches it only through DCPFailureMessage, and its row count is checked when the file
 * compiles. The handler reads the code as a signed decimal, casts it to 32 bits and asks here.
 * With no match, the handler reports its own generic communication error text instead.
 */
#include "DCPFailureCodes.h"

namespace {

// The first nibble groups the codes: 5 memory, 9 images, D commands and files, E job control.
const TDCPFailureCode g_arrDCPFailureCodes[] = {
    {0x50030002, L"Unable to allocate memory"},
    {0x50030003, L"Invalid logo file"},
    {0x90030001, L"Maximum images loaded"},
    {0x90030002, L"Duplicate field name found"},
    {0x90030003, L"Invalid field"},
    {0x90030004, L"A calendar map referred to within the image could not be located"},
    {0x90030005, L"Calendar entry not found"},
    {0x90030006, L"Image had to be cropped to fit the printable area"},
    {0x90030007, L"Font not found"},
    {0x90030008, L"Graphics Memory Error"},
    {0x90030009, L"Printer font not set"},
    {0x9003000A, L"Graphics Null Type Server Font"},
    {0x9003000B, L"Prepare to print"},
    {0xD0010003, L"A syntax error with the command or response"},
    {0xD0010008, L"A setting identified does not exist"},
    {0xD0010009, L"A value provided was found to be out of range"},
    {0xD001000A, L"The time or date provided was found to be invalid"},
    {0xD001000E, L"The file could not be located"},
    {0xD0010011, L"DCP command not supported"},
    {0xD0020005, L"The intended file could not be created"},
    {0xD0030001, L"Image failed to load"},
    {0xD0030002, L"IDM was not able to deliver the image"},
    {0xD0030003, L"Image file could not load because of syntax error"},
    {0xD0030004, L"Image field not found"},
    {0xD0030005, L"Invalid field data"},
    {0xD0030006, L"Image is not loaded"},
    {0xD0030007, L"A logo file required by the job could not be located or loaded"},
    {0xD0030008, L"A field within the image was outside the bounds of the defined image area"},
    {0xD0030009, L"A font used in an image file failed to load"},
    {0xD003000A, L"A machine setting accessed within the image could not be located"},
    {0xD003000B, L"Speed exceeded"},
    {0xD003000C, L"Invalid rotation"},
    {0xD003000D, L"Corrupt font"},
    {0xD003000E, L"Merged field link error"},
    {0xD003000F, L"Circular dependency"},
    {0xD0030010, L"Two or more fields have the same ID"},
    {0xD0070001, L"Failed to get setting"},
    {0xD0070009, L"The setting identified does not exist"},
    {0xD007000B, L"The setting identified is not applicable with the current configuration"},
    {0xE0010001, L"A specified field could not be found"},
    {0xE0010002, L"Printing failed to be disabled"},
    {0xE0010003, L"Printing failed to be enabled"},
    {0xE0010004, L"The printer is not currently in AUTOMATIC mode, READY state"},
    {0xE0010005, L"There is no job currently selected for printing"},
    {0xE001000C, L"The job and/or image could not be created in memory"},
    {0xE001000D, L"The job file could not be located in the printer file system"},
    {0xE001000E, L"The job file contained invalid content that could not be parsed"},
    {0xE001000F, L"Job image file could not be located or opened"},
    {0xE0010010, L"Job image file could not be loaded into memory"},
    {0xE0010011, L"Failed to locate settings file"},
    {0xE0010012, L"Job settings file could not be located or opened"},
    {0xE0010015, L"Allocation is in progress"},
    {0xE001001E, L"A diagnostic cannot be located from a given ID"},
    {0xE0010020, L"No job is currently selected to obtain the data from"},
    {0xE0010021, L"The job file defined could not be located"},
    {0xE0010027, L"The printer could not transition in to the intended mode"},
    {0xE0010028, L"The printer could not transition in to the intended mode"},
    {0xE0010029, L"A statistic cannot be located from a given ID"},
    {0xE001002A, L"Diagnostic events are currently being issued in response to a previous "
                 L"RequestStartDiagnosticsUpdate command"},
    {0xE001002B, L"Statistic events are currently being issued in response to a previous "
                 L"RequestStartStatisticsUpdate command"},
    {0xE0010031, L"Error loading image to printhead"},
    {0xE0010035, L"Database not supported for job selection"},
    {0xE0010038, L"The printer could not transition into the READY state"},
    {0xE001003B, L"A previously requested update has not completed"},
    {0xE0050002, L"Failed to request current diagnostics profile not ready"},
    {0xE0050003, L"Failed to request current diagnostics invalid diagnostic ID"},
    {0xE1010001, L"Failed to display image preview"},
    {0xE1010002, L"The printer failed to upgrade the printhead"},
    {0xE1010003, L"Undefined Printhead"},
    {0xE1010004, L"CoLOS failed to respond"},
    {0xE1010005, L"CoLOS not connected"},
};
// Dividing the array's size by one row's size gives its row count, so adding or dropping a row
// breaks the build until this number follows. Each of the 71 codes appears once, while two of them
// (0xE0010027 and 0xE0010028) share one message.
static_assert(sizeof(g_arrDCPFailureCodes) / sizeof(g_arrDCPFailureCodes[0]) == 71);

}  // namespace

// Example: a FailureCode written as -805240829, once read and cast to 32 bits, is 0xD0010003, and
// this returns "A syntax error with the command or response". The pointer refers to a string
// literal in the table, so it stays valid for the whole run and the caller need not copy or free
// it.
const wchar_t* DCPFailureMessage(uint32_t nCode) {
  // Rows are compared in order and the first match wins. With unique codes, the order only decides
  // how many of the 71 comparisons one lookup makes.
  for (const TDCPFailureCode& row : g_arrDCPFailureCodes)
    if (row.nCode == nCode) return row.pszMessage;
  // Any code the table lacks lands here. This includes 0, which FailureCodeOf gives for text
  // holding characters other than digits and signs, or when its conversion throws.
  return nullptr;
}
