/*
 * Verifies and repairs the tables of the program's list and compacts the database, as the two
 * check boxes ask. Button1Click first closes the program's own connection, then runs
 * VerifyAndRepairTables and OptimizeTables in that order. Both add their rows to m_rows and leave
 * the reason for a refusal in m_inUse, so Button1Click empties these before either starts. Each
 * pass ends with fillListView, which redraws the list from m_rows.
 */
#include "maintenance/udbRepair.h"

#include "maintenance/MaintenanceSupport.h"

#include "core/DbSchema.h"
#include "core/ErrorReporter.h"
#include "core/udm1.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/db/DbDatabase.h"
#include "shell/uAMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel *numberPanel(QWidget *parent, const char *name)
{
    return MakeSunkenPanel(parent, name, Qt::AlignRight | Qt::AlignVCenter, 60);
}

// Changes only the text colour in a copy of the panel's palette, so the rest of its look stays.
// The colour outlives panel->clear(), which is why every result sets it anew.
void showResult(QLabel *panel, const QString &text, Qt::GlobalColor color)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::WindowText, color);
    panel->setPalette(p);
    panel->setText(text);
}

// The entries are what the program expects, not what the database holds: a listed table may be
// missing, and both passes have to allow for that.
QList<TableListEntry> tableList()
{
    QStringList lines;
    ListTables(lines);
    QList<TableListEntry> entries;
    for (const QString &line : std::as_const(lines))
        entries << splitTableListLine(line);
    return entries;
}

// Throws instead of returning null, so callers need no check but must call it inside a try block.
// It does not ask for an open connection, since Button1Click has closed it by the time the passes
// run.
DbDatabase *database()
{
    if (!dm1 || !dm1->dbDatabase1)
        throw EDatabaseError(QStringLiteral("データベースがありません。"));
    return dm1->dbDatabase1;
}

} // namespace

