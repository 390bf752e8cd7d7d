/*
 * Edits the shop's basic settings in a dialog of six pages and writes them back to the current row
 * of tbBasicInf. Controls registered with bind are loaded, checked and stored through one list of
 * bindings; the others are filled by LoadControls, compared with CurrentBasicInf by
 * HasChangedSettings and stored by WriteControlValues. The first change by the user puts the row
 * into edit state, which enables OK; the values stay in the controls until accept saves them in
 * one transaction, while reject cancels the edit. BusyFlag keeps the change handlers quiet while
 * the controls are being filled, so loading must stay inside it.
 */
#include "shell/uBasicInf.h"

#include "controls/ColorBox.h"
#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "controls/WinSpinEdit.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/SlotList.h"
#include "core/SmallRoutines.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

TfmBasicInf *fmBasicInf = nullptr;

namespace {

const QString LockedText = QStringLiteral("他のユーザーが編集中です。");
const QString ChangedText
    = QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？");
// Shown in place of the shop's own class names while the fixed wage is chosen. They are display
// text only: WriteControlValues leaves the Allo columns alone in that mode.
const QStringList FixedClassNames
    = {QStringLiteral("普通勤務"), QStringLiteral("普通残業"), QStringLiteral("深夜勤務"), QStringLiteral("深夜残業")};

// The band has 120 slots under 30 hour captions, so four slots make up one hour: slot 10 starts
// two and a half hours after the start hour. The worksch column holds one byte per slot, so
// changing the number changes the stored format.
constexpr int SlotColumns = 120;
constexpr int HourColumns = 30;

// Returns the widget it was given, so creating and naming fit into one expression. Some names are
// needed at run time: findChild looks up SubAlloPanel, ZRateLabel and SRateLabel, and the factor
// fields use theirs as the column name.
template<class W> W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// The order of the items matters to callers that store the index instead of the text.
QComboBox *list(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *box = named(new QComboBox(parent), name);
    box->addItems(items);
    return box;
}

// The KRound columns hold the position in this list, so entries must not be reordered; a new one
// can go only at the end.
QStringList roundingItems()
{
    return {QStringLiteral("切捨て（繰上げ）"), QStringLiteral("切上げ（繰下げ）"), QStringLiteral("四捨五入（丸め）")};
}

// Changes the Base colour alone, the one an edit field paints behind its text; the rest of the
// palette stays.
void setBase(QWidget *widget, TColor color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, toQColor(color));
    widget->setPalette(p);
}

// The list index for a stored value; -1 (nothing) outside the list.
void setIndex(QComboBox *box, int value)
{
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

// Rows of a table: through the open component, or counted when it is closed.
int rowsOf(DbTable *component, const QString &tableName)
{
    // Every row counts, whatever filter a screen has left on the component.
    if (component && component->isActive())
        return component->totalRecordCount() > 0 ? 1 : 0;
    // Here the real count comes back, while the open table above gives just 1 or 0; callers may
    // therefore test only for more than zero. dm1 must exist, which HasScheduleData checks first,
    // and the table name goes into the statement as it is, so it has to be a fixed name from the
    // code.
    DbQuery q(dm1->dbDatabase1);
    q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM ") + tableName);
    q.open();
    return q.isEmpty() ? 0 : q.field(0)->asInteger();
}

} // namespace

// Builds all pages up front, since LoadControls, HasChangedSettings and WriteControlValues reach
// across them without asking whether a page has been opened. No data is read here; that waits
// until the dialog is shown.
TfmBasicInf::TfmBasicInf(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmBasicInf"));
    setWindowTitle(QStringLiteral("基本情報"));

    auto *header = named(new QWidget(this), QStringLiteral("Panel1"));
    StoreNo = named(new QLineEdit(header), QStringLiteral("StoreNo"));
    StoreName = named(new QLineEdit(header), QStringLiteral("StoreName"));
    // The pattern also accepts an empty text, so the code can be erased.
    StoreNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), StoreNo));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->addWidget(label(QStringLiteral("事業所ｺｰﾄﾞ"), header));
    headerLayout->addWidget(StoreNo);
    headerLayout->addWidget(label(QStringLiteral("事業所名"), header));
    headerLayout->addWidget(StoreName, 1);
    bind(StoreNo, QStringLiteral("StoreNo"), QStringLiteral("事業所ｺｰﾄﾞ"));
    bind(StoreName, QStringLiteral("StoreName"), QStringLiteral("事業所名"));

    PageControl1 = named(new QTabWidget(this), QStringLiteral("PageControl1"));
    PageControl1->addTab(createPlanPage(), QStringLiteral("予定時間（就業）"));
    PageControl1->addTab(createActualPage(), QStringLiteral("実績時間（勤怠）"));
    PageControl1->addTab(createPremiumPage(), QStringLiteral("割増賃金"));
    PageControl1->addTab(createAdminPage(), QStringLiteral("管理者権限"));
    PageControl1->addTab(createManHourPage(), QStringLiteral("人時管理"));
    PageControl1->addTab(createOtherPage(), QStringLiteral("その他"));
    PageControl1->setCurrentIndex(0);
    // PageControl1Changing: the premium page shows the names of the classes.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        // Copies the names on every change of tab, so a class name just typed on the first page is
        // there when the premium page opens. The connection is made after the pages exist, because
        // adding the first tab already emits currentChanged, when RateName is not yet created.
        for (size_t i = 0; i < 4; ++i)
            RateName[i]->setText(ClassName[i]->text());
    });

    OkButton = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("OkButton"));
    CancelButton = named(new QPushButton(QStringLiteral("キャンセル"), this), QStringLiteral("CancelButton"));
    // Stays off until the row is in edit state; dsBasicInfStateChange switches it.
    OkButton->setEnabled(false);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &TfmBasicInf::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TfmBasicInf::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    // Classes are numbered from 1 and the arrays of fields from 0, hence the shift by one:
    // ClassName[0] gets the colour of class 1.
    for (size_t i = 0; i < 4; ++i) {
        setBase(ClassName[i], ClassColors[i + 1]);
        setBase(RateName[i], ClassColors[i + 1]);
    }
}

// The controls have Qt parents, which delete them, so nothing is released by hand.
TfmBasicInf::~TfmBasicInf() = default;

