#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>

class DbDatabase;
class DbTable;
class QLineEdit;
class QPushButton;
class TDispanel;
class TaskProgressWindow;

// The upgrade "更新": turns a database of an earlier version into the
// current format. It backs every table up into the program's folder first,
// then, in one transaction, creates the current tables, converts the old
// tables one by one and brings every version-4 table to its current
// definition: a failure or a crash leaves the database as it was (see
// UpgradeJournal for a run that did not end). Closes with OK whatever the
// outcome, so that the main window connects again.
class TfmdbUpdate : public QDialog
{
    Q_OBJECT

public:
    explicit TfmdbUpdate(QWidget *parent = nullptr);
    ~TfmdbUpdate() override;

    TDispanel *Dispanel1;
    QLineEdit *UpdateDBpath; // the connected folder
    QPushButton *OKBtn;      // "実行"
    QPushButton *Button3;    // "キャンセル"
    DbTable *tbUpdateTable;  // the old table the walk is at

    // The state of one run, read by the converters.
    int16_t OldMajorVersion = 0;
    int16_t OldMinorVersion = 0;
    int Slots15 = 0;
    int OldStartTime = 0;
    int OldBackColor = 0;
    bool OldReversal = false;
    int OldClosingDay = 0;
    int OldClosingMonth = 0;
    int OldClosingMode = 0;
    // The converted settings: day start and whether breaks count as work.
    int NewStartTime = 8;
    bool NewBTimeFlg = false;
    // Version-3 schedule rows that could not be converted ("yyyy/MM/dd code").
    QStringList SkippedScheduleRows;

    void FormShow();
    void OKBtnClick();

    bool CheckUpgradeSource();
    bool ConvertOldTables();
    bool AlterToCurrentVersion();
    bool CreateOldBasicInf();

    bool DropZipTables();
    bool ConvertOnespost();
    bool ConvertBasicInf();
    bool ConvertEmpClass();
    bool ConvertSection();
    bool ConvertAffiliat();
    bool ConvertWorkPost();
    bool ConvertNote();
    bool ConvertPattern();
    bool DropTimeNumb();
    bool ConvertEmployee();
    bool ConvertPaySalary();
    bool ConvertCalenSch();
    bool DropTimeCard();
    bool ConvertShiftHop();
    bool ConvertShiftTmp();
    bool DropTablelst();
    bool ConvertShiftSch();
    bool DropScheMast();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DbDatabase &database() const;
    bool ReadOldSettings();
    bool ConvertTable(const QString &tableName);
    // Runs statements (separated by ";") as one script.
    void RunScript(const QStringList &lines);
    void ReadNewSettings();
    TaskProgressWindow *m_progress = nullptr;
    bool m_shownOnce = false;
};
