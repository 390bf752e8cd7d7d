#pragma once

#include "core/BasicInfRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The time-class band of the settings (基本情報's 就業時間, column `worksch`)
// decides which hourly rate each worked quarter hour earns. A new database
// has none painted, so every hourly wage comes out as 0 although nothing
// failed. The screens that compute wages say so, and what to set, once each
// until the settings are loaded again; never once per row.

// True when the band gives at least one slot a time class (1-4).
bool WorkBandHasClasses(const TBasicInf &settings);

// The notice: why wages are 0 and where the band is painted.
QString EmptyWorkBandText();

// The screens that tell, by the name each tells under.
namespace WorkBandScreen {
inline const QString PlannedShifts = QStringLiteral("予定シフト");
inline const QString TimeCard = QStringLiteral("タイムカード");
inline const QString Recalculation = QStringLiteral("一括再計算");
} // namespace WorkBandScreen

// Shows the notice (information, OK) when the band of settings is empty and
// the screen named has not shown it since the settings were last loaded.
void NoteEmptyWorkBand(const TBasicInf &settings, const QString &screen);

// The settings were loaded anew (another database, or 基本情報 saved):
// every screen tells again while the band stays empty.
void ForgetWorkBandNotes();

// A day with hours before the employee's first wage row (適用開始日) has no
// rates in force and earns 0, again although nothing failed. A run that
// computed wages (a save, a recalculation) names, once when it ends, the
// employees with such a day in first..last (only those of codes, given
// any), each with his first 適用開始日, in one message (information, OK);
// nothing when there is none. The screen named says so once per employee:
// again only when his wage rows changed or another such day of his came.
// Errors are reported.
// The notice's heading; a line per employee follows it.
QString UncoveredWageDaysText();
void NoteUncoveredWageDays(const QString &screen, const QDate &first, const QDate &last, const QStringList &codes = {});
// Another database was opened: every screen tells of its days anew.
void ForgetUncoveredWageNotes();
