#pragma once

// Registers the month and week views with the main window and their ten
// reports with the print dialog.
void registerScheduleViews();
