#pragma once

// Registers the wished-shift editor, the month and week views and the mail
// screen with the main window, and their reports with the print dialog.
// Called once at start-up, before the shell's stand-ins fill what is left.
void registerViewScreens();
