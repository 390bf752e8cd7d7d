#pragma once

// Pins the conventions the program's texts rely on, whatever the system's
// locale: decimal point ".", short date "yyyy/MM/dd", Japanese day names,
// and the Windows font names of screens and reports mapped to installed
// fonts. Called once at start-up, after the application object exists.
void installLocaleConventions();
