/*
 * Turns the planned shift days of a date range into one mail text per employee and lets the user
 * tick which of them are to go out. BuildMailBodies joins the rows of tbmailmast and tbmaildetl in
 * memory, writes one row per employee into the memory table Membody, and opens tbbody on it for
 * the grid and the body memo. CreatedCount and TargetCount carry the result to ShowMailCounts,
 * which decides whether sending is on offer. Showing the screen restores its texts and dates,
 * closing it saves the texts and drops the table. Long work runs between BeginMailWork and
 * EndMailWork with BusyFlag tested by the handlers, because the build loop lets user events
 * through.
 */
#include "views/uStMail.h"

#include "controls/DBCtrls.h"
#include "controls/DBGridEx.h"
#include "controls/DateEntry.h"
#include "controls/GradLabel.h"
#include "controls/funciones.h"
#include "core/ColorUtils.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/udm1.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "shell/uAMain.h"
#include "shell/uOption.h"
#include "views/MailBodies.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QSplitter>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

const QString DisplaySection = QStringLiteral("Display");
// Serves twice in SetUpScreen: when there are no settings at all, and when the settings hold no
// border colour.
constexpr TColor DefaultBorderColor = 12632256;

// Handing the same pointer back lets a widget be created, named and assigned in one expression.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A plain child widget does not paint its palette's window colour by itself, so the colour shows
// only with the automatic fill turned on.
void fillBackground(QWidget *widget, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The check column: a 12 x 12 black box in a white cell, with a red tick of
// three parallel strokes while the row is to be sent.
class CheckColumnDelegate : public QStyledItemDelegate
{
public:
    // The grid is borrowed, not owned. The caller also passes it as parent, so Qt deletes the
    // delegate together with the grid it reads from.
    CheckColumnDelegate(TDBGridEx *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        // Centres the box by whole pixels: in a column 28 wide it starts (28 - 12) / 2 = 8 pixels
        // from the cell's left edge.
        const QRect box(option.rect.left() + (option.rect.width() - 12) / 2,
            option.rect.top() + (option.rect.height() - 12) / 2, 12, 12);
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::NoBrush);
        // With a pen one pixel wide, drawRect reaches one pixel beyond the given width and height,
        // so the rectangle is shrunk by one to make an outline of exactly 12 x 12.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (checked(index.row())) {
            painter->setPen(QPen(Qt::red, 1));
            // Each pass draws the same stroke one pixel lower. The first runs (2,5), (4,7), (10,1)
            // from the box corner and the last (2,7), (4,9), (10,3), which thickens the tick and
            // still stays inside the box.
            for (int k = 0; k < 3; ++k) {
                const QPoint p[3] = {box.topLeft() + QPoint(2, 5 + k), box.topLeft() + QPoint(4, 7 + k),
                    box.topLeft() + QPoint(10, 1 + k)};
                painter->drawPolyline(p, 3);
            }
        }
        painter->restore();
    }

private:
    // Asks for the value by row number, because painting covers rows other than the current
    // record. A closed data set, or one without the ck field, counts as unticked, so the grid can
    // be painted before the first build.
    bool checked(int row) const
    {
        DbDataSet *ds = m_grid->DataSet();
        if (!ds || !ds->isActive())
            return false;
        const DbField *ck = ds->findField(QStringLiteral("ck"));
        return ck && ds->valueAt(row, ck->index()).toBool();
    }

    TDBGridEx *m_grid;
};

} // namespace

