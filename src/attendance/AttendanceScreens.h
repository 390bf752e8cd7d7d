#pragma once

// Puts the attendance folder's screens into the main window's factories
// (attendanceScreens()); main() calls it before the start-up forms exist.
void registerAttendanceScreens();
