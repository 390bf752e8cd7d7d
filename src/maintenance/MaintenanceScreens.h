#pragma once

// Registers the database tasks (upgrade, deletion of past data, repair,
// backup, export), the restore and the import screen with the main window.
// Called once at start-up, before the shell's stand-ins fill what is left.
void registerMaintenanceScreens();
