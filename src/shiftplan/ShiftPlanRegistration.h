#pragma once

// Registers the planned-shift screen, the pattern chooser and the colour
// list with the shell, so that the main window hosts the real screen and the
// start-up makes the two dialogs. Called by main() before the start-up forms
// are created.
void registerShiftPlanScreens();