// Lays out the first page and connects its handlers. The page is made without a parent; addTab in
// the constructor takes it over.
QWidget *TfmBasicInf::createPlanPage()
{
    auto *page = named(new QWidget, QStringLiteral("TabSheet1"));
    auto *grid = new QGridLayout(page);

    auto *start = named(new QGroupBox(QStringLiteral("開始時刻(日付切替時刻)"), page), QStringLiteral("GroupBox1"));
    WinSpinEdit1 = named(new TWinSpinEdit(start), QStringLiteral("WinSpinEdit1"));
    WinSpinEdit1->SetMinValue(0);
    WinSpinEdit1->SetMaxValue(23);
    CheckBox1 = named(new QCheckBox(QStringLiteral("24時以降を０時表示"), start), QStringLiteral("CheckBox1"));
    auto *startLayout = new QHBoxLayout(start);
    startLayout->addWidget(label(QStringLiteral("開始時刻"), start));
    startLayout->addWidget(WinSpinEdit1);
    startLayout->addWidget(label(QStringLiteral("時"), start));
    startLayout->addWidget(CheckBox1);

    auto *month = named(new QGroupBox(QStringLiteral("事業開始月"), page), QStringLiteral("GroupBox2"));
    SimeMonth = named(new TWinSpinEdit(month), QStringLiteral("SimeMonth"));
    SimeMonth->SetMinValue(1);
    SimeMonth->SetMaxValue(12);
    auto *monthLayout = new QHBoxLayout(month);
    monthLayout->addWidget(SimeMonth);
    monthLayout->addWidget(label(QStringLiteral("月"), month));

    auto *closing = named(new QGroupBox(QStringLiteral("月度締日"), page), QStringLiteral("GroupBox3"));
    // The position is stored, not the word: 0 for the first entry and 1 for the second.
    SimeMode = list(QStringLiteral("SimeMode"), {QStringLiteral("前月"), QStringLiteral("後月")}, closing);
    // The SimeDate column holds the position in this list and not the day: choosing 20 stores 3,
    // and 31 stores 5. Inserting a day in the middle would shift the meaning of rows already
    // saved.
    SimeDate = list(QStringLiteral("SimeDate"),
        {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("25"),
            QStringLiteral("31")},
        closing);
    auto *closingLayout = new QHBoxLayout(closing);
    closingLayout->addWidget(SimeMode);
    closingLayout->addWidget(SimeDate);
    closingLayout->addWidget(label(QStringLiteral("日"), closing));

    // Makes a framed row of radio buttons and hands the button group back through the reference
    // parameter. Each button's id is its position in the list, which is the number kept in the
    // column, so checkedId can be stored and button(id) restores it.
    auto radioGroup
        = [page](const QString &name, const QString &caption, const QStringList &items, QButtonGroup *&buttons) {
              auto *box = named(new QGroupBox(caption, page), name);
              buttons = new QButtonGroup(box);
              auto *l = new QHBoxLayout(box);
              for (int i = 0; i < items.size(); ++i) {
                  auto *b = named(new QRadioButton(items.at(i), box), name + QString::number(i));
                  buttons->addButton(b, i);
                  l->addWidget(b);
              }
              return box;
          };
    // The order must match the limits table in the drawing code of CaptionGrid, which is indexed
    // by the same id.
    Printarea = radioGroup(QStringLiteral("Printarea"), QStringLiteral("印刷範囲"),
        {QStringLiteral("15h"), QStringLiteral("18ｈ"), QStringLiteral("24ｈ"), QStringLiteral("30ｈ")},
        PrintareaButtons);
    StaffSort = radioGroup(QStringLiteral("StaffSort"), QStringLiteral("従業員並順"),
        {QStringLiteral("部門"), QStringLiteral("所属"), QStringLiteral("作業"), QStringLiteral("社員区分"),
            QStringLiteral("従業員番号")},
        StaffSortButtons);

    auto *work = named(new QGroupBox(QStringLiteral("就業時間"), page), QStringLiteral("GroupBox4"));
    auto *workGrid = new QGridLayout(work);
    RadioButton7 = named(new QRadioButton(QStringLiteral("時間帯別時給"), work), QStringLiteral("RadioButton7"));
    RadioButton8
        = named(new QRadioButton(QStringLiteral("固定時給（８時間振分け）"), work), QStringLiteral("RadioButton8"));
    RadioButton7->setChecked(true);
    workGrid->addWidget(RadioButton7, 0, 0, 1, 2);
    workGrid->addWidget(RadioButton8, 0, 2, 1, 3);

    Label15 = named(label(QStringLiteral("時間帯名"), work), QStringLiteral("Label15"));
    // A release of the mouse on this label is caught in eventFilter, as a QLabel has no click
    // signal.
    Label15->installEventFilter(this);
    workGrid->addWidget(Label15, 1, 0);
    Panel2 = named(new QWidget(work), QStringLiteral("Panel2"));
    auto *selectors = new QHBoxLayout(Panel2);
    selectors->setContentsMargins(0, 0, 0, 0);
    auto *subPanel = named(new QWidget(work), QStringLiteral("SubAlloPanel"));
    auto *subs = new QHBoxLayout(subPanel);
    subs->setContentsMargins(0, 0, 0, 0);
    auto *classSelectors = new QButtonGroup(this);
    // The loop makes four triples: a selector, the class name beside it and a sub-name in the
    // other panel. Object names run RadioButton1 to 4, Edit8 to 11 and SubAllo1 to 4, while the
    // ids in the group are the class numbers 1 to 4.
    for (size_t i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        RadioButton[i] = named(new QRadioButton(Panel2), QStringLiteral("RadioButton") + n);
        ClassName[i] = named(new QLineEdit(Panel2), QStringLiteral("Edit") + QString::number(i + 8));
        ClassName[i]->setMaxLength(4);
        // Lets a press into the name select its class, handled in eventFilter.
        ClassName[i]->installEventFilter(this);
        classSelectors->addButton(RadioButton[i], int(i) + 1);
        selectors->addWidget(RadioButton[i]);
        selectors->addWidget(ClassName[i]);
        SubAllo[i] = named(new QLineEdit(subPanel), QStringLiteral("SubAllo") + n);
        subs->addWidget(SubAllo[i]);
        // The sub-names have no visible caption, so the column name itself stands in for it in
        // messages from writeBoundValues.
        bind(SubAllo[i], QStringLiteral("SubAllo") + n, QStringLiteral("SubAllo") + n);
        // textEdited fires for typing but not for setText, so the names that ApplyWageMode puts in
        // do not count as a change.
        connect(ClassName[i], &QLineEdit::textEdited, this, &TfmBasicInf::changeTest);
    }
    RadioButton[0]->setChecked(true);
    connect(classSelectors, &QButtonGroup::idClicked, this, &TfmBasicInf::changeTest);
    // The sub-name panel shares its grid cell with Panel2; at most one of them is meant to be
    // shown, and eventFilter swaps them.
    subPanel->hide();
    workGrid->addWidget(Panel2, 1, 1, 1, 4);
    workGrid->addWidget(subPanel, 1, 1, 1, 4);

    workGrid->addWidget(label(QStringLiteral("就業時間を色で塗り潰します"), work), 2, 0, 1, 5);
    CaptionGrid = named(new TStrGridEx(work), QStringLiteral("CaptionGrid"));
    CaptionGrid->setRowCount(1);
    CaptionGrid->setColCount(HourColumns);
    CaptionGrid->setFixedRows(0);
    CaptionGrid->setFixedCols(0);
    CaptionGrid->setDefaultColWidth(19);
    CaptionGrid->setDefaultRowHeight(18);
    CaptionGrid->setScrollBars(ssNone);
    CaptionGrid->setOptions(TGridOptions(goFixedVertLine) | goVertLine);
    // With the default drawing off, the handler below has to paint the whole cell, background
    // included.
    CaptionGrid->setDefaultDrawing(false);
    CaptionGrid->setFixedHeight(22);
    // Each column takes 20 pixels, 19 plus its line. TimeGrid takes 5 for a slot, 4 plus its line,
    // so both come to 600 and every caption sits over its four slots. Change one width and the
    // other has to follow.
    CaptionGrid->setFixedWidth(HourColumns * 20 + 2 * CaptionGrid->frameWidth() + 4);
    CaptionGrid->OnDrawCell = [this](TStrGridEx *, QPainter &canvas, int col, int, const QRect &rect, TGridDrawState) {
        // Hours outside the print range are grey.
        static const int limits[4] = {15, 18, 24, HourColumns};
        // Read at paint time, so choosing another print range needs just a repaint. With id 1 the
        // limit is 18, and columns 18 to 29 turn grey; with no button checked no column does.
        const int range = PrintareaButtons->checkedId();
        const int limit = range >= 0 && range < 4 ? limits[range] : HourColumns;
        canvas.fillRect(rect, toQColor(col >= limit ? clGray : CaptionGrid->FixedColor()));
        canvas.setPen(Qt::black);
        canvas.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, CaptionGrid->Cells(col, 0));
    };
    workGrid->addWidget(CaptionGrid, 3, 0, 1, 5);

    TimeGrid = named(new TStrGridEx(work), QStringLiteral("TimeGrid"));
    TimeGrid->setRowCount(1);
    TimeGrid->setColCount(SlotColumns);
    TimeGrid->setFixedRows(0);
    TimeGrid->setFixedCols(0);
    TimeGrid->setDefaultColWidth(4);
    TimeGrid->setDefaultRowHeight(20);
    TimeGrid->setScrollBars(ssNone);
    TimeGrid->setOptions(TGridOptions(goVertLine));
    TimeGrid->setDefaultDrawing(false);
    TimeGrid->setFixedHeight(24);
    TimeGrid->setFixedWidth(SlotColumns * 5 + 2 * TimeGrid->frameWidth() + 4);
    TimeGrid->OnDrawCell
        = [](TStrGridEx *sender, QPainter &canvas, int col, int row, const QRect &rect, TGridDrawState) {
              // The cell text is the class number. Whatever lies outside 1 to 4 is painted as an
              // empty slot, which also keeps the index into ClassColors in range.
              const int cls = textToInt(sender->Cells(col, row));
              canvas.fillRect(rect, toQColor(cls >= 1 && cls <= 4 ? ClassColors[size_t(cls)] : clWindow));
          };
    // The grid's mouse events are forwarded to the three TimeGridMouse methods, which share
    // m_paintButton and m_paintCol for the length of a drag.
    TimeGrid->OnMouseDown = [this](TStrGridEx *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        TimeGridMouseDown(button, x, y);
    };
    TimeGrid->OnMouseMove
        = [this](TStrGridEx *, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int) { TimeGridMouseMove(x); };
    TimeGrid->OnMouseUp = [this](TStrGridEx *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { TimeGridMouseUp(); };
    workGrid->addWidget(TimeGrid, 4, 0, 1, 5);
    auto *note = label(QStringLiteral("注意） データ入力後は開始時刻の変更はできません。"), work);
    note->setStyleSheet(QStringLiteral("color: red"));
    workGrid->addWidget(note, 5, 0, 1, 5);

    grid->addWidget(start, 0, 0, 1, 2);
    grid->addWidget(month, 1, 0);
    grid->addWidget(closing, 1, 1);
    grid->addWidget(Printarea, 2, 0, 1, 2);
    grid->addWidget(StaffSort, 3, 0, 1, 2);
    grid->addWidget(work, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    // WinSpinEdit1Change, CheckBox1Click, PrintareaClick.
    connect(WinSpinEdit1, &QLineEdit::textChanged, this, [this] {
        // textChanged is also emitted when code sets the text. During LoadControls it is BusyFlag
        // that keeps changeTest from taking this for a change by the user.
        changeTest();
        FillHourCaptions();
    });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] {
        changeTest();
        FillHourCaptions();
    });
    // FillHourCaptions is called here for its repaint: the texts stay the same, but the grey area
    // moves with the print range.
    connect(PrintareaButtons, &QButtonGroup::idClicked, this, [this] {
        changeTest();
        FillHourCaptions();
    });
    // SimeMonthChange, SimeModeSelect.
    connect(SimeMonth, &QLineEdit::textChanged, this, &TfmBasicInf::changeTest);
    connect(StaffSortButtons, &QButtonGroup::idClicked, this, &TfmBasicInf::changeTest);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so filling the
    // list raises no change.
    connect(SimeMode, &QComboBox::activated, this, &TfmBasicInf::changeTest);
    connect(SimeDate, &QComboBox::activated, this, &TfmBasicInf::changeTest);
    // RadioButton7Click.
    for (QRadioButton *b : {RadioButton7, RadioButton8})
        connect(b, &QRadioButton::clicked, this, [this] {
            // The comparison runs first, while the class names still stand as the user left them;
            // ApplyWageMode then overwrites them. ApplyPunchMode follows because the automatic
            // break also depends on the wage mode.
            changeTest();
            ApplyWageMode();
            ApplyPunchMode();
        });
    return page;
}

