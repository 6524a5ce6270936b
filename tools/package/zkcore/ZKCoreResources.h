#pragma once
// Control ids of the stand-in runtime's pages besides those the package knows (1, 2, 3, 20, 21).

#define IDC_PAGE_PICTURE 100
#define IDC_PAGE_HEADING 101
#define IDC_PAGE_TEXT 102