// Only prepares the queries' texts, the timer and the widgets. No query is opened here:
// BuildMailBodies does that on demand, so the screen can be created while dm1 is still null.
TfmStMail::TfmStMail(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmStMail"));
    setWindowTitle(QStringLiteral("メール"));

    DbDatabase *db = dm1 ? dm1->dbDatabase1 : nullptr;
    tbmailmast = named(new DbQuery(db, this), "tbmailmast");
    tbmailmast->add(QStringLiteral("select code, name, eMail, eMailchk"));
    tbmailmast->add(QStringLiteral("from employee1"));
    tbmailmast->add(QStringLiteral("where eMailchk=true"));
    // An employee without a status is not retired either.
    tbmailmast->add(QStringLiteral("and (RetiCls <> '退職' or RetiCls is null)"));
    // The build walks this query from first to last and numbers the mails as it goes, so this
    // order is also the order of the list.
    tbmailmast->add(QStringLiteral("order by code"));
    tbmaildetl = named(new DbQuery(db, this), "tbmaildetl");
    tbmaildetl->add(QStringLiteral("SELECT Code, Date, Shift, StartTime, EndTime, TotalTime,"));
    tbmaildetl->add(QStringLiteral("StTime1, EdTime1, StTime2, EdTime2"));
    tbmaildetl->add(QStringLiteral("FROM scheSpec"));
    tbmaildetl->add(QStringLiteral("WHERE Date BETWEEN :aFrom AND :aTo"));
    // BuildMailBodies gathers an employee's days as one run of equal codes, which needs the sort
    // by Code. The sort by Date puts the days of one mail in calendar order.
    tbmaildetl->add(QStringLiteral("ORDER BY Code, Date"));
    tbbody = named(new DbQuery(db, this), "tbbody");
    // ToggleCurrentMail edits and posts the tick through this query, so its result has to be
    // writable.
    tbbody->setRequestLive(true);
    tbbody->addCalculatedField(QStringLiteral("kekka"), DbFieldType::VarChar,
        [](const std::function<QVariant(const QString &)> &valueOf) -> QVariant {
            // Result 1 is a sent mail, 2 a failed one, 3 one not sent for want
            // of an address; anything else names nothing.
            static const QStringList names
                = {QStringLiteral("成功"), QStringLiteral("失敗"), QStringLiteral("アドレスなし")};
            const QVariant result = valueOf(QStringLiteral("Result"));
            // The list counts from 0 and Result from 1, so 2 reads entry 1, "失敗".
            // QStringList::value gives an empty text for an index out of range, which covers 0 and
            // 4 without a test. A newly built mail has no Result yet and shows nothing.
            return result.isNull() ? QString() : names.value(qsizetype(result.toInt()) - 1);
        });
    dsbody = named(new TDataSource(tbbody, this), "dsbody");

    Timer1 = named(new QTimer(this), "Timer1");
    // The interval is one second; the constructor leaves the timer stopped.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfmStMail::timerTick);

    buildLayout();
}

// The global pointer is cleared only when it names this instance, so deleting one screen cannot
// wipe the pointer to another.
TfmStMail::~TfmStMail()
{
    if (fmStMail == this)
        fmStMail = nullptr;
}