// Lays out the page for rounding clock times and for the break rules. Its lists are stored in two
// ways: the minute lists are bound and keep the number shown, the KRound lists keep their
// position.
QWidget *TfmBasicInf::createActualPage()
{
    auto *page = named(new QWidget, QStringLiteral("TabSheet2"));
    auto *layout = new QVBoxLayout(page);

    auto *rounding = named(new QGroupBox(QStringLiteral("出退勤時刻丸め"), page), QStringLiteral("GroupBox5"));
    auto *grid = new QGridLayout(rounding);
    const QStringList steps = {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("15"),
        QStringLiteral("30"), QStringLiteral("60")};
    // Bound through bind, so the text itself is converted and stored: choosing 30 stores 30, not
    // 1. A stored number missing from the list shows as no choice.
    Hayade
        = list(QStringLiteral("Hayade"), {QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("60")}, rounding);
    InTime = list(QStringLiteral("InTime"), steps, rounding);
    KRound1 = list(QStringLiteral("KRound1"), roundingItems(), rounding);
    OutTime = list(QStringLiteral("OutTime"), steps, rounding);
    KRound2 = list(QStringLiteral("KRound2"), roundingItems(), rounding);
    grid->addWidget(label(QStringLiteral("早出残業"), rounding), 0, 0);
    grid->addWidget(Hayade, 0, 1);
    grid->addWidget(label(QStringLiteral("分"), rounding), 0, 2);
    grid->addWidget(label(QStringLiteral("出勤"), rounding), 1, 0);
    grid->addWidget(InTime, 1, 1);
    grid->addWidget(label(QStringLiteral("分"), rounding), 1, 2);
    grid->addWidget(KRound1, 1, 3);
    grid->addWidget(label(QStringLiteral("退勤"), rounding), 2, 0);
    grid->addWidget(OutTime, 2, 1);
    grid->addWidget(label(QStringLiteral("分"), rounding), 2, 2);
    grid->addWidget(KRound2, 2, 3);
    bind(Hayade, QStringLiteral("Hayade"), QStringLiteral("早出残業"));
    bind(InTime, QStringLiteral("InTime"), QStringLiteral("出勤"));
    bind(OutTime, QStringLiteral("OutTime"), QStringLiteral("退勤"));

    auto *punch = named(
        new QGroupBox(QStringLiteral("４打刻制　タイムレコーダー＆タイムカード"), page), QStringLiteral("GroupBox6"));
    auto *punchGrid = new QGridLayout(punch);
    yondakoku
        = named(new QCheckBox(QStringLiteral("４打刻制タイムレコーダーを使用　（出勤・外出・戻り・退勤）"), punch),
            QStringLiteral("yondakoku"));
    punchGrid->addWidget(yondakoku, 0, 0, 1, 4);
    auto *punchNote = label(QStringLiteral("使用しない場合は２打刻制（出勤・退勤）となり予定時間から歯抜け部分を"
                                           "休憩時間とみなし除外します。"),
        punch);
    punchNote->setWordWrap(true);
    punchGrid->addWidget(punchNote, 1, 0, 1, 4);
    Kyukei = list(QStringLiteral("Kyukei"),
        {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("15"),
            QStringLiteral("30")},
        punch);
    KRound3 = list(QStringLiteral("KRound3"), roundingItems(), punch);
    punchGrid->addWidget(label(QStringLiteral("休憩時間丸め"), punch), 2, 0);
    punchGrid->addWidget(Kyukei, 2, 1);
    punchGrid->addWidget(label(QStringLiteral("分"), punch), 2, 2);
    punchGrid->addWidget(KRound3, 2, 3);
    bind(Kyukei, QStringLiteral("Kyukei"), QStringLiteral("休憩時間丸め"));
    AutoBTimeCheckBox
        = named(new QCheckBox(QStringLiteral("労働時間から休憩時間を自動で差し引く　（普通勤務時間限定）"), punch),
            QStringLiteral("AutoBTimeCheckBox"));
    punchGrid->addWidget(AutoBTimeCheckBox, 3, 0, 1, 4);
    // These texts serve twice, as the labels beside the fields and as the names writeBoundValues
    // puts into its messages.
    const QStringList spans = {QStringLiteral("労働時間 ２時間超の場合"), QStringLiteral("労働時間 ４時間超の場合"),
        QStringLiteral("労働時間 ６時間超の場合"), QStringLiteral("労働時間 ８時間超の場合")};
    for (size_t i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("hours") + QString::number(i);
        hours[i] = named(new QLineEdit(punch), name);
        // Digits only, but an empty field is accepted; writeBoundValues stores that as NULL in a
        // number column.
        hours[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), hours[i]));
        punchGrid->addWidget(label(spans.at(int(i)), punch), 4 + int(i), 0, 1, 2);
        punchGrid->addWidget(hours[i], 4 + int(i), 2);
        punchGrid->addWidget(label(QStringLiteral("分"), punch), 4 + int(i), 3);
        bind(hours[i], name, spans.at(int(i)));
    }

    layout->addWidget(rounding);
    layout->addWidget(punch);
    layout->addStretch();

    for (QComboBox *box : {KRound1, KRound2, KRound3})
        connect(box, &QComboBox::activated, this, &TfmBasicInf::changeTest);
    // Both the break rounding and the automatic break hang on this box, so ApplyPunchMode sets
    // them again at every click.
    connect(yondakoku, &QCheckBox::clicked, this, [this] {
        changeTest();
        ApplyPunchMode();
    });
    connect(AutoBTimeCheckBox, &QCheckBox::clicked, this, [this] {
        changeTest();
        for (QLineEdit *e : hours)
            enableEdit(e, AutoBTimeCheckBox->isChecked());
    });
    return page;
}

// Lays out the premium page. Which of its fields can be used is settled by ApplyWageMode, from the
// wage mode chosen on the first page and the holiday choice here.
QWidget *TfmBasicInf::createPremiumPage()
{
    auto *page = named(new QWidget, QStringLiteral("TabSheet3"));
    auto *layout = new QVBoxLayout(page);
    // Limits the characters, not the form: a text such as 1.2.5 gets past it. Whether the text is
    // a number is decided in writeBoundValues when the row is saved.
    const auto numberValidator = [](QLineEdit *e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    };

    auto *holiday = named(new QGroupBox(QStringLiteral("休日賃金計算"), page), QStringLiteral("GroupBox7"));
    auto *hgrid = new QGridLayout(holiday);
    RadioButton5 = named(new QRadioButton(QStringLiteral("平日賃金（時間帯別時給または固定時給）で割増計算"), holiday),
        QStringLiteral("RadioButton5"));
    RadioButton6 = named(new QRadioButton(QStringLiteral("休日賃金（時間帯別時給または固定時給）で計算"), holiday),
        QStringLiteral("RadioButton6"));
    RadioButton5->setChecked(true);
    WarimasiRate = named(new QLineEdit(holiday), QStringLiteral("WarimasiRate"));
    numberValidator(WarimasiRate);
    HoliWariFlg = named(new QCheckBox(QStringLiteral("日給も割増対象とする"), holiday), QStringLiteral("HoliWariFlg"));
    HoliNote
        = named(label(QStringLiteral("従業員台帳に休日賃金の登録が必要です。"), holiday), QStringLiteral("HoliNote"));
    hgrid->addWidget(RadioButton5, 0, 0, 1, 4);
    hgrid->addWidget(label(QStringLiteral("割増率"), holiday), 1, 1);
    hgrid->addWidget(WarimasiRate, 1, 2);
    hgrid->addWidget(label(QStringLiteral("倍"), holiday), 1, 3);
    hgrid->addWidget(HoliWariFlg, 2, 1, 1, 3);
    hgrid->addWidget(RadioButton6, 3, 0, 1, 4);
    hgrid->addWidget(HoliNote, 4, 1, 1, 3);
    bind(WarimasiRate, QStringLiteral("WarimasiRate"), QStringLiteral("割増率"));

    auto *fixed = named(new QGroupBox(QStringLiteral("固定時給の割増率"), page), QStringLiteral("GroupBox8"));
    auto *fgrid = new QGridLayout(fixed);
    ZRate = named(new QLineEdit(fixed), QStringLiteral("ZRate"));
    SRate = named(new QLineEdit(fixed), QStringLiteral("SRate"));
    numberValidator(ZRate);
    numberValidator(SRate);
    fgrid->addWidget(named(label(QStringLiteral("残業割増"), fixed), QStringLiteral("ZRateLabel")), 0, 0);
    fgrid->addWidget(ZRate, 0, 1);
    fgrid->addWidget(label(QStringLiteral("倍"), fixed), 0, 2);
    fgrid->addWidget(named(label(QStringLiteral("深夜割増"), fixed), QStringLiteral("SRateLabel")), 1, 0);
    fgrid->addWidget(SRate, 1, 1);
    fgrid->addWidget(label(QStringLiteral("倍増し"), fixed), 1, 2);
    bind(ZRate, QStringLiteral("ZRate"), QStringLiteral("残業割増"));
    bind(SRate, QStringLiteral("SRate"), QStringLiteral("深夜割増"));

    auto *fraction = named(new QGroupBox(QStringLiteral("端数処理"), page), QStringLiteral("GroupBox9"));
    auto *frLayout = new QHBoxLayout(fraction);
    BeamEnd = list(QStringLiteral("BeamEnd"),
        {QStringLiteral("四捨五入"), QStringLiteral("切り捨て"), QStringLiteral("切り上げ")}, fraction);
    frLayout->addWidget(label(QStringLiteral("円未満端数処理"), fraction));
    frLayout->addWidget(BeamEnd);

    auto *factor = named(new QGroupBox(QStringLiteral("時間帯別時給倍率"), page), QStringLiteral("GroupBox10"));
    auto *fagrid = new QGridLayout(factor);
    CheckBox2
        = named(new QCheckBox(QStringLiteral("時間帯別時給を倍率計算とする"), factor), QStringLiteral("CheckBox2"));
    fagrid->addWidget(CheckBox2, 0, 0, 1, 3);
    // Read-only copies of the class names on the first page, named Edit12 to Edit15. The filter
    // makes a press on one of them select the class, as it does on the originals.
    for (size_t i = 0; i < 4; ++i) {
        RateName[i] = named(new QLineEdit(factor), QStringLiteral("Edit") + QString::number(i + 12));
        RateName[i]->setReadOnly(true);
        RateName[i]->installEventFilter(this);
        fagrid->addWidget(RateName[i], int(i) + 1, 0);
    }
    // Class 1 is the basic wage and has no factor. Rate3, Rate4 and Rate5 therefore stand beside
    // classes 2, 3 and 4 in grid rows 2 to 4.
    fagrid->addWidget(label(QStringLiteral("【基本時給】"), factor), 1, 1);
    Rate3 = named(new QLineEdit(factor), QStringLiteral("Rate3"));
    Rate4 = named(new QLineEdit(factor), QStringLiteral("Rate4"));
    Rate5 = named(new QLineEdit(factor), QStringLiteral("Rate5"));
    int row = 2;
    for (QLineEdit *e : {Rate3, Rate4, Rate5}) {
        fagrid->addWidget(e, row, 1);
        // row moves on here, in the second call, so the field and its unit label share a row; the
        // two calls cannot be swapped.
        fagrid->addWidget(label(QStringLiteral("倍"), factor), row++, 2);
        // The object name given above doubles as the column name, so renaming the field would
        // break the lookup in the table.
        bind(e, e->objectName(), QStringLiteral("時間帯別時給倍率"));
    }

    layout->addWidget(holiday);
    layout->addWidget(fixed);
    layout->addWidget(fraction);
    layout->addWidget(factor);
    layout->addStretch();

    for (QRadioButton *b : {RadioButton5, RadioButton6})
        connect(b, &QRadioButton::clicked, this, [this] {
            changeTest();
            ApplyWageMode();
        });
    connect(HoliWariFlg, &QCheckBox::clicked, this, &TfmBasicInf::changeTest);
    connect(BeamEnd, &QComboBox::activated, this, &TfmBasicInf::changeTest);
    // The factors can be edited only while this box is ticked; LoadControls applies the same rule
    // after loading.
    connect(CheckBox2, &QCheckBox::clicked, this, [this] {
        changeTest();
        for (QLineEdit *e : {Rate3, Rate4, Rate5})
            enableEdit(e, CheckBox2->isChecked());
    });
    return page;
}

