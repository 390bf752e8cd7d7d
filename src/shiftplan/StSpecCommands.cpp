// The tool-bar commands of the planned-shift screen, saving and cancelling.
// Editing arrives with the time-bar editor; until a row can be changed there
// is nothing to save, paste, sort or recompute, and these commands leave the
// rows as loaded.
#include "shiftplan/uStSpec.h"

#include "controls/StrGridEx.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "platform/IniFile.h"

bool TfmStSpec::SaveShifts()
{
    return true;
}

void TfmStSpec::CancelEdits()
{
    // Dropping the lock re-reads the view, so no dropped edit stays on screen.
    if (!CancelEditLock())
        return;
    RefreshFromDatabase();
}

void TfmStSpec::PasteWishes() { }
void TfmStSpec::RegisterRegularSchedule() { }
void TfmStSpec::PasteRegularSchedule() { }
void TfmStSpec::SortInitialOrder() { }
void TfmStSpec::SortByPlannedTime() { }
void TfmStSpec::SortByWishedTime() { }
void TfmStSpec::RecalcAllRows() { }
void TfmStSpec::UndoSelection() { }
void TfmStSpec::ClearSelection() { }
void TfmStSpec::CopySelection() { }
void TfmStSpec::PasteSelection() { }
void TfmStSpec::ChoosePatternForRow() { }
void TfmStSpec::ChooseNoteColor() { }
void TfmStSpec::CycleHopeLineWidth() { }
void TfmStSpec::CycleJituLineWidth() { }
