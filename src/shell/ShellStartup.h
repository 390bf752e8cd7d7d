#pragma once

// The program's start-up and end, shared by main() and the tests: the data
// module, the main window and the long-lived dialogs in their fixed order.
// The screen folders register their factories before this runs; whatever
// they did not register is stood in for.

// Creates dm1, fmAMain (the main form), fmProgBar, fmPrevBox, fmPrintDlg,
// fmBasicInf, fmOption, AboutBox, fmPwdDlg and fmdbOpen. The main window is
// not shown yet.
void createStartupForms();

// Frees them in the reverse order; the main window's end writes the
// settings file.
void destroyStartupForms();