// Lays out the administrator's password and the boxes for the areas to be locked. All its inputs
// are bound, so the page needs no lines in LoadControls, HasChangedSettings or WriteControlValues.
QWidget *TfmBasicInf::createAdminPage()
{
    auto *page = named(new QWidget, QStringLiteral("TabSheet4"));
    auto *layout = new QVBoxLayout(page);
    auto *admin = named(new QGroupBox(QStringLiteral("管理者"), page), QStringLiteral("GroupBox11"));
    auto *agrid = new QGridLayout(admin);
    agrid->addWidget(label(QStringLiteral("基本情報を変更できる管理者を特定します。"), admin), 0, 0, 1, 2);
    Password = named(new QLineEdit(admin), QStringLiteral("Password"));
    Password->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), Password));
    agrid->addWidget(label(QStringLiteral("管理者パスワード"), admin), 1, 0);
    agrid->addWidget(Password, 1, 1);
    agrid->addWidget(
        label(QStringLiteral("パスワードを忘れると基本情報を開くことができなくなります。"), admin), 2, 0, 1, 2);
    bind(Password, QStringLiteral("Password"), QStringLiteral("管理者パスワード"));

    auto *rights = named(new QGroupBox(QStringLiteral("権限"), page), QStringLiteral("GroupBox12"));
    auto *rlayout = new QVBoxLayout(rights);
    rlayout->addWidget(label(QStringLiteral("アクセスできないようにロックする箇所にチェックをします。"), rights));
    rlayout->addWidget(label(QStringLiteral("管理者パスワードが入力されているときに有効になります。"), rights));
    const QStringList captions = {QStringLiteral("データ保守"), QStringLiteral("マスタ"),
        QStringLiteral("タイムカード"), QStringLiteral("予定シフト（参照モード）"),
        QStringLiteral("予定シフト（賃金非表示）"), QStringLiteral("集計表"), QStringLiteral("パスワード打刻の禁止"),
        QStringLiteral("予定シフト（月別セルロック）")};
    // The captions are matched to the boxes by position, so the list above needs an entry for each
    // element of Lock. The column names count from 1: Lock[0] belongs to Lock_01.
    for (size_t i = 0; i < Lock.size(); ++i) {
        const QString name = QStringLiteral("Lock_0") + QString::number(i + 1);
        Lock[i] = named(new QCheckBox(captions.at(int(i)), rights), name);
        rlayout->addWidget(Lock[i]);
        bind(Lock[i], name, captions.at(int(i)));
    }
    layout->addWidget(admin);
    layout->addWidget(rights);
    layout->addStretch();
    return page;
}

// Lays out the page for productivity and staffing figures. The three staffing choices are stored
// together as one number from 0 to 2 in FreeInt1.
QWidget *TfmBasicInf::createManHourPage()
{
    auto *page = named(new QWidget, QStringLiteral("TabSheet5"));
    auto *layout = new QVBoxLayout(page);
    const auto numberValidator = [](QLineEdit *e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    };

    auto *productivity = named(new QGroupBox(QStringLiteral("人時生産性"), page), QStringLiteral("GroupBox13"));
    auto *pl = new QHBoxLayout(productivity);
    Rate1 = named(new QLineEdit(productivity), QStringLiteral("Rate1"));
    numberValidator(Rate1);
    pl->addWidget(label(QStringLiteral("粗利益率"), productivity));
    pl->addWidget(Rate1);
    pl->addWidget(label(QStringLiteral("%"), productivity));
    bind(Rate1, QStringLiteral("Rate1"), QStringLiteral("粗利益率"));

    auto *plan = named(new QGroupBox(QStringLiteral("予定（計画・予測・目標）"), page), QStringLiteral("GroupBox14"));
    auto *planLayout = new QGridLayout(plan);
    // Stored by position in the YosokuKikan column, so the order of the three entries has to stay.
    YosokuKikan = list(QStringLiteral("YosokuKikan"),
        {QStringLiteral("直近１ヶ月同曜日平均"), QStringLiteral("前年１ヶ月同曜日平均"),
            QStringLiteral("直近１週間平均")},
        plan);
    planLayout->addWidget(label(QStringLiteral("過去実績データから平均値を取得する期間"), plan), 0, 0, 1, 2);
    planLayout->addWidget(label(QStringLiteral("売上高・来客数"), plan), 1, 0);
    planLayout->addWidget(YosokuKikan, 1, 1);

    auto *staffing = named(new QGroupBox(QStringLiteral("必要配置人員"), page), QStringLiteral("GroupBox15"));
    auto *sgrid = new QGridLayout(staffing);
    const QStringList captions = {QStringLiteral("人時売上高に基づく必要配置人員"),
        QStringLiteral("人時接客数に基づく必要配置人員"), QStringLiteral("必要配置人員は手入力とする")};
    // The buttons share one parent, which makes them exclude each other without a button group.
    // Their index is the stored value, so the order of the captions is part of the data.
    for (size_t i = 0; i < 3; ++i)
        NinjitemIndex[i] = named(
            new QRadioButton(captions.at(int(i)), staffing), QStringLiteral("NinjitemIndex") + QString::number(i));
    NinjitemIndex[0]->setChecked(true);
    FreeInt0 = named(new QLineEdit(staffing), QStringLiteral("FreeInt0"));
    Rate2 = named(new QLineEdit(staffing), QStringLiteral("Rate2"));
    // The point is let through here as well. If the column is an integer one, a text like 12.5 is
    // refused by writeBoundValues with the field's caption.
    numberValidator(FreeInt0);
    numberValidator(Rate2);
    sgrid->addWidget(NinjitemIndex[0], 0, 0, 1, 3);
    sgrid->addWidget(label(QStringLiteral("予定売上高から必要配置人数を求める人時売上高"), staffing), 1, 0, 1, 3);
    sgrid->addWidget(label(QStringLiteral("人時売上高"), staffing), 2, 0);
    sgrid->addWidget(FreeInt0, 2, 1);
    sgrid->addWidget(label(QStringLiteral("円"), staffing), 2, 2);
    sgrid->addWidget(NinjitemIndex[1], 3, 0, 1, 3);
    sgrid->addWidget(label(QStringLiteral("予定来客数から必要配置人数を求めるサービス客数"), staffing), 4, 0, 1, 3);
    sgrid->addWidget(label(QStringLiteral("人時接客数"), staffing), 5, 0);
    sgrid->addWidget(Rate2, 5, 1);
    sgrid->addWidget(label(QStringLiteral("人"), staffing), 5, 2);
    sgrid->addWidget(NinjitemIndex[2], 6, 0, 1, 3);
    bind(FreeInt0, QStringLiteral("FreeInt0"), QStringLiteral("人時売上高"));
    bind(Rate2, QStringLiteral("Rate2"), QStringLiteral("人時接客数"));

    layout->addWidget(productivity);
    layout->addWidget(plan);
    layout->addWidget(staffing);
    layout->addStretch();

    connect(YosokuKikan, &QComboBox::activated, this, &TfmBasicInf::changeTest);
    for (QRadioButton *b : NinjitemIndex)
        connect(b, &QRadioButton::clicked, this, [this] {
            // Each of the first two choices has its own figure; the third one, entry by hand,
            // leaves both fields grey.
            enableEdit(FreeInt0, NinjitemIndex[0]->isChecked());
            enableEdit(Rate2, NinjitemIndex[1]->isChecked());
            changeTest();
        });
    return page;
}