TfmdbRepair::TfmdbRepair(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmdbRepair"));
    setWindowTitle(QStringLiteral("修復／最適化"));

    GroupBox1 = new QGroupBox(QStringLiteral("チェック情報（データの修復）"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    CheckBox1 = new QCheckBox(QStringLiteral("データべースの修復"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Chk_TableNum = numberPanel(GroupBox1, "Chk_TableNum");
    VerifyTableNum = numberPanel(GroupBox1, "VerifyTableNum");
    RepairTableNum = numberPanel(GroupBox1, "RepairTableNum");
    UnderUse = numberPanel(GroupBox1, "UnderUse");
    Panel3 = numberPanel(GroupBox1, "Panel3");
    auto *form1 = new QFormLayout(GroupBox1);
    form1->addRow(CheckBox1);
    form1->addRow(QStringLiteral("テーブル数："), Chk_TableNum);
    form1->addRow(QStringLiteral("破損数："), VerifyTableNum);
    form1->addRow(QStringLiteral("修復数："), RepairTableNum);
    form1->addRow(QStringLiteral("使用中："), UnderUse);
    form1->addRow(QStringLiteral("結果："), Panel3);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    CheckBox2 = new QCheckBox(QStringLiteral("データべースの最適化"), GroupBox2);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Chk_OptiTableNum = numberPanel(GroupBox2, "Chk_OptiTableNum");
    UnderUse2 = numberPanel(GroupBox2, "UnderUse2");
    Panel5 = numberPanel(GroupBox2, "Panel5");
    auto *form2 = new QFormLayout(GroupBox2);
    form2->addRow(CheckBox2);
    form2->addRow(QStringLiteral("テーブル数："), Chk_OptiTableNum);
    form2->addRow(QStringLiteral("使用中："), UnderUse2);
    form2->addRow(QStringLiteral("結果："), Panel5);

    Button1 = new QPushButton(QStringLiteral("実行"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new QPushButton(QStringLiteral("閉じる"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setHeaderLabels({QStringLiteral("テーブル名"), QStringLiteral("Table"), QStringLiteral("情報")});
    ListView1->setColumnWidth(0, 140);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 60);
    ListView1->setMinimumWidth(340);

    auto *left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addWidget(GroupBox2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(ListView1, 1);

    // The panels start empty (FormCreate).
    for (QLabel *panel :
        {Chk_TableNum, VerifyTableNum, RepairTableNum, UnderUse, Panel3, Chk_OptiTableNum, UnderUse2, Panel5})
        panel->clear();

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmdbRepair::Button1Click()
{
    try {
        // The walk runs on the engine's own connection; the program's
        // connection is closed until the main window reconnects.
        DbDatabase *db = database();
        // The datasets read through the connection, so they are closed before it is.
        db->closeDataSets();
        db->close();
        if (fmAMain)
            fmAMain->SetActionStates(0);
    } catch (const std::exception &e) {
        // Nothing has been cleared at this point, so the results of an earlier run stay on view
        // when the connection could not be closed.
        ShowDatabaseError(e);
        return;
    }
    Panel3->clear();
    Panel5->clear();
    ListView1->clear();
    m_rows.clear();
    m_inUse.clear();
    // The repair goes first, so that the compaction below works on tables that have already been
    // put right.
    if (CheckBox1->isChecked()) {
        const int n = VerifyAndRepairTables();
        // Zero can also mean that the table list was empty. The count of checked tables tells the
        // two apart, so that an empty walk is not reported as 正常.
        if (n >= 1)
            showResult(Panel3, QStringLiteral("異常"), Qt::red);
        else if (Chk_TableNum->text().toInt() != 0)
            showResult(Panel3, QStringLiteral("正常"), Qt::blue);
        else
            Panel3->clear();
    }
    if (CheckBox2->isChecked()) {
        // One listed table that the database lacks is enough for 未完了, even when the compaction
        // itself succeeded.
        if (OptimizeTables())
            showResult(Panel5, QStringLiteral("完了"), Qt::blue);
        else
            showResult(Panel5, QStringLiteral("未完了"), Qt::red);
    }
    // The list says which tables; the box says who holds them, as a
    // refused restore does.
    if (!m_inUse.isEmpty())
        Dialogs::messageDlg(m_inUse, Dialogs::MsgType::Warning, Dialogs::mbOK);
}

// Each table the walk reaches ends up sound, repaired, still damaged, in use or missing, and only
// the first two lower the result. With 10 listed tables, 7 sound, 1 repaired, 1 in use and 1
// missing, it returns 10 - 7 - 1 = 2 and Button1Click shows 異常.
int TfmdbRepair::VerifyAndRepairTables()
{
    VerifyTableNum->setText(QStringLiteral("0"));
    RepairTableNum->setText(QStringLiteral("0"));
    int checked = 0, damaged = 0, repaired = 0, inUse = 0, sound = 0;
    const QList<TableListEntry> tables = tableList();
    {
        // Lives in this block only, so the progress window is gone before the list is filled.
        TaskProgressWindow progress(QStringLiteral("破損データを検索し修復します。"), true);
        progress.showGauge2();
        progress.setGauge1(0, int(tables.size()));
        // A row with a single column is a heading; it parts these rows from those of the
        // optimisation in the shared list.
        m_rows.append({QStringLiteral("◆修復◆")});
        for (int i = 0; i < tables.size(); ++i) {
            const TableListEntry &t = tables.at(i);
            progress.setGauge1(i + 1);
            progress.setLabel3(t.caption);
            progress.setGauge2(0);
            try {
                DbDatabase *db = database();
                if (db->verifyTable(t.tableName)) {
                    m_rows.append({t.caption, t.tableName, QStringLiteral("正常")});
                    ++sound;
                } else {
                    // Counted before the repair is tried, so this number includes the tables
                    // repaired afterwards. A damaged table whose repair is refused as in use
                    // counts both here and under UnderUse.
                    VerifyTableNum->setText(QString::number(++damaged));
                    // A table is made anew only while no other PC uses the
                    // database: otherwise it is told as in use.
                    bool rebuilt = false;
                    // The outcome comes back through the captured variable. If runAlone throws,
                    // neither row below is written and the handlers decide what is shown.
                    db->runAlone([&] { rebuilt = db->repairTable(t.tableName); });
                    if (rebuilt) {
                        RepairTableNum->setText(QString::number(++repaired));
                        m_rows.append({t.caption, t.tableName, QStringLiteral("修復")});
                    } else {
                        m_rows.append({t.caption, t.tableName, QStringLiteral("破損")});
                    }
                }
                // Reached only when nothing was thrown: a table that stays damaged counts as
                // checked, one that is missing or in use does not.
                Chk_TableNum->setText(QString::number(++checked));
                progress.setGauge2(100);
            } catch (const EEngineError &e) {
                if (e.errorCode() == EngineErrors::TableNotFound)
                    continue; // a missing table has no row
                // A table in use gets its row and the walk goes on; any other engine error is
                // shown and ends it.
                if (e.errorCode() != EngineErrors::TableInUse) {
                    ShowDatabaseError(e);
                    break;
                }
                m_rows.append({t.caption, t.tableName, QStringLiteral("使用中")});
                UnderUse->setText(QString::number(++inUse));
                // Each refusal replaces the one before, so Button1Click shows a single box however
                // many tables were in use.
                m_inUse = e.message();
            } catch (const EDatabaseError &e) {
                ShowDatabaseError(e);
                break;
            } catch (const std::exception &e) {
                Dialogs::messageDlg(QString::fromUtf8(e.what()), Dialogs::MsgType::Error, Dialogs::mbOK);
                break;
            }
            // The walk runs in the button's click handler, so without this the panels and the
            // progress window would not be repainted between tables.
            QApplication::processEvents();
        }
    }
    // Also reached after an error ended the walk, so the rows gathered up to then are still shown.
    fillListView();
    // Sound only when every listed table is: a missing table, one in use or
    // one the walk never reached counts against it.
    return int(tables.size()) - sound - repaired;
}

// The first listed table that exists triggers the compaction; the rest of the loop only reports.
// With 10 tables listed and 9 present, a success writes 9 rows and returns false, because 9 is not
// 10. If none of them exists, optimize() is not called.
bool TfmdbRepair::OptimizeTables()
{
    int optimised = 0, inUse = 0;
    const QList<TableListEntry> tables = tableList();
    {
        TaskProgressWindow progress(QStringLiteral("データべースの最適化を行っています。"), true);
        progress.showGauge2();
        progress.setGauge1(0, int(tables.size()));
        m_rows.append({QStringLiteral("◆最適化◆")});
        // The file is compacted once, as a whole; each table it holds is
        // reported with that outcome.
        bool attempted = false, busy = false;
        try {
            const QStringList existing = database()->maintenanceTableNames();
            for (int i = 0; i < tables.size(); ++i) {
                const TableListEntry &t = tables.at(i);
                progress.setGauge1(i + 1);
                progress.setLabel3(t.caption);
                // Names are compared without regard to case. A table left out here gets no row and
                // keeps the optimised count below the size of the list.
                if (!existing.contains(t.tableName, Qt::CaseInsensitive))
                    continue;
                if (!attempted) {
                    // Set before the call, so that a refusal is not followed by another attempt at
                    // the next table.
                    attempted = true;
                    try {
                        database()->optimize();
                    } catch (const EEngineError &e) {
                        // Other engine errors go on to the outer handlers. No table row has been
                        // written by then, so only the heading stands for this pass.
                        if (e.errorCode() != EngineErrors::TableInUse)
                            throw;
                        // The refusal holds for the whole file, so every present table from here
                        // on is listed as in use.
                        busy = true;
                        m_inUse = e.message();
                    }
                    progress.setGauge2(100);
                }
                if (busy) {
                    m_rows.append({t.caption, t.tableName, QStringLiteral("使用中")});
                    UnderUse2->setText(QString::number(++inUse));
                } else {
                    m_rows.append({t.caption, t.tableName, QStringLiteral("完了")});
                    Chk_OptiTableNum->setText(QString::number(++optimised));
                }
                QApplication::processEvents();
            }
        } catch (const EDatabaseError &e) {
            ShowDatabaseError(e);
        } catch (const std::exception &e) {
            Dialogs::messageDlg(QString::fromUtf8(e.what()), Dialogs::MsgType::Error, Dialogs::mbOK);
        }
    }
    fillListView();
    return optimised == tables.size();
}

// Rebuilds the whole list from m_rows, so the second pass can call it again without doubling the
// rows of the first.
void TfmdbRepair::fillListView()
{
    ListView1->clear();
    // The tree given as parent owns the new item, and clear() deletes it.
    for (const QStringList &row : std::as_const(m_rows))
        new QTreeWidgetItem(ListView1, row);
}
