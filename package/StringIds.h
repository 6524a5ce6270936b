#pragma once
// The program's string table (language 1033): its title and the fatal messages.

#define IDS_TITLE 0
#define IDS_FATAL_ERROR 1
// IDS_FATAL_ERROR + fatal code: the message of each fatal code.
#define IDS_CANNOT_CREATE_TEMP_FOLDER 2
#define IDS_CANNOT_CREATE_TEMP_RUNTIME 3
#define IDS_CORRUPTED_DATA 4