// Lays out the remaining settings. Texts and check boxes are bound, while the four colours go
// through LoadControls and WriteControlValues.
QWidget *TfmBasicInf::createOtherPage()
{
    auto *page = named(new QWidget, QStringLiteral("TabSheet6"));
    auto *layout = new QVBoxLayout(page);

    auto *month = named(new QGroupBox(QStringLiteral("月間シフト"), page), QStringLiteral("GroupBox16"));
    auto *mgrid = new QGridLayout(month);
    mgrid->addWidget(label(QStringLiteral("勤務パターンを使わない時の表示"), month), 0, 0, 1, 4);
    FreeChar0 = named(new QLineEdit(month), QStringLiteral("FreeChar0"));
    ColorBox1 = named(new TColorBox(month), QStringLiteral("ColorBox1"));
    ColorBox2 = named(new TColorBox(month), QStringLiteral("ColorBox2"));
    // The sample text is fixed; this preview shows only the effect of the two colours. Panel4
    // further down shows the text typed in ShiftNoName as well.
    Panel3 = named(new QLabel(QStringLiteral("12:45"), month), QStringLiteral("Panel3"));
    Panel3->setAlignment(Qt::AlignCenter);
    // Without it the label would not paint the Window colour that repaintPreviews sets.
    Panel3->setAutoFillBackground(true);
    Panel3->setMinimumWidth(48);
    mgrid->addWidget(label(QStringLiteral("記号文字"), month), 1, 0);
    mgrid->addWidget(FreeChar0, 1, 1);
    mgrid->addWidget(label(QStringLiteral("（月別用）"), month), 1, 2);
    mgrid->addWidget(label(QStringLiteral("文字色"), month), 2, 0);
    mgrid->addWidget(ColorBox1, 2, 1);
    mgrid->addWidget(label(QStringLiteral("背景色"), month), 3, 0);
    mgrid->addWidget(ColorBox2, 3, 1);
    mgrid->addWidget(Panel3, 2, 3, 2, 1);
    bind(FreeChar0, QStringLiteral("FreeChar0"), QStringLiteral("記号文字"));

    mgrid->addWidget(label(QStringLiteral("予定データが無いときの表示"), month), 4, 0, 1, 4);
    ShiftNoName = named(new QLineEdit(month), QStringLiteral("ShiftNoName"));
    ColorBox3 = named(new TColorBox(month), QStringLiteral("ColorBox3"));
    ColorBox4 = named(new TColorBox(month), QStringLiteral("ColorBox4"));
    Panel4 = named(new QLabel(month), QStringLiteral("Panel4"));
    Panel4->setAlignment(Qt::AlignCenter);
    Panel4->setAutoFillBackground(true);
    Panel4->setMinimumWidth(48);
    mgrid->addWidget(label(QStringLiteral("記号文字"), month), 5, 0);
    mgrid->addWidget(ShiftNoName, 5, 1);
    mgrid->addWidget(label(QStringLiteral("文字色"), month), 6, 0);
    mgrid->addWidget(ColorBox3, 6, 1);
    mgrid->addWidget(label(QStringLiteral("背景色"), month), 7, 0);
    mgrid->addWidget(ColorBox4, 7, 1);
    mgrid->addWidget(Panel4, 6, 3, 2, 1);
    bind(ShiftNoName, QStringLiteral("ShiftNoName"), QStringLiteral("記号文字"));

    auto *twoShift = named(new QGroupBox(QStringLiteral("二勤務制"), page), QStringLiteral("GroupBox17"));
    auto *tl = new QVBoxLayout(twoShift);
    tl->addWidget(label(QStringLiteral("一人の従業員が２回の出勤を行う勤務形態"), twoShift));
    tl->addWidget(label(QStringLiteral("作業ボタンを使って一部・二部の予定時間を区別します。"), twoShift));
    tl->addWidget(label(QStringLiteral("作業入力はできなくなります。"), twoShift));
    tl->addWidget(label(QStringLiteral("同じ従業員を一部用・二部用と個別に登録し管理する方法もあります。"), twoShift));
    NikinFlg = named(new QCheckBox(QStringLiteral("二勤務制を利用する"), twoShift), QStringLiteral("NikinFlg"));
    tl->addWidget(NikinFlg);
    bind(NikinFlg, QStringLiteral("NikinFlg"), QStringLiteral("二勤務制を利用する"));

    auto *line = named(new QGroupBox(QStringLiteral("予定ライン "), page), QStringLiteral("GroupBox18"));
    auto *ll = new QHBoxLayout(line);
    BTimeFlg = named(new QCheckBox(QStringLiteral("休憩を労働時間に含めない"), line), QStringLiteral("BTimeFlg"));
    ll->addWidget(BTimeFlg);
    ll->addWidget(label(QStringLiteral("（休憩を空欄ではなく色を付けたい場合）"), line));
    bind(BTimeFlg, QStringLiteral("BTimeFlg"), QStringLiteral("休憩を労働時間に含めない"));

    layout->addWidget(month);
    layout->addWidget(twoShift);
    layout->addWidget(line);
    layout->addStretch();

    // ColorBox1Select, ColorBox4Select.
    for (TColorBox *box : {ColorBox1, ColorBox2, ColorBox3, ColorBox4})
        connect(box, &QComboBox::activated, this, [this] {
            // The preview follows the choice at once, whether or not the row can then be put into
            // edit state.
            repaintPreviews();
            changeTest();
        });
    for (QLineEdit *e : {FreeChar0, ShiftNoName})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // bind connected the same signal earlier, and Qt calls slots in the order of
            // connection. If the edit is refused, boundControlEdited has already put the old text
            // back, and the preview is drawn from that.
            repaintPreviews();
            changeTest();
        });
    return page;
}

// --- bound controls ----------------------------------------------------------

void TfmBasicInf::bind(QWidget *widget, const QString &field, const QString &caption)
{
    // Registers the control with its column and its name for messages; the loaded value is filled
    // in by loadBoundControls. The signals chosen below come from the user's input and not from
    // setText, setChecked or setCurrentIndex, so loading does not look like an edit. Other kinds
    // of widget would be listed but neither loaded nor stored.
    m_bindings.append({widget, field, caption, {}});
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        connect(edit, &QLineEdit::textEdited, this, [this, widget] { boundControlEdited(widget); });
    else if (auto *check = qobject_cast<QCheckBox *>(widget))
        connect(check, &QCheckBox::clicked, this, [this, widget] { boundControlEdited(widget); });
    else if (auto *box = qobject_cast<QComboBox *>(widget))
        connect(box, &QComboBox::activated, this, [this, widget] { boundControlEdited(widget); });
}

// Fills every bound control from the row and remembers each value, which boundControlEdited falls
// back on when the row cannot be read.
void TfmBasicInf::loadBoundControls()
{
    DbTable *t = table();
    if (!t)
        return;
    for (Binding &b : m_bindings) {
        const DbField *field = t->fieldByName(b.field);
        b.loaded = qobject_cast<QCheckBox *>(b.widget) ? QVariant(field->asBoolean()) : QVariant(field->asString());
        if (auto *edit = qobject_cast<QLineEdit *>(b.widget)) {
            edit->setText(field->asString());
            // This limit counts characters, while the column counts bytes in code page 932. With a
            // size of 20 one can type 20 kanji, which need 40 bytes; writeBoundValues makes the
            // exact check.
            if (field->dataType() == DbFieldType::VarChar)
                edit->setMaxLength(field->size());
        } else if (auto *check = qobject_cast<QCheckBox *>(b.widget)) {
            check->setChecked(field->asBoolean());
        } else if (auto *box = qobject_cast<QComboBox *>(b.widget)) {
            // findText gives -1 for a number that is not in the list, so the box shows nothing,
            // and writeBoundValues then leaves the column as it is.
            box->setCurrentIndex(box->findText(field->asString(), Qt::MatchExactly));
        }
    }
}

// The values of the bound controls go into the row when it is saved; a value
// the column cannot hold stops the save with a message naming it.
void TfmBasicInf::writeBoundValues()
{
    // Used without a null test: SaveBasicInf has made sure of the table and has called edit before
    // this runs.
    DbTable *t = table();
    for (const Binding &b : m_bindings) {
        DbField *field = t->fieldByName(b.field);
        if (auto *edit = qobject_cast<QLineEdit *>(b.widget)) {
            // The blanks are cut for numbers only; the text branch stores what was typed, with its
            // spaces.
            const QString text = edit->text().trimmed();
            switch (field->dataType()) {
            case DbFieldType::SmallInt:
            case DbFieldType::Word:
            case DbFieldType::Integer:
            case DbFieldType::LargeInt: {
                // An empty number field becomes NULL, not 0, and is not an error.
                if (text.isEmpty()) {
                    field->clear();
                    break;
                }
                bool ok = false;
                // toInt fails on text that is no whole number and on values beyond 32 bits, even
                // if the column could hold more. The exception then stops the save before anything
                // is posted.
                const int value = text.toInt(&ok);
                if (!ok)
                    throw EDatabaseError(QStringLiteral("「%1」には整数を入力してください。").arg(b.caption));
                field->setAsInteger(value);
                break;
            }
            case DbFieldType::Float:
            case DbFieldType::Money: {
                if (text.isEmpty()) {
                    field->clear();
                    break;
                }
                long double value = 0;
                if (!textToExtended(text, value))
                    throw EDatabaseError(QStringLiteral("「%1」には数値を入力してください。").arg(b.caption));
                field->setAsFloat(double(value));
                break;
            }
            default:
                // The length is measured in code page 932, where a full-width character takes two
                // bytes. For a size of 20 the message names 20 half-width or 10 full-width
                // characters.
                if (field->dataType() == DbFieldType::VarChar && Codec::cp932Length(edit->text()) > field->size())
                    throw EDatabaseError(QStringLiteral("「%1」は半角%2文字（全角%3文字）以内で入力してください。")
                                             .arg(b.caption)
                                             .arg(field->size())
                                             .arg(field->size() / 2));
                field->setAsString(edit->text());
                break;
            }
        } else if (auto *check = qobject_cast<QCheckBox *>(b.widget)) {
            field->setAsBoolean(check->isChecked());
        } else if (auto *box = qobject_cast<QComboBox *>(b.widget)) {
            // The number shown is stored, not its position; with no entry chosen the column keeps
            // its value.
            if (box->currentIndex() >= 0)
                field->setAsInteger(box->currentText().toInt());
        }
    }
}

