#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The print routines of the screens, found by report name. The print dialog
// sits below the screens, so each screen registers its routines here when it
// is created. A name no screen has installed records nothing, so the print
// dialog says that there is nothing to print.
namespace ReportDispatch {

// A print routine: records its report on the preview's page recorder and
// returns true when pages were recorded.
using TReportRoutine = std::function<bool()>;

// Every report name the print dialog dispatches, in its fixed order. The
// blanks in the names are ideographic spaces.
const QStringList &reportNames();

// Installs the routine of a report name, replacing what was there. A name
// the dialog does not know is refused (false).
bool registerReport(const QString &name, TReportRoutine routine);
// Removes the routine of one name, or of every name.
void unregisterReport(const QString &name);
void unregisterAll();
bool hasRoutine(const QString &name);

// Runs the routine of the name and returns its result; false when the name
// has no routine. Exceptions of the routine pass to the caller.
bool runReport(const QString &name);

} // namespace ReportDispatch