void TfmStMail::buildLayout()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    ActionToolBar1 = named(new QToolBar(this), "ActionToolBar1");
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Takes the member by reference to fill it, and returns it so that the connect or the tooltip
    // can follow in the same statement. The shortcut context limits any shortcut to the time the
    // focus is within this screen.
    auto act = [this](QAction *&member, const char *name, const QString &caption) {
        member = new QAction(caption, this);
        member->setObjectName(QString::fromLatin1(name));
        member->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ActionToolBar1->addAction(member);
        return member;
    };
    connect(act(eMailmaking, "eMailmaking", QStringLiteral("送信メール作成")), &QAction::triggered, this,
        &TfmStMail::eMailmakingExecute);
    connect(act(eMailSend, "eMailSend", QStringLiteral("メール送信")), &QAction::triggered, this,
        &TfmStMail::eMailSendExecute);
    connect(
        act(eDiscont, "eDiscont", QStringLiteral("送信中止")), &QAction::triggered, this, &TfmStMail::eDiscontExecute);
    connect(act(eProperty, "eProperty", QStringLiteral("サーバープロパティ")), &QAction::triggered, this,
        &TfmStMail::ePropertyExecute);
    // There is nothing to send before a build. From then on ShowMailCounts switches both actions
    // by TargetCount.
    eMailSend->setEnabled(false);
    eDiscont->setEnabled(false);
    ActionToolBar1->addSeparator();
    act(DataSetFirst1, "DataSetFirst1", QStringLiteral("|◀"))->setToolTip(QStringLiteral("最初のレコード"));
    act(DataSetPrior1, "DataSetPrior1", QStringLiteral("◀"))->setToolTip(QStringLiteral("前のレコード"));
    act(DataSetNext1, "DataSetNext1", QStringLiteral("▶"))->setToolTip(QStringLiteral("次のレコード"));
    act(DataSetLast1, "DataSetLast1", QStringLiteral("▶|"))->setToolTip(QStringLiteral("最後のレコード"));
    // Takes the cursor step as a member pointer, so the four record buttons share one set of
    // guards. The BusyFlag test matters because the build handles user events while it runs.
    auto move = [this](void (DbDataSet::*step)()) {
        if (tbbody->isActive() && !BusyFlag)
            runGuarded([&] { (tbbody->*step)(); });
    };
    connect(DataSetFirst1, &QAction::triggered, this, [move] { move(&DbDataSet::first); });
    connect(DataSetPrior1, &QAction::triggered, this, [move] { move(&DbDataSet::prior); });
    connect(DataSetNext1, &QAction::triggered, this, [move] { move(&DbDataSet::next); });
    connect(DataSetLast1, &QAction::triggered, this, [move] { move(&DbDataSet::last); });
    top->addWidget(ActionToolBar1);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    auto *mailPage = named(new QWidget, "TabSheet1");
    auto *reportPage = named(new QWidget, "TabSheet2");
    PageControl1->addTab(mailPage, QStringLiteral("送信メール"));
    PageControl1->addTab(reportPage, QStringLiteral("レポート"));
    top->addWidget(PageControl1, 1);

    // --- "送信メール": settings band on top, the rows and the body below.
    auto *mailLayout = new QVBoxLayout(mailPage);
    mailLayout->setContentsMargins(0, 0, 0, 0);
    mailLayout->setSpacing(0);
    Panel5 = named(new QWidget(mailPage), "Panel5");
    auto *band = new QHBoxLayout(Panel5);
    band->setContentsMargins(4, 4, 4, 4);
    Panel3 = named(new QWidget(Panel5), "Panel3");
    // Equal stretches keep the settings centred at every width.
    band->addStretch();
    band->addWidget(Panel3);
    band->addStretch();
    mailLayout->addWidget(Panel5);

    auto *grid = new QGridLayout(Panel3);
    grid->setContentsMargins(0, 0, 0, 0);
    // The captions given here for the two counts are only initial ones; ShowMailCounts replaces
    // them with texts that include the figures.
    auto gradLabel = [this](TGradLabel *&member, const char *name, const QString &caption) {
        member = named(new TGradLabel(Panel3), name);
        member->setCaption(caption);
        member->setDirection(TGradLabel::dHorizontal);
        member->setMinimumSize(110, 20);
        return member;
    };
    gradLabel(GradLabel3, "GradLabel3", QStringLiteral("メール本文"));
    gradLabel(GradLabel4, "GradLabel4", QStringLiteral("期間"));
    gradLabel(GradLabel1, "GradLabel1", QStringLiteral("作成数"));
    gradLabel(GradLabel2, "GradLabel2", QStringLiteral("対象数"));
    Subject = named(new QLineEdit(Panel3), "Subject");
    header = named(new QLineEdit(Panel3), "header");
    footer = named(new QLineEdit(Panel3), "footer");
    for (QLineEdit *e : {Subject, header, footer})
        e->setMinimumWidth(320);
    tpSDate = MakeDayEntry(QStringLiteral("tpSDate"), Panel3);
    tpEDate = MakeDayEntry(QStringLiteral("tpEDate"), Panel3);
    CheckBox2 = named(new QCheckBox(QStringLiteral("勤務区分"), Panel3), "CheckBox2");
    CheckBox3 = named(new QCheckBox(QStringLiteral("出社-退社"), Panel3), "CheckBox3");
    // Both parts of a day's line are on at the start. The boxes are read at the start of each
    // build, so a later change does not alter mails already built.
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(true);
    grid->addWidget(GradLabel3, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("件名"), Panel3), 1, 0);
    grid->addWidget(Subject, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ヘッダ"), Panel3), 2, 0);
    grid->addWidget(header, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("フッタ"), Panel3), 3, 0);
    grid->addWidget(footer, 3, 1);
    grid->addWidget(GradLabel4, 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("開始"), Panel3), 1, 2);
    grid->addWidget(tpSDate, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("終了"), Panel3), 2, 2);
    grid->addWidget(tpEDate, 2, 3);
    auto *checks = new QHBoxLayout;
    checks->addWidget(CheckBox2);
    checks->addWidget(CheckBox3);
    grid->addLayout(checks, 3, 3);
    grid->addWidget(GradLabel1, 0, 4);
    grid->addWidget(GradLabel2, 1, 4);

    auto *progress = new QHBoxLayout;
    Gauge1 = named(new QProgressBar(Panel3), "Gauge1");
    Gauge1->setTextVisible(false);
    ViewLabel = named(new QLabel(Panel3), "ViewLabel");
    NumLabel = named(new QLabel(Panel3), "NumLabel");
    CountLabel = named(new QLabel(Panel3), "CountLabel");
    ViewLabel->setMinimumWidth(160);
    progress->addWidget(Gauge1, 1);
    progress->addWidget(ViewLabel);
    progress->addWidget(NumLabel);
    progress->addWidget(CountLabel);
    grid->addLayout(progress, 4, 0, 1, 5);

    auto *split = named(new QSplitter(Qt::Horizontal, mailPage), "Splitter1");
    DBGridEx1 = named(new TDBGridEx(split), "DBGridEx1");
    QList<TColumn> columns;
    auto column = [&](const char *field, const QString &caption, int width, TAlignment align) {
        TColumn c;
        c.FieldName = QString::fromLatin1(field);
        c.Title.Caption = caption;
        c.Width = width;
        c.Alignment = align;
        columns.append(c);
    };
    // The tick has to stay the first column: the delegate, the click handler and the width
    // calculation in SetUpScreen all address it as column 0.
    column("ck", QStringLiteral("送信"), 28, taCenter);
    column("name", QStringLiteral("名前"), 110, taLeftJustify);
    column("Mail", QStringLiteral("アドレス"), 220, taLeftJustify);
    // This field is not in the memory table; tbbody calculates it from Result.
    column("kekka", QStringLiteral("結果"), 50, taCenter);
    DBGridEx1->setColumns(columns);
    DBGridEx1->setDataSet(tbbody);
    DBGridEx1->setItemDelegateForColumn(0, new CheckColumnDelegate(DBGridEx1, DBGridEx1));
    // The index is used for its column alone. The mail that is toggled is the current record of
    // tbbody.
    connect(DBGridEx1, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            ToggleCurrentMail();
    });
    DBMemo1 = named(new TDBMemo(split), "DBMemo1");
    DBMemo1->setDataSource(dsbody);
    // The memo is bound through dsbody to the same query as the grid, so both work on the same
    // current record.
    DBMemo1->setDataField(QStringLiteral("body"));
    QFont memoFont(QStringLiteral("ＭＳ ゴシック"));
    memoFont.setStyleHint(QFont::Monospace);
    DBMemo1->setFont(memoFont);
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    split->addWidget(DBGridEx1);
    split->addWidget(DBMemo1);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    mailLayout->addWidget(split, 1);

    // --- "レポート".
    auto *reportLayout = new QVBoxLayout(reportPage);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->setSpacing(0);
    ReportToolBar = named(new QToolBar(reportPage), "ToolBar1");
    ToolButton5 = named(new QToolButton(ReportToolBar), "ToolButton5");
    ToolButton5->setText(QStringLiteral("レポートの保存"));
    ToolButton6 = named(new QToolButton(ReportToolBar), "ToolButton6");
    ToolButton6->setText(QStringLiteral("レポートの読込"));
    ReportToolBar->addWidget(ToolButton5);
    ReportToolBar->addWidget(ToolButton6);
    connect(ToolButton5, &QToolButton::clicked, this, &TfmStMail::SaveReport);
    connect(ToolButton6, &QToolButton::clicked, this, &TfmStMail::LoadReport);
    reportLayout->addWidget(ReportToolBar);
    Memo1 = named(new QPlainTextEdit(reportPage), "Memo1");
    Memo1->setFont(memoFont);
    reportLayout->addWidget(Memo1, 1);
}