// Runs at each user change of a bound control, but matters only for the first: once the row is in
// edit state the new value just waits in the control until the save.
void TfmBasicInf::boundControlEdited(QWidget *widget)
{
    if (BusyFlag || editing())
        return;
    if (BeginBasicInfEdit())
        return;
    // The change could not be taken: show the row's value again.
    DbTable *t = table();
    if (!t || !t->isActive())
        return;
    for (const Binding &b : m_bindings) {
        if (b.widget != widget)
            continue;
        // Back after another PC restored the server database, the row is
        // not read again: the value the control was loaded with stands.
        QVariant value = b.loaded;
        // A failure to read is swallowed on purpose, as value already holds the remembered one.
        // BeginBasicInfEdit has told the user why the edit failed, so a second message would add
        // nothing.
        try {
            const DbField *field = t->fieldByName(b.field);
            value = qobject_cast<QCheckBox *>(widget) ? QVariant(field->asBoolean()) : QVariant(field->asString());
        } catch (const std::exception &) {
        }
        // Setting the control from here does not emit the signals bind listens to, so this does
        // not call itself again.
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setText(value.toString());
        else if (auto *check = qobject_cast<QCheckBox *>(widget))
            check->setChecked(value.toBool());
        else if (auto *box = qobject_cast<QComboBox *>(widget))
            box->setCurrentIndex(box->findText(value.toString(), Qt::MatchExactly));
    }
}

// --- state -------------------------------------------------------------------

DbTable *TfmBasicInf::table() const
{
    // Gives null without a data module, and callers have to allow for that.
    return dm1 ? dm1->tbBasicInf : nullptr;
}

// The state of the table is the dialog's one record of whether there is something to save; no
// separate flag is kept.
bool TfmBasicInf::editing() const
{
    DbTable *t = table();
    return t && (t->state() == DbState::Edit || t->state() == DbState::Insert);
}

// Runs on each state change of the table and once from FormShow. It reports the edit word, or an
// empty text, through the signal and lets OK be pressed only during an edit.
void TfmBasicInf::dsBasicInfStateChange()
{
    const bool on = editing();
    emit editStateChanged(on ? QStringLiteral("編集") : QString());
    OkButton->setEnabled(on);
}

// Called by the controls that are not bound. The comparison is made only until the row is in edit
// state; setting a control back to its old value afterwards does not end the edit.
void TfmBasicInf::changeTest()
{
    if (BusyFlag || editing())
        return;
    if (HasChangedSettings())
        BeginBasicInfEdit();
}

// Tries to put the row into edit state and returns whether it is there now. On false the user has
// been told the reason, unless the table is missing or closed.
bool TfmBasicInf::BeginBasicInfEdit()
{
    DbTable *t = table();
    if (!t || !t->isActive())
        return false;
    if (editing())
        return true;
    try {
        t->edit();
        return true;
    } catch (const EEngineError &e) {
        // The row differs from the one read earlier. Even if the user agrees to reload, the result
        // stays false: the change that led here was made against the old values and has to be made
        // again.
        if (e.errorCode() == EngineErrors::RecordChanged) {
            AskReloadChangedRow();
        } else if (e.errorCode() == EngineErrors::RecordLocked) {
            Dialogs::messageDlg(LockedText, Dialogs::MsgType::Warning, Dialogs::mbOK);
        } else {
            ShowDatabaseError(e);
        }
    } catch (const std::exception &e) {
        // This handler must come after the one for EEngineError, or the error codes would not be
        // looked at.
        ShowDatabaseError(e);
    }
    return false;
}

// Offers to replace what the dialog shows by the row as stored now. Answering No leaves the
// controls and the table untouched.
void TfmBasicInf::AskReloadChangedRow()
{
    if (Dialogs::messageDlg(ChangedText, Dialogs::MsgType::Confirmation, Dialogs::mbYes | Dialogs::mbNo)
        != Dialogs::mrYes)
        return;
    try {
        DbTable *t = table();
        // After a failed save the row is back in edit state; it has to leave it before the row is
        // read anew, and the typed values are given up with it.
        if (editing())
            t->cancel();
        t->refresh();
        // What the controls are compared with is the row as it now stands.
        LoadBasicInf(CurrentBasicInf);
        LoadControls();
    } catch (const std::exception &refreshError) {
        ShowDatabaseError(refreshError);
    }
}

// --- showing and loading -----------------------------------------------------

