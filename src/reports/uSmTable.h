#pragma once

#include "shell/HostedScreens.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

class DbQuery;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TPeriodPicker;
class TReportDocument;
class TStrGridEx;
enum class SummaryGrid;

// The hour-summary screen "時間集計表": the planned or the actual hours, days
// and wages totalled in seven ways, one tab each (per day of one employee,
// per employee of a month, per month of one employee over a business year,
// per employee of a business year, per shift pattern, per section and per
// affiliation). Read-only; the main window hosts it and keeps it. A tab loads
// when shown while its freshness flag is clear, and again whenever its
// period or one of its choices changes. GUI thread only.
class TfmSmtable : public QWidget, public TfmSmtableService
{
    Q_OBJECT

public:
    explicit TfmSmtable(QWidget *owner = nullptr);
    ~TfmSmtable() override;

    static constexpr int TabCount = 7;

    // TfmSmtableService
    QWidget *form() override { return this; }
    int activePage() const override;
    void setActivePage(int tab) override;
    bool planChosen(int tab) const override;

    // Components, by their form names.
    QWidget *FormPanel;
    QTabWidget *PageControl1;
    QWidget *Panel27, *Panel47, *Panel52, *Panel81, *Panel53, *Panel3, *Panel7; // tool strips of tabs 0-6
    TPeriodPicker *DateTimePicker5, *DateTimePicker6, *DateTimePicker7, *DateTimePicker9, *DateTimePicker8,
        *BumonTimePicker, *DateTimePicker1;
    QRadioButton *RadioButton1, *RadioButton2; // tab 0: 予定, 実績
    QRadioButton *RadioButton3, *RadioButton4; // tab 1
    QRadioButton *RadioButton5, *RadioButton6; // tab 2
    QRadioButton *RadioButton11, *RadioButton12; // tab 3
    QRadioButton *RadioButton7, *RadioButton8; // tab 4
    QRadioButton *RadioButton9, *RadioButton10; // tab 5
    QRadioButton *RadioButton13, *RadioButton14; // tab 6
    QComboBox *ComboBox4; // tab 0: employee
    QPushButton *SearchBtn3;
    QComboBox *SectionMonth, *ComboBox1; // tab 1: section, order
    QComboBox *ComboBox5; // tab 2: employee
    QPushButton *SearchBtn4;
    QComboBox *SectionYear, *ComboBox2; // tab 3
    QComboBox *SectionPattern, *ComboBox3; // tab 4
    QComboBox *SectionBelong; // tab 6
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3; // "CSV出力" of tabs 4-6
    TStrGridEx *NitijiGrid, *TukiGrid, *GetujiGrid, *YearGrid, *PatternGrid, *StrGridEx1, *StrGridEx2;
    DbQuery *tbSumNitiji, *tbSumMonth, *tbSumYear, *tbSumPatten, *tbSumBumon, *tbSumBelong;

    // The tab's parts.
    TPeriodPicker *picker(int tab) const;
    QRadioButton *planButton(int tab) const;
    TStrGridEx *grid(int tab) const;

    bool SetUpAllTabs();
    bool RefreshCurrentTab();
    void RefreshActiveTab();
    // Lists in the employee box of a tab (日次, 月次) the staff who work in
    // the period its picker shows.
    void ListStaffOfPeriod(int tab);
    void InitPeriodPickers();
    // Loads the tab: its period, its query and its grid.
    void LoadTab(int tab);
    void LoadDailyTab();
    void LoadMonthTab();
    void LoadMonthlyTab();
    void LoadYearTab();
    void LoadPatternTab();
    void LoadSectionTab();
    void LoadBelongTab();
    // Refills the tab's grid from the rows loaded last, for the other side.
    void RefillTab(int tab);

    // CSV exports of the pattern, section and affiliation tabs.
    void ExportPatternCsv();
    void ExportSectionCsv();
    void ExportBelongCsv();
    // The file name the export of the tab proposes.
    QString csvFileName(int tab) const;

    // Printouts; each returns whether pages were recorded.
    // 出勤表 of the daily tab's employee or of every employee, A4 landscape.
    bool PrintAttendanceSheet(bool actual);
    bool PrintAttendanceSheetAll(bool actual);
    // The 出勤表 page of one employee (false, and no page, without rows).
    bool DrawAttendanceSheetPage(const QString &code, bool actual, TReportDocument &doc);
    // 勤怠報告書 and 出勤簿 (actual figures), A4 portrait.
    bool PrintAttendanceReport();
    bool PrintAttendanceReportAll();
    bool PrintAttendanceRegister();
    bool PrintAttendanceRegisterAll();
    bool DrawAttendanceReportPage(const QString &code, TReportDocument &doc);
    bool DrawAttendanceRegisterPage(const QString &code, TReportDocument &doc);
    // 月集計表 and 年集計表: the month and year grids as lists, A4 landscape
    // or A3 portrait.
    bool PrintMonthSummary(bool actual, bool a3);
    bool PrintYearSummary(bool actual, bool a3);
    void DrawSummaryListHeader(TReportDocument &doc, bool actual, const QString &title, const QDate &start,
        const QDate &end, const QString &page);
    // 月次集計表: the twelve months of the business year of one employee, or
    // of every employee (one page each).
    bool PrintEmployeeMonthlySummary(bool actual);
    bool PrintEmployeeMonthlySummaryAll(bool actual);
    void DrawEmployeeMonthlySummaryPage(const QString &code, bool actual, TReportDocument &doc);
    // パターン, 部門 and 所属集計表: the pattern, section and affiliation
    // grids as lists.
    bool PrintSectionSummary(bool actual);
    bool PrintBelongSummary(bool actual);
    bool PrintPatternSummary(bool actual, bool a3);

    void ApplyBorderColor();
    void eSearchExecute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    QWidget *buildTab(int tab);
    void connectTab(int tab);
    void choiceChanged(int tab);
    void sideChanged(int tab);
    void exportCsv(int tab);
    bool allowMove() const;
    SummaryGrid gridKind(int tab) const;
    // Marks the running load as failed (its tab is then not fresh).
    void noteFailure(bool failed);

    // What the loaders share: busy, gauge, period text, no-data state.
    class TabLoad;

    QStringList m_monthlyLines;
    int m_shownTab = 0;
    bool m_loadFailed = false;
    bool m_aborted = false; // the last refresh's load was stopped
};

// Installs the screen's printouts in the print dialog's report dispatch;
// called when the screen is created.
void registerSmTableReports(TfmSmtable *screen);
