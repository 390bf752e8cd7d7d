#pragma once

// Registers the hour-summary and plan-versus-actual screens with the main
// window, and their reports with the print dialog. Called once at start-up,
// before the shell's stand-ins fill what is left.
void registerReportScreens();