void TfmBasicInf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Prepares the dialog at each showing: watches the table, reads the row again, loads
// CurrentBasicInf and then the controls. The last two steps belong together, because
// HasChangedSettings compares the one with the other.
void TfmBasicInf::FormShow()
{
    // The dialog can be shown many times; without dropping the former connection each showing
    // would add one more call per state change. On the first showing there is nothing to drop,
    // which does no harm.
    disconnect(m_stateConnection);
    if (DbTable *t = table())
        m_stateConnection = connect(t, &DbDataSet::stateChanged, this, &TfmBasicInf::dsBasicInfStateChange);
    // The settings as stored now, not as this PC last read them: another PC
    // may have saved them since, and what the dialog shows is what an OK
    // writes back.
    if (DbTable *t = table(); t && t->isActive() && !editing()) {
        // A failed refresh is reported but does not stop the loading, which goes on with the row
        // at hand.
        try {
            t->refresh();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    LoadBasicInf(CurrentBasicInf);
    LoadControls();
    // The signal comes only when the state changes, so the OK button and the state text are set
    // once by hand.
    dsBasicInfStateChange();
}

// Fills the controls from the row in two steps, first the values and then the rules that enable or
// rename fields by those values. An error is shown and ends the filling at that point, leaving the
// later controls as they were.
void TfmBasicInf::LoadControls()
{
    // The former value is kept and put back at the end, not simply cleared, so a caller that was
    // already busy stays so. As the exceptions are caught inside, the last line is reached after
    // an error too.
    const bool wasBusy = BusyFlag;
    BusyFlag = true;
    try {
        DbTable *t = table();
        if (!t || !t->isActive() || t->isEmpty())
            throw EDatabaseError(QStringLiteral("基本情報テーブルが開かれていません。"));
        auto f = [t](const char *name) { return t->fieldByName(QString::fromLatin1(name)); };

        CaptionGrid->setFixedColor(IniSettings
                ? IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256)
                : 12632256);

        WinSpinEdit1->SetValue(f("Starttime")->asInteger());
        CheckBox1->setChecked(f("Later")->asBoolean());
        // button gives null for an id that does not exist, so an unknown stored number leaves the
        // present choice alone.
        if (QAbstractButton *b = PrintareaButtons->button(f("Printarea")->asInteger()))
            b->setChecked(true);
        if (QAbstractButton *b = StaffSortButtons->button(f("StaffSort")->asInteger()))
            b->setChecked(true);
        SimeMonth->SetValue(f("SimeMonth")->asInteger());
        setIndex(SimeMode, f("SimeMode")->asInteger());
        setIndex(SimeDate, f("SimeDate")->asInteger());
        (f("Fixwage")->asBoolean() ? RadioButton8 : RadioButton7)->setChecked(true);
        const int cls = f("EmplTime")->asInteger();
        // A number outside 1 to 4 would index past the four buttons; the class chosen before then
        // stays selected.
        if (cls >= 1 && cls <= 4)
            RadioButton[size_t(cls - 1)]->setChecked(true);
        for (size_t i = 0; i < 4; ++i)
            ClassName[i]->setText(t->fieldByName(QStringLiteral("Allo") + QString::number(i + 1))->asString());
        // A NULL grid shows empty, never what an earlier opening left.
        const QByteArray slotBytes = f("worksch")->asBytes();
        // Every cell is written, so a shorter value clears the rest: with 96 bytes, slots 96 to
        // 119 come out empty. The cast to quint8 keeps bytes above 127 from turning negative.
        for (int c = 0; c < SlotColumns; ++c)
            TimeGrid->setCells(c, 0, c < slotBytes.size() ? QString::number(quint8(slotBytes.at(c))) : QString());
        TimeGrid->setLeftCol(0);
        TimeGrid->viewport()->update();
        setIndex(KRound1, f("KRound1")->asInteger());
        setIndex(KRound2, f("KRound2")->asInteger());
        yondakoku->setChecked(f("yondakoku")->asBoolean());
        setIndex(KRound3, f("KRound3")->asInteger());
        AutoBTimeCheckBox->setChecked(f("AutoBTime")->asBoolean());

        (f("HoliPrem")->asBoolean() ? RadioButton6 : RadioButton5)->setChecked(true);
        HoliWariFlg->setChecked(f("HoliWariFlg")->asBoolean());
        setIndex(BeamEnd, f("BeamEnd")->asInteger());

        CheckBox2->setChecked(f("FreeBool0")->asBoolean());

        ColorBox1->SetSelected(f("ShFontColor")->asInteger());
        ColorBox2->SetSelected(f("ShBackColor")->asInteger());
        ColorBox3->SetSelected(f("ShNoFontColor")->asInteger());
        ColorBox4->SetSelected(f("ShNoBackColor")->asInteger());

        setIndex(YosokuKikan, f("YosokuKikan")->asInteger());
        const int staffing = f("FreeInt1")->asInteger();
        // A stored number outside 0 to 2 falls back to the first choice, so one button is always
        // checked.
        NinjitemIndex[size_t(staffing >= 0 && staffing <= 2 ? staffing : 0)]->setChecked(true);
        enableEdit(FreeInt0, NinjitemIndex[0]->isChecked());
        enableEdit(Rate2, NinjitemIndex[1]->isChecked());

        // Has to run before the two defaults below, because it sets the text of all bound fields
        // and would overwrite them.
        loadBoundControls();
        // Columns a shop made before they existed hold NULL: their defaults
        // are shown, and stored by the first save. Opening the dialog
        // changes nothing, so it takes no lock the other PCs would meet.
        if (f("hours2")->isNull())
            hours[2]->setText(QStringLiteral("45"));
        if (f("hours3")->isNull())
            hours[3]->setText(QStringLiteral("60"));
        // Needs the four colours and the text of ShiftNoName, so it comes after both have been
        // loaded.
        repaintPreviews();

        // The rules read the radio buttons and check boxes set above, so they come last.
        // ApplyWageMode also renames the classes and may move the selected class, for example from
        // 2 to 1 under the fixed wage.
        ApplyWageMode();
        ApplyPunchMode();
        FillHourCaptions();
        ApplyStartHourLock();
        for (QLineEdit *e : {Rate3, Rate4, Rate5})
            enableEdit(e, CheckBox2->isChecked());
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    BusyFlag = wasBusy;
}

void TfmBasicInf::repaintPreviews()
{
    auto paint = [](QLabel *panel, TColor font, TColor back) {
        QPalette p = panel->palette();
        p.setColor(QPalette::WindowText, toQColor(font));
        p.setColor(QPalette::Window, toQColor(back));
        panel->setPalette(p);
    };
    paint(Panel3, ColorBox1->Selected(), ColorBox2->Selected());
    Panel4->setText(ShiftNoName->text());
    paint(Panel4, ColorBox3->Selected(), ColorBox4->Selected());
}

// The background is changed along with the state, so a field that cannot be edited is also seen to
// be grey.
void TfmBasicInf::enableEdit(QWidget *widget, bool enabled)
{
    widget->setEnabled(enabled);
    setBase(widget, enabled ? clWindow : clBtnFace);
}

// Makes the class names, the class selectors and the premium fields fit the wage mode and the
// holiday choice. It runs after loading and at each click on those buttons, and can be repeated
// without harm.
void TfmBasicInf::ApplyWageMode()
{
    const bool fixed = RadioButton8->isChecked();
    // These two labels are kept in no member and are found by object name; a changed name would
    // give null at the calls below.
    const auto labelOf = [this](const char *name) { return findChild<QLabel *>(QString::fromLatin1(name)); };
    if (fixed) {
        for (size_t i = 0; i < 4; ++i)
            ClassName[i]->setText(FixedClassNames.at(int(i)));
        // Classes 1 and 3 stay in view with their fixed names, which cannot be typed over; 2 and 4
        // are hidden a few lines down.
        ClassName[0]->setReadOnly(true);
        ClassName[2]->setReadOnly(true);
        // Only the normal and the late-night class can be painted.
        if (RadioButton[1]->isChecked() || RadioButton[3]->isChecked())
            RadioButton[0]->setChecked(true);
        for (size_t i : {size_t(1), size_t(3)}) {
            ClassName[i]->hide();
            RadioButton[i]->hide();
        }
        // WarimasiRate is only provisionally enabled here, as the holiday choice further down
        // decides about it in both modes.
        for (QLineEdit *e : {ZRate, SRate, WarimasiRate})
            enableEdit(e, true);
        labelOf("ZRateLabel")->setEnabled(true);
        labelOf("SRateLabel")->setEnabled(true);
    } else {
        DbTable *t = table();
        for (size_t i = 0; i < 4; ++i) {
            // The shop's own names come back from the row, replacing the fixed ones left by the
            // other mode. With no open row the texts stay as they are.
            if (t && t->isActive() && !t->isEmpty())
                ClassName[i]->setText(t->fieldByName(QStringLiteral("Allo") + QString::number(i + 1))->asString());
            ClassName[i]->setReadOnly(false);
            ClassName[i]->show();
            RadioButton[i]->show();
        }
        enableEdit(ZRate, false);
        enableEdit(SRate, false);
        labelOf("ZRateLabel")->setEnabled(false);
        labelOf("SRateLabel")->setEnabled(false);
    }
    // The extra rate and its option apply to holidays reckoned from the weekday wage; with the
    // separate holiday wage they go grey and the note about registering it appears.
    const bool weekday = RadioButton5->isChecked();
    HoliNote->setVisible(!weekday);
    enableEdit(WarimasiRate, weekday);
    HoliWariFlg->setEnabled(weekday);
    // Done last, so the premium page copies the names that hold for the new mode.
    for (size_t i = 0; i < 4; ++i)
        RateName[i]->setText(ClassName[i]->text());
}

// The automatic break needs both the fixed wage and four punches a day. With four punches and
// hourly wages by class, the break rounding is open but the automatic break is grey; with two
// punches all of it is grey.
void TfmBasicInf::ApplyPunchMode()
{
    const bool autoBreak = RadioButton8->isChecked() && yondakoku->isChecked();
    AutoBTimeCheckBox->setEnabled(autoBreak);
    for (QLineEdit *e : hours)
        enableEdit(e, autoBreak);
    const bool fourPunch = yondakoku->isChecked();
    Kyukei->setEnabled(fourPunch);
    KRound3->setEnabled(fourPunch);
}

// Numbers the 30 columns from the start hour. With start 5 and the wrap on, column 18 shows 23,
// column 19 shows 0 instead of 24, and the last one shows 10 instead of 34.
void TfmBasicInf::FillHourCaptions()
{
    const int start = WinSpinEdit1->text().toInt();
    const bool wrap = CheckBox1->isChecked();
    for (int c = 0; c < HourColumns; ++c) {
        int hour = start + c;
        if (wrap && hour > 23)
            hour -= 24;
        CaptionGrid->setCells(c, 0, QString::number(hour));
    }
    // The repaint is also wanted when no text changed, for the grey area depends on the print
    // range.
    CaptionGrid->viewport()->update();
}

// Tells whether saved data already relies on the start hour: planned shifts, wished shifts or
// patterns with hours. The checks stop at the first hit, so the later tables are often not
// queried.
bool TfmBasicInf::HasScheduleData() const
{
    try {
        if (!dm1)
            return false;
        return rowsOf(dm1->tbSftSpec, QStringLiteral("scheSpec")) > 0
            || rowsOf(dm1->tbSftHope, QStringLiteral("scheHope")) > 0 || CountPatternsWithHours() > 0;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        // Unknown: keep the start hour where the data can rely on it.
        return true;
    }
}

// Slots are counted from the start hour, so moving it would shift the times of all saved data; the
// field is therefore grey once any exists.
void TfmBasicInf::ApplyStartHourLock()
{
    enableEdit(WinSpinEdit1, !HasScheduleData());
}

// --- comparing and writing ---------------------------------------------------

int TfmBasicInf::checkedClass() const
{
    // Gives 1 to 4, as in the EmplTime column and in the cells of the band; 0 means that no class
    // is selected.
    for (size_t i = 0; i < 4; ++i)
        if (RadioButton[i]->isChecked())
            return int(i) + 1;
    return 0;
}

// Writes the band as text for readSlotCodes, with a comma after each slot, the last one too. If
// the first two slots have class 1 and the third is empty, it begins 1,1,, and goes on so for all
// 120.
QString TfmBasicInf::timeGridSlotList() const
{
    QString list;
    for (int c = 0; c < SlotColumns; ++c)
        list += TimeGrid->Cells(c, 0) + QLatin1Char(',');
    return list;
}

// Compares only the controls that are not bound; bound ones start the edit by themselves in
// boundControlEdited. A new control without a binding needs a line here, one in LoadControls and
// one in WriteControlValues, or its change is not noticed, shown or stored.
bool TfmBasicInf::HasChangedSettings()
{
    const TBasicInf &b = CurrentBasicInf;
    if (WinSpinEdit1->Value() != b.Starttime || CheckBox1->isChecked() != b.Later || SimeMonth->Value() != b.SimeMonth
        || SimeMode->currentIndex() != b.SimeMode || SimeDate->currentIndex() != b.SimeDate
        || PrintareaButtons->checkedId() != b.Printarea || StaffSortButtons->checkedId() != b.StaffSort
        || RadioButton8->isChecked() != b.Fixwage || checkedClass() != b.EmplTime)
        return true;
    // Under the fixed wage the fields hold the fixed names, which would always differ from the
    // shop's names, so they are left out.
    if (!RadioButton8->isChecked()) {
        const QString names[4] = {b.Allo1, b.Allo2, b.Allo3, b.Allo4};
        for (size_t i = 0; i < 4; ++i)
            if (ClassName[i]->text() != names[i])
                return true;
    }
    // Empty slots and a NULL grid both mean "no class".
    if (readSlotCodes(timeGridSlotList()) != readSlotCodes(b.worksch))
        return true;
    // Turns the three buttons into the number of FreeInt1; the same expression is used in
    // WriteControlValues, and the two have to agree.
    const int staffing = NinjitemIndex[2]->isChecked() ? 2 : NinjitemIndex[1]->isChecked() ? 1 : 0;
    return KRound1->currentIndex() != b.KRound1 || KRound2->currentIndex() != b.KRound2
        || yondakoku->isChecked() != b.yondakoku || KRound3->currentIndex() != b.KRound3
        || AutoBTimeCheckBox->isChecked() != b.AutoBTime || RadioButton6->isChecked() != b.HoliPrem
        || HoliWariFlg->isChecked() != b.HoliWariFlg || CheckBox2->isChecked() != b.FreeBool0
        || BeamEnd->currentIndex() != b.BeamEnd || YosokuKikan->currentIndex() != b.YosokuKikan
        || staffing != b.FreeInt1 || ColorBox1->Selected() != b.ShFontColor || ColorBox2->Selected() != b.ShBackColor
        || ColorBox3->Selected() != b.ShNoFontColor || ColorBox4->Selected() != b.ShNoBackColor;
}

// Puts the values of the unbound controls into the row's fields. The row must already be in edit
// state, and nothing reaches the table until SaveBasicInf posts it.
void TfmBasicInf::WriteControlValues()
{
    DbTable *t = table();
    auto f = [t](const char *name) { return t->fieldByName(QString::fromLatin1(name)); };
    // A list that shows no item leaves its column as it is.
    auto index = [&](const char *name, int value) {
        if (value >= 0)
            f(name)->setAsInteger(value);
    };
    f("Starttime")->setAsInteger(WinSpinEdit1->Value());
    f("Later")->setAsBoolean(CheckBox1->isChecked());
    f("SimeMonth")->setAsInteger(SimeMonth->Value());
    index("SimeMode", SimeMode->currentIndex());
    index("SimeDate", SimeDate->currentIndex());
    index("Printarea", PrintareaButtons->checkedId());
    index("StaffSort", StaffSortButtons->checkedId());
    f("Fixwage")->setAsBoolean(RadioButton8->isChecked());
    // With no class selected the column keeps its number, so 0 is not stored.
    if (checkedClass() > 0)
        f("EmplTime")->setAsInteger(checkedClass());
    // Leaves the shop's own names in the row while the fixed names are on show, so they are there
    // again when the mode is switched back.
    if (!RadioButton8->isChecked())
        for (size_t i = 0; i < 4; ++i)
            t->fieldByName(QStringLiteral("Allo") + QString::number(i + 1))->setAsString(ClassName[i]->text());
    // The value is written at its full length of 120 bytes, one per slot, even if the stored one
    // was shorter or NULL.
    QByteArray slotBytes(SlotColumns, '\0');
    for (int c = 0; c < SlotColumns; ++c)
        slotBytes[c] = char(quint8(textToInt(TimeGrid->Cells(c, 0))));
    f("worksch")->setAsBytes(slotBytes);
    index("KRound1", KRound1->currentIndex());
    index("KRound2", KRound2->currentIndex());
    f("yondakoku")->setAsBoolean(yondakoku->isChecked());
    index("KRound3", KRound3->currentIndex());
    f("AutoBTime")->setAsBoolean(AutoBTimeCheckBox->isChecked());
    f("HoliPrem")->setAsBoolean(RadioButton6->isChecked());
    index("BeamEnd", BeamEnd->currentIndex());
    f("FreeBool0")->setAsBoolean(CheckBox2->isChecked());
    f("HoliWariFlg")->setAsBoolean(HoliWariFlg->isChecked());
    f("ShFontColor")->setAsInteger(ColorBox1->Selected());
    f("ShBackColor")->setAsInteger(ColorBox2->Selected());
    f("ShNoFontColor")->setAsInteger(ColorBox3->Selected());
    f("ShNoBackColor")->setAsInteger(ColorBox4->Selected());
    index("YosokuKikan", YosokuKikan->currentIndex());
    f("FreeInt1")->setAsInteger(NinjitemIndex[2]->isChecked() ? 2 : NinjitemIndex[1]->isChecked() ? 1 : 0);
}

// Stores both groups of controls in one transaction and returns whether that worked. After an
// error the message has been shown and false keeps the dialog open.
bool TfmBasicInf::SaveBasicInf()
{
    DbTable *t = table();
    if (!t)
        return false;
    try {
        // Leaving this block by an error rolls back, which puts the row back
        // into edit state with the values typed, its lock still held.
        DbTransaction transaction(*t->database());
        // Called even though the row is normally in edit state already, so that the fields can be
        // written in any case.
        t->edit();
        writeBoundValues();
        WriteControlValues();
        // The order matters: values that do not fit throw before the post, and the views are
        // invalidated only after the commit, so a save that is rolled back does not touch them.
        t->post();
        transaction.commit(true);
        InvalidateViews();
        return true;
    } catch (const std::exception &e) {
        // Another PC wrote the row while this one's lock was away with a
        // lost server connection: the typed values cannot go over it.
        const auto *engineError = dynamic_cast<const EEngineError *>(&e);
        // The code is looked up by a cast because this one handler also receives the plain errors
        // from writeBoundValues, which carry no engine code.
        if (engineError && engineError->errorCode() == EngineErrors::RecordChanged)
            AskReloadChangedRow();
        else if (!ShowSaveRefusedByLock(e, true))
            ShowDatabaseError(e);
        // The transaction object went out of scope before the handler ran, so the rollback is over
        // by the time a message box waits for the user.
        return false;
    }
}

// Closes the dialog only if there was nothing to save or the save worked; otherwise the user can
// correct the values and press OK again.
void TfmBasicInf::accept()
{
    if (editing() && !SaveBasicInf())
        return;
    QDialog::accept();
}

// Also reached by Esc and the window's close button, which QDialog passes here, so the row does
// not stay in edit state on those ways out. An error while cancelling is shown, yet the dialog
// still closes.
void TfmBasicInf::reject()
{
    if (editing()) {
        try {
            table()->cancel();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    QDialog::reject();
}

// --- time grid and small handlers --------------------------------------------

void TfmBasicInf::paintSlot(int col)
{
    // The button of the press decides for the whole drag: left writes the selected class, right
    // empties the slot. With no class selected the left button changes nothing.
    if (m_paintButton == Qt::LeftButton) {
        const int cls = checkedClass();
        if (cls > 0)
            TimeGrid->setCells(col, 0, QString::number(cls));
    } else if (m_paintButton == Qt::RightButton) {
        TimeGrid->setCells(col, 0, QString());
    }
    TimeGrid->InvalidateCell(col, 0);
}

// Starts a drag and paints the slot under the pointer. Other buttons are ignored and do not
// disturb a drag in progress.
void TfmBasicInf::TimeGridMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    m_paintButton = button;
    // -1 stands for no slot painted yet, so the first slot is not joined to the place where the
    // last drag ended. If the press hits no cell it stays -1, and TimeGridMouseMove ignores the
    // drag.
    m_paintCol = -1;
    int col = -1, row = -1;
    TimeGrid->MouseToCell(x, y, col, row);
    if (col < 0 || row < 0)
        return;
    if (button == Qt::RightButton)
        TimeGrid->setCol(col);
    PaintDraggedSlots(m_paintCol, col, [this](int c) { paintSlot(c); });
}

void TfmBasicInf::TimeGridMouseMove(int x)
{
    if (m_paintButton == Qt::NoButton || m_paintCol < 0)
        return;
    // The band is one thin row: a pointer drifting above or below it, or
    // running past its ends, still paints along it up to the end slot.
    const QRect first = TimeGrid->CellRect(0, 0);
    // The two end cells mark the range to which the pointer's x is clamped.
    const QRect last = TimeGrid->CellRect(TimeGrid->ColCount() - 1, 0);
    int col = -1, row = -1;
    // The height is taken from the middle of the row, whatever the pointer's own is. A pointer 30
    // pixels left of the band is read as being on slot 0, one beyond the right end as on slot 119.
    TimeGrid->MouseToCell(std::clamp(x, first.left(), last.right()), first.center().y(), col, row);
    if (col < 0 || row < 0)
        return;
    // Moves come several slots apart on an ordinary drag: every slot the
    // pointer crossed since the last one is painted, none left white.
    PaintDraggedSlots(m_paintCol, col, [this](int c) { paintSlot(c); });
}

// The release of any button ends the drag. The comparison with the stored settings is made once
// here, not for each slot painted.
void TfmBasicInf::TimeGridMouseUp()
{
    if (m_paintButton == Qt::NoButton)
        return;
    // Cleared before changeTest, which may open a message box; mouse moves handled while that
    // waits would otherwise go on painting.
    m_paintButton = Qt::NoButton;
    changeTest();
}

// Handles the mouse on widgets that have no suitable signal: the label that swaps the name panels
// and the name fields that select a class.
bool TfmBasicInf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label15 && event->type() == QEvent::MouseButtonRelease) {
        // Label15MouseUp: with Ctrl held the hidden sub-names come into view.
        if (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier) {
            // isHidden is asked instead of isVisible because it tells the panel's own setting,
            // even if a parent is not on screen. The sub-name panel gets the opposite state, so
            // the two take turns in their cell.
            const bool show = Panel2->isHidden();
            Panel2->setVisible(show);
            if (QWidget *sub = findChild<QWidget *>(QStringLiteral("SubAlloPanel")))
                sub->setVisible(!show);
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        // Edit8Click .. Edit11Click: a class name selects its class.
        for (size_t i = 0; i < 4; ++i) {
            // Under the fixed wage the selectors of classes 2 and 4 are hidden, but their names
            // can still be pressed on the premium page; this test keeps such a press from
            // selecting a class that cannot be painted.
            if ((watched == ClassName[i] || watched == RateName[i]) && !RadioButton[i]->isHidden()) {
                RadioButton[i]->setChecked(true);
                // setChecked does not emit idClicked, so the check for changes has to be called
                // here.
                changeTest();
                break;
            }
        }
    }
    // The event is passed on in every case, so the field still gets the press and can place its
    // cursor.
    return QDialog::eventFilter(watched, event);
}