// A spontaneous show comes from the window system, for instance when a minimised window is
// restored. Setting up again then would throw away the dates and unsaved texts the user has
// entered. Errors are reported here because an exception must not leave a Qt event handler.
void TfmStMail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    try {
        SetUpScreen();
        setEnabled(true);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Runs at each show the program asks for, so it works from the current settings and resets what
// the last use left behind. It changes colours, widths and inputs only and never touches the built
// mails.
void TfmStMail::SetUpScreen()
{
    const TColor b = IniSettings
        ? IniSettings->readInteger(DisplaySection, QStringLiteral("BorderColor"), DefaultBorderColor)
        : DefaultBorderColor;
    const TColor pale = BlendColor(150, clWhite, b);
    fillBackground(this, pale);
    fillBackground(Panel5, pale);
    ReportToolBar->setStyleSheet(
        QStringLiteral("QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 %1, stop:1 %2); }")
            .arg(toQColor(BlendColor(200, clWhite, b)).name(), toQColor(BlendColor(100, clWhite, b)).name()));
    for (TGradLabel *label : {GradLabel1, GradLabel2, GradLabel3, GradLabel4}) {
        label->setFromColor(BlendColor(100, b, clBlack));
        label->setToColor(pale);
        label->setFontColor(clWhite);
    }
    QList<TColumn> columns = DBGridEx1->Columns();
    for (TColumn &c : columns)
        c.Title.Color = b;
    // The check column still shows its whole caption in the fonts the screen
    // has once it is shown in the main window.
    const QString &sendCaption = columns[0].Title.Caption;
    // The wider of the title font and the grid font is taken, so the caption fits whichever of the
    // two it is drawn in.
    const int captionWidth = std::max(QFontMetrics(DBGridEx1->TitleFont()).horizontalAdvance(sendCaption),
        QFontMetrics(DBGridEx1->font()).horizontalAdvance(sendCaption));
    // A caption 30 pixels wide gives 38; one of 20 pixels or less keeps the minimum of 28.
    columns[0].Width = std::max(28, captionWidth + 8);
    DBGridEx1->setColumns(columns);
    // The rows keep room for every column, "結果" included, beside the body.
    int gridWidth = 2 * DBGridEx1->frameWidth() + DBGridEx1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (!DBGridEx1->verticalHeader()->isHidden())
        gridWidth += DBGridEx1->verticalHeader()->width();
    for (int c = 0; c < columns.size(); ++c)
        gridWidth += DBGridEx1->columnWidth(c);
    DBGridEx1->setMinimumWidth(gridWidth);
    DBGridEx1->setFixlineColor(BlendColor(100, b, clBlack));
    QPalette gridPalette = DBGridEx1->palette();
    gridPalette.setColor(QPalette::Base, Qt::white);
    DBGridEx1->setPalette(gridPalette);

    // Replaces whatever stands in the three text boxes with the stored texts, which is why
    // closeEvent saves them before the screen goes away.
    LoadMailSettings();

    // The range falls back to the single day today at each new show; the last range used is not
    // stored.
    tpSDate->setDate(Clock::today());
    tpEDate->setDate(Clock::today());
    for (QLabel *label : {ViewLabel, NumLabel, CountLabel}) {
        label->clear();
        label->hide();
    }
    Gauge1->hide();

    PageControl1->tabBar()->setEnabled(true);
    // A stop asked for during an earlier use must not carry over into the next one.
    StopRequested = false;

    if (fmAMain) {
        fmAMain->setPanelText(5, QString());
        fmAMain->ePost->setEnabled(false);
        fmAMain->eCancel->setEnabled(false);
        fmAMain->ePrint->setEnabled(false);
    }
}

// Leaves the boxes and m_server as they are when there are no settings. The server data goes into
// a member rather than a widget, because it is edited on the option screen.
void TfmStMail::LoadMailSettings()
{
    if (!IniSettings)
        return;
    using namespace SmtpSettings;
    m_server = readServer(*IniSettings);
    Subject->setText(IniSettings->readString(Section, SubjectKey, DefaultSubject));
    header->setText(IniSettings->readString(Section, HeaderKey, DefaultHeader));
    footer->setText(IniSettings->readString(Section, FooterKey, DefaultFooter));
}

// Writes the same three keys LoadMailSettings reads. The server settings are left alone here,
// since this screen only reads them.
void TfmStMail::SaveMailTexts()
{
    if (!IniSettings)
        return;
    using namespace SmtpSettings;
    IniSettings->writeString(Section, SubjectKey, Subject->text());
    IniSettings->writeString(Section, HeaderKey, header->text());
    IniSettings->writeString(Section, FooterKey, footer->text());
}

// Both captions and both actions follow from the two counters, so whoever changes a counter has to
// call this afterwards. With three mails built and none ticked, the created count shows 3 while
// sending is off.
void TfmStMail::ShowMailCounts()
{
    GradLabel1->setCaption(QStringLiteral("作成数=  ") + QString::number(CreatedCount));
    GradLabel2->setCaption(QStringLiteral("対象数=  ") + QString::number(TargetCount));
    eMailSend->setEnabled(TargetCount > 0);
    eDiscont->setEnabled(TargetCount > 0);
}

// Counts in the table with a query of its own, so the cursor of the list stays where the user left
// it. Only posted ticks are found, so a change has to be posted first. Any failure, such as a
// table that does not exist, counts as 0, and ShowMailCounts then turns sending off.
int TfmStMail::CountCheckedMails()
{
    try {
        DbQuery q(dm1->dbDatabase1);
        q.add(QStringLiteral("SELECT 1"));
        q.add(QStringLiteral("FROM \"\\MEMORY\\Membody\""));
        q.add(QStringLiteral("WHERE ck=True"));
        q.open();
        return q.recordCount();
    } catch (const std::exception &) {
        return 0;
    }
}

// Leaves the state of eDiscont as it finds it. The tabs are locked and the grid stops repainting
// until EndMailWork, so each call needs its counterpart or the screen stays frozen.
void TfmStMail::BeginMailWork()
{
    // The stop stays within reach while the mails go out.
    for (QAction *a : ActionToolBar1->actions())
        if (a != eDiscont)
            a->setEnabled(false);
    PageControl1->tabBar()->setEnabled(false);
    DBGridEx1->setUpdatesEnabled(false);
}

// The loop switches on each action without looking at the counts, sending included. ShowMailCounts
// therefore has to come last, to turn sending and stopping off again when TargetCount is 0.
void TfmStMail::EndMailWork()
{
    for (QAction *a : ActionToolBar1->actions())
        a->setEnabled(true);
    PageControl1->tabBar()->setEnabled(true);
    DBGridEx1->setUpdatesEnabled(true);
    ShowMailCounts();
}

// Checks the input before anything is locked or cleared, so a refused request leaves the list and
// the buttons untouched. After that the order is fixed: lock, build, set the counts, unlock.
void TfmStMail::eMailmakingExecute()
{
    if (BusyFlag)
        return;
    // A date typed into a box and not yet left counts; one that names no
    // date has had its message.
    for (TDateEntry *picker : {tpSDate, tpEDate})
        if (!picker->commitTyped())
            return;
    // A reversed range would empty the list and build nothing; the mails
    // built before stay as they are.
    if (tpEDate->date() < tpSDate->date()) {
        Dialogs::messageDlg(
            QStringLiteral("終了日は開始日以降でなければなりません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    // Held as a local object, so the busy state ends with the method, also if something below
    // throws.
    BusyGuard busy;
    Gauge1->setValue(0);
    Gauge1->show();
    BeginMailWork();
    BuildMailBodies();
    // The build ticks each mail it creates, so right after it the two counts agree without asking
    // the table.
    TargetCount = CreatedCount;
    ShowMailCounts();
    // The texts just used become the stored ones, so they come back at the next show.
    SaveMailTexts();
    EndMailWork();
    Gauge1->hide();
    // The event handling during the build may have left the grid hidden or disabled, and the focus
    // should not go to such a widget.
    if (DBGridEx1->isVisible() && DBGridEx1->isEnabled())
        DBGridEx1->setFocus();
}

// Works in four steps: open the sources, recreate an empty Membody, gather the planned days by
// employee code, then write one row per employee who has any. Database errors are reported here
// and not passed on, so eMailmakingExecute still reaches EndMailWork and unlocks the screen.
void TfmStMail::BuildMailBodies()
{
    DbDatabase *db = dm1 ? dm1->dbDatabase1 : nullptr;
    try {
        // The list still reads the table that is about to be emptied, so it is closed first and
        // reopened once the new rows are in.
        tbbody->close();
        tbmailmast->open();
        // BETWEEN includes both ends, so the start and the end day are both part of the mail.
        tbmaildetl->paramByName(QStringLiteral("aFrom")).setValue(tpSDate->date());
        tbmaildetl->paramByName(QStringLiteral("aTo")).setValue(tpEDate->date());
        tbmaildetl->open();

        DbQuery script(db);
        // The first build creates the table; a later one finds it and only empties it. Emptying is
        // needed because the ids start again at 1 and would collide with the old rows on the
        // primary key.
        script.add(QStringLiteral("CREATE TABLE IF NOT EXISTS \"\\MEMORY\\Membody\""));
        script.add(QStringLiteral("("));
        script.add(QStringLiteral("\"id\" INTEGER,"));
        script.add(QStringLiteral("\"ck\" Boolean,"));
        script.add(QStringLiteral("\"code\" CHAR(12),"));
        // As wide as the employee's name and address: a cut address would
        // send the mail to someone else.
        script.add(QStringLiteral("\"name\" CHAR(14),"));
        script.add(QStringLiteral("\"Mail\" CHAR(64),"));
        script.add(QStringLiteral("\"body\" MEMO,"));
        // The insert below does not name this column, so a new mail starts without a result.
        script.add(QStringLiteral("\"Result\" SMALLINT,"));
        script.add(QStringLiteral("PRIMARY KEY (\"ID\")"));
        script.add(QStringLiteral(");"));
        script.add(QStringLiteral("EMPTY TABLE IF EXISTS \"\\MEMORY\\Membody\";"));
        script.execSql();

        DbQuery insert(db);
        insert.add(QStringLiteral("INSERT INTO \"\\MEMORY\\Membody\""));
        insert.add(QStringLiteral("(id, ck, code, name, Mail, body)"));
        insert.add(QStringLiteral("VALUES(:id, :ck, :code, :name, :Mail, :body)"));
        // Prepared once and run again for each employee with new parameter values.
        insert.prepare();

        // The texts and check boxes are read once before the loop, so the mails of one build agree
        // even though user events are handled in between.
        MailBodyOptions options;
        options.Header = header->text();
        options.Footer = footer->text();
        options.WithShift = CheckBox2->isChecked();
        options.WithTimes = CheckBox3->isChecked();
        options.TwoShift = CurrentBasicInf.NikinFlg;
        options.Wrap = CurrentBasicInf.Later;
        MailBodyWriter bodies(options);

        // The range's planned days of every employee, read once. The rows
        // come by code: each employee's days are gathered, then filed.
        QHash<QString, QList<MailPlannedDay>> days;
        // A null field becomes an empty text, so the days and the mail rows need no null handling
        // of their own.
        auto text = [](const DbField *f) { return f->isNull() ? QString() : f->asString(); };
        // Hours as their texts; few distinct figures recur on many days.
        QHash<quint64, QString> hoursTexts;
        auto hoursText = [&](const DbField *f) {
            // Columns of any other type are passed on as the text they hold; only numeric and time
            // columns go through the formatting below.
            const DbFieldType type = f->def().type;
            if (type != DbFieldType::Float && type != DbFieldType::Money && type != DbFieldType::Time)
                return text(f);
            if (f->isNull())
                return QString();
            double hours = 0;
            try {
                hours = f->asFloat();
            } catch (const EDatabaseError &) {
                // Text that is no number converts to 0 here, so one odd value does not abort the
                // whole build.
                hours = f->value().toDouble(); // a stray text in the column
            }
            // The bit pattern serves as the hash key, which makes the lookup exact, without
            // comparing floating-point numbers. memcpy is the well-defined way to read a double's
            // bits as an integer.
            quint64 bits = 0;
            std::memcpy(&bits, &hours, sizeof bits);
            auto found = hoursTexts.constFind(bits);
            if (found == hoursTexts.constEnd())
                found = hoursTexts.insert(bits, QString::number(hours, 'g', 15));
            return *found;
        };
        QString gatheredCode;
        QList<MailPlannedDay> gathered;
        // Files the finished run under its code and empties the buffer. It appends rather than
        // assigns, so days already filed under a code are kept if that code turns up again. The
        // test for an empty buffer covers the very first row, when nothing has been gathered yet.
        auto file = [&] {
            if (!gathered.isEmpty())
                days[gatheredCode].append(gathered);
            gathered.clear();
        };
        // The fields are looked up by name once, before the loop, instead of for each row. This
        // has to come after the query is opened.
        const DbField *fCode = tbmaildetl->fieldByName(QStringLiteral("Code"));
        const DbField *fDate = tbmaildetl->fieldByName(QStringLiteral("Date"));
        const DbField *fShift = tbmaildetl->fieldByName(QStringLiteral("Shift"));
        // The order is tied to the indexes used in the loop: 0 to 2 are start, end and total, 3 to
        // 6 the two further pairs of times.
        const DbField *fTimes[7] = {tbmaildetl->fieldByName(QStringLiteral("StartTime")),
            tbmaildetl->fieldByName(QStringLiteral("EndTime")), tbmaildetl->fieldByName(QStringLiteral("TotalTime")),
            tbmaildetl->fieldByName(QStringLiteral("StTime1")), tbmaildetl->fieldByName(QStringLiteral("EdTime1")),
            tbmaildetl->fieldByName(QStringLiteral("StTime2")), tbmaildetl->fieldByName(QStringLiteral("EdTime2"))};
        for (tbmaildetl->first(); !tbmaildetl->eof(); tbmaildetl->next()) {
            const QString code = fCode->asString();
            // For rows with codes A, A, B the first row files nothing, the third files two days
            // under A, and the call after the loop files the one day of B.
            if (code != gatheredCode) {
                file();
                gatheredCode = code;
            }
            MailPlannedDay day;
            day.Date = fDate->asDate();
            day.Shift = text(fShift);
            day.StartTime = hoursText(fTimes[0]);
            day.EndTime = hoursText(fTimes[1]);
            day.TotalTime = hoursText(fTimes[2]);
            day.StTime1 = hoursText(fTimes[3]);
            day.EdTime1 = hoursText(fTimes[4]);
            day.StTime2 = hoursText(fTimes[5]);
            day.EdTime2 = hoursText(fTimes[6]);
            gathered.append(std::move(day));
        }
        // No change of code follows the last employee, so his days have to be filed here or he
        // would get no mail.
        file();

        // QProgressBar treats a range of 0 to 0 as a busy indicator, so an empty employee list
        // still gets a maximum of 1.
        Gauge1->setRange(0, std::max(1, tbmailmast->recordCount()));
        const DbField *mCode = tbmailmast->fieldByName(QStringLiteral("code"));
        const DbField *mName = tbmailmast->fieldByName(QStringLiteral("name"));
        const DbField *mMail = tbmailmast->fieldByName(QStringLiteral("eMail"));
        int id = 0, done = 0;
        for (tbmailmast->first(); !tbmailmast->eof(); tbmailmast->next()) {
            // Employees without a planned day in the range are passed over. Days of someone not in
            // tbmailmast, such as a retired employee, are never looked up and give no mail.
            const auto found = days.constFind(mCode->asString());
            if (found != days.constEnd() && !found->isEmpty()) {
                // The number rises only when a mail is written: of three employees where the
                // second has no days, the first gets 1 and the third 2.
                insert.paramByName(QStringLiteral("id")).setValue(++id);
                insert.paramByName(QStringLiteral("ck")).setValue(true);
                insert.paramByName(QStringLiteral("code")).setValue(mCode->asString());
                insert.paramByName(QStringLiteral("name")).setValue(text(mName));
                // A missing address does not drop the mail: the row is written with an empty one
                // and stays visible in the list.
                insert.paramByName(QStringLiteral("Mail")).setValue(text(mMail));
                insert.paramByName(QStringLiteral("body")).setValue(bodies.bodyText(*found));
                insert.execSql();
            }
            // Counts the employees looked at, with or without a mail, so the bar reaches its end.
            Gauge1->setValue(++done);
            // Keeps the bar moving, but also runs the user's clicks in the middle of the build.
            // The disabled actions and the BusyFlag tests keep those from starting a second build
            // or toggling a mail.
            QApplication::processEvents();
        }

        // The query keeps its lines from the build before, so adding without clearing would join
        // two statements into one.
        tbbody->clearSql();
        tbbody->add(QStringLiteral("SELECT *"));
        tbbody->add(QStringLiteral("FROM \"\\MEMORY\\Membody\""));
        tbbody->add(QStringLiteral("ORDER BY id"));
        tbbody->open();
        CreatedCount = tbbody->recordCount();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // Stands outside the try block, so both source queries are closed after a failure as well.
    tbmailmast->close();
    tbmaildetl->close();
    Gauge1->setValue(0);
}

// Flips the tick of the current record and posts it at once, because CountCheckedMails reads the
// table and not the edit buffer.
void TfmStMail::ToggleCurrentMail()
{
    if (!tbbody->isActive() || tbbody->isEmpty() || BusyFlag)
        return;
    try {
        DbField *ck = tbbody->fieldByName(QStringLiteral("ck"));
        // A missing value is treated as unticked, so the first click ticks it.
        const bool on = ck->isNull() ? false : ck->asBoolean();
        tbbody->edit();
        ck->setValue(!on);
        tbbody->post();
    } catch (const std::exception &e) {
        // Leaves the edit state after a failed post; otherwise the record would stay half edited
        // for the next click.
        tbbody->cancel();
        ShowDatabaseError(e);
    }
    // The count is taken from the table instead of being raised or lowered by one, so it is right
    // even when the change above was refused.
    TargetCount = CountCheckedMails();
    ShowMailCounts();
    // The tick is drawn by the delegate from the data set, so the grid is asked to repaint for the
    // new state to show.
    DBGridEx1->viewport()->update();
}

// The settings are read again only when the option screen was accepted; after a cancel m_server
// keeps its values.
void TfmStMail::ePropertyExecute()
{
    if (BusyFlag || !fmOption)
        return;
    fmOption->PageControl1->setCurrentIndex(4);
    // The server settings changed there are the ones the next sending uses.
    if (RunScreenModal(fmOption) == QDialog::Accepted && IniSettings)
        m_server = SmtpSettings::readServer(*IniSettings);
}

// Saving and loading share this one fixed name in the process's current directory, so each save
// replaces the report before it.
QString TfmStMail::ReportFileName()
{
    return QDir::current().filePath(QStringLiteral("smtpmail.log"));
}

// The file ends its last line with a line break, which LoadReport takes off again. A memo of two
// lines, "a" and "b", is written as a, CR LF, b, CR LF; an empty memo gives an empty file.
void TfmStMail::SaveReport()
{
    QString lines = Memo1->toPlainText();
    if (!lines.isEmpty())
        lines += QLatin1Char('\n');
    // toPlainText separates lines with a bare LF, so this replacement cannot double a CR.
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = Codec::toCp932(lines);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the previous report intact.
    QSaveFile file(ReportFileName());
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (file.write(bytes) != bytes.size() || !file.commit())
        reason = file.errorString();
    if (!reason.isEmpty())
        Dialogs::messageDlg(QStringLiteral("ファイル smtpmail.log を保存できません。\n") + reason,
            Dialogs::MsgType::Warning, Dialogs::mbOK);
}

// Replaces the memo only after the file could be opened; a failure shows the reason and keeps the
// text on screen.
void TfmStMail::LoadReport()
{
    QFile file(ReportFileName());
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::messageDlg(QStringLiteral("ファイル smtpmail.log を読み込めません。\n") + file.errorString(),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    QString text = Codec::fromCp932(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Takes off just one line break, the one SaveReport added, so blank lines at the end of a
    // report survive saving and loading.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    Memo1->setPlainText(text);
}

// A pending edit is discarded explicitly before the close, so closing does not meet a half-changed
// record.
void TfmStMail::closeQueries()
{
    for (DbQuery *q : {tbmailmast, tbmaildetl, tbbody}) {
        if (q->state() == DbState::Edit || q->state() == DbState::Insert)
            q->cancel();
        q->close();
    }
}

// The order matters: the texts are saved first, and the queries are closed before the table is
// dropped, because tbbody reads from it. A database error is reported but does not keep the screen
// from closing.
void TfmStMail::closeEvent(QCloseEvent *event)
{
    SaveMailTexts();
    try {
        closeQueries();
        // Without a connection no statement could run, so the drop is left out then.
        if (dm1 && dm1->dbDatabase1 && dm1->dbDatabase1->isConnected()) {
            DbQuery drop(dm1->dbDatabase1);
            drop.setSqlText(QStringLiteral("DROP TABLE IF EXISTS \"\\MEMORY\\Membody\""));
            drop.execSql();
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // The mails are gone with the table, so both counts return to 0 and sending is off when the
    // screen is shown again.
    CreatedCount = 0;
    TargetCount = 0;
    ShowMailCounts();
    QWidget::closeEvent(event);
}
