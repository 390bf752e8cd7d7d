#pragma once

// Registers the master-data screens with the shell (their factories in
// masterScreens()) and their reports with the print dispatch. Called once by
// main() before the start-up forms are created.
void registerMasterScreens();
