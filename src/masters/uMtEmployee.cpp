/*
 * Shows and edits employees on a list page and a detail page, both driven by one live query on
 * Employee1, while a second query fetches the wage periods of the current employee into a plain
 * string grid. Field edits sit in the dataset's edit buffer and wage edits sit in grid cells, so
 * saving posts the record and rewrites the wage rows together in one transaction. Moving,
 * inserting, searching, sorting and filtering first go through ConfirmPendingEdits, and their
 * action stops when it returns false. A record change in browse state reloads wage rows, date
 * pickers and photo; m_saving and m_loadingPickers hold back these reactions while the code itself
 * changes the data.
 */
#include "masters/uMtEmployee.h"

#include "controls/DBCtrls.h"
#include "controls/DBGridEx.h"
#include "controls/DateEntry.h"
#include "controls/GridUtils.h"
#include "controls/LabelBtn.h"
#include "controls/StrGridEx.h"
#include "controls/StrGridExEditor.h"
#include "core/ColorUtils.h"
#include "core/DatabaseChecks.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/Globals.h"
#include "core/Lookups.h"
#include "core/OperatorPassword.h"
#include "core/RowsAfterLeaving.h"
#include "core/SmallRoutines.h"
#include "core/udm1.h"
#include "masters/uMtEmployeeReports.h"
#include "masters/uMtEmployeeWage.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "shell/uAMain.h"
#include "shell/uSearch.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// Set by the constructor and emptied by the destructor, there only if it still points to the
// instance being destroyed.
TfmMtEmployee *fmMtEmployeeForm = nullptr;

namespace {

// The settings section that holds BorderColor, EmployFilter and AutoPost.
const QString DisplaySection = QStringLiteral("Display");

// Returns the widget in its own type, so that creating, naming and assigning fit into one
// expression. Some names are looked up again later with findChild, such as "Panel6" in
// ApplySettings, so a renamed widget has to be renamed there too.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Writes one panel of the main window's status bar; without a main window it does nothing, so
// callers need no check of their own.
void setPanel(int index, const QString &text)
{
    if (fmAMain)
        fmAMain->setPanelText(index, text);
}

// Insert counts as editing as well as Edit, because both hold values that are not stored yet. A
// null dataset counts as not editing.
bool editingState(DbDataSet *ds)
{
    return ds && (ds->state() == DbState::Edit || ds->state() == DbState::Insert);
}

// Which keys a code, password or number box takes; every other character
// is dropped.
bool keyAllowed(const QString &text, bool numbersOnly)
{
    // Keys such as the arrows and Shift carry no text and have to reach the box.
    if (text.isEmpty())
        return true;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Control characters pass, so Backspace, Enter and Ctrl combinations keep working: Ctrl+C,
        // for example, arrives as character 3.
        if (u == 8 || u == 13 || u < 0x20 || u == 0x7f)
            continue;
        if (u >= '0' && u <= '9')
            continue;
        // With numbersOnly a hyphen is taken beside the digits, so "03-1234" can be typed;
        // otherwise ASCII letters are. The comparisons cover ASCII only, so the full-width digit
        // "１" is refused in both modes.
        if (numbersOnly ? u == '-' : ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
            continue;
        return false;
    }
    return true;
}

// A photo as stored: the picture fitted into 150 x 150 pixels (the longer
// side 150), as BMP bytes.
QByteArray fittedPhoto(const QImage &image)
{
    // The four values go in as the 150 x 150 box and are adjusted by FitImageRect to the picture's
    // proportions; width and height are then read back as differences.
    int l = 0, t = 0, r = 150, b = 150;
    if (!FitImageRect(l, t, r, b, image.width(), image.height(), false))
        throw Exception(QStringLiteral("image"));
    // A very long, thin picture can shrink to less than one pixel on its short side: 3000 x 10
    // would give 150 x 0.5. At least one pixel is kept, since an image scaled to zero is null and
    // could not be saved.
    const QSize size(std::max(1, r - l), std::max(1, b - t));
    // The proportions are settled in size already, so the scaling may ignore the aspect ratio.
    // RGB32 has no transparency, which leaves a plain picture for the BMP.
    QImage fitted
        = image.convertToFormat(QImage::Format_RGB32).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed write is thrown like an unreadable picture; Button1Click turns both into the same
    // message and leaves the record untouched.
    if (!fitted.save(&buffer, "BMP"))
        throw Exception(QStringLiteral("image"));
    return bytes;
}

// Why a 退職日 before a day with punches is not stored, and what to do.
QString punchAfterLeavingRefusal(const QDate &leaving, const QDate &punched)
{
    // Used for the check before the save and for the one inside its transaction, so both refusals
    // read the same to the user.
    return PunchAfterLeavingText(leaving, punched)
        + QStringLiteral("。\n退職日は打刻のある最後の日 %1 以降にしてください。登録していません。")
              .arg(punched.toString(QStringLiteral("yyyy/MM/dd")));
}

// A save refused for what it found inside its transaction, said as it is.
struct ELedgerRefusal : std::exception
{
    // The Japanese message travels as a QString beside what(), which can return only narrow
    // characters. The catch block in SaveEmployee recognises the type and shows this text instead
    // of a database error.
    explicit ELedgerRefusal(QString why) : text(std::move(why)) { }
    const char *what() const noexcept override { return "ledger save refused"; }
    QString text;
};

} // namespace

// Builds the queries, the two pages and the connections, but opens no table: that waits for
// FormShow, when the screen is first shown. The retired filter only gets its text here and is
// switched on or off by ApplyRetiredFilter.
TfmMtEmployee::TfmMtEmployee(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmMtEmployee"));
    setWindowTitle(QStringLiteral("従業員台帳"));
    fmMtEmployeeForm = this;

    // Without the data module the queries are created on a null database, so the screen can still
    // be constructed.
    DbDatabase *db = dm1 ? dm1->dbDatabase1 : nullptr;
    tbEmployee = new DbQuery(db, this);
    tbEmployee->setObjectName(QStringLiteral("tbEmployee"));
    tbEmployee->setRequestLive(true);
    // An employee without a status is not retired: the filter's comparison
    // alone is false for NULL.
    tbEmployee->setFilter(QStringLiteral("RetiCls <> '退職' OR RetiCls = NULL"));
    // Age is worked out from Birthday for today's date and is not a column of Employee1. A
    // negative result from AgeOn gives a null, so the list shows an empty cell instead of a
    // number.
    tbEmployee->addCalculatedField(QStringLiteral("Age"), DbFieldType::Integer,
        [](const std::function<QVariant(const QString &)> &valueOf) -> QVariant {
            const QVariant b = valueOf(QStringLiteral("Birthday"));
            const int age = AgeOn(b.toDate(), Clock::today());
            return age < 0 ? QVariant() : QVariant(age);
        });
    tbPaySalary = new DbQuery(db, this);
    tbPaySalary->setObjectName(QStringLiteral("tbPaySalary"));
    tbPaySalary->setRequestLive(true);
    // The wage periods of one employee, oldest first. The Code parameter is set by
    // dsEmployeeDataChange, which closes and reopens this query for the current record.
    tbPaySalary->add(QStringLiteral("SELECT *"));
    tbPaySalary->add(QStringLiteral("FROM Employee2"));
    tbPaySalary->add(QStringLiteral("WHERE  Code=:Code "));
    tbPaySalary->add(QStringLiteral("ORDER BY Payday"));
    dsEmployee = new TDataSource(tbEmployee, this);
    dsEmployee->setObjectName(QStringLiteral("dsEmployee"));
    // A refused dsEmployee->Edit() is explained to the user here, which is why callers of
    // putIntoEdit simply stop when it returns false.
    dsEmployee->OnEditError = [this](DbDataSet *, const std::exception &e) { tbEmployeeEditError(e); };

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    ActionToolBar1 = named(new QToolBar(this), "ActionToolBar1");
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates an action, stores it in its member and appends it to the toolbar, so the order of
    // the calls below is the order of the buttons.
    auto act = [this](QAction *&member, const char *name, const QString &caption) {
        member = new QAction(caption, this);
        member->setObjectName(QString::fromLatin1(name));
        ActionToolBar1->addAction(member);
        return member;
    };
    act(eAddcopy, "eAddcopy", QStringLiteral("ｺﾋﾟｰ新規"));
    act(eInsert, "eInsert", QStringLiteral("新規"));
    eInsert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    eInsert->setToolTip(QStringLiteral("新規挿入"));
    act(eDelete, "eDelete", QStringLiteral("削除"));
    eDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ActionToolBar1->addSeparator();
    act(eFirst, "eFirst", QStringLiteral("最初のレコード"));
    act(ePrior, "ePrior", QStringLiteral("前のレコード"));
    act(eNext, "eNext", QStringLiteral("次のレコード"));
    act(eLast, "eLast", QStringLiteral("最後のレコード"));
    ActionToolBar1->addSeparator();
    act(eSearch, "eSearch", QStringLiteral("検索"));
    eSearch->setToolTip(QStringLiteral("従業員を検索します。"));
    for (QAction *a : {eAddcopy, eInsert, eDelete, eFirst, ePrior, eNext, eLast, eSearch})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    top->addWidget(ActionToolBar1);

    NewCopyLabel = named(new QFrame(this), "NewCopyLabel");
    NewCopyLabel->setAutoFillBackground(true);
    {
        QPalette pal = NewCopyLabel->palette();
        pal.setColor(QPalette::Window, toQColor(0x95CAFF));
        NewCopyLabel->setPalette(pal);
        auto *row = new QHBoxLayout(NewCopyLabel);
        row->setContentsMargins(6, 2, 6, 2);
        row->addWidget(new QLabel(QStringLiteral("　コピー新規"), NewCopyLabel));
        // dsEmployeeStateChange finds these labels again by the name "DBText_" plus the field and
        // fills them from its own list of the same three fields. Both lists have to change
        // together.
        for (const char *f : {"Code", "Name", "Employ"}) {
            auto *t = new QLabel(NewCopyLabel);
            t->setObjectName(QStringLiteral("DBText_") + QString::fromLatin1(f));
            row->addWidget(t);
        }
        row->addStretch();
    }
    NewCopyLabel->hide();
    top->addWidget(NewCopyLabel);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    auto *listPage = named(new QWidget, "TabSheet2");
    auto *detailPage = named(new QWidget, "TabSheet4");
    PageControl1->addTab(listPage, QStringLiteral("一覧表"));
    PageControl1->addTab(detailPage, QStringLiteral("明細"));
    top->addWidget(PageControl1, 1);
    buildList(listPage);
    buildDetail(detailPage);

    // These connections are made after both pages are built, because the handlers reach into
    // widgets of either page; AdjustLayout, for one, sizes SalaryGrid, EmpBasePanel and DBGridEx1.
    connect(tbEmployee, &DbDataSet::stateChanged, this, [this] { dsEmployeeStateChange(); });
    // A change to one field names that field and is passed over. Without a field the record itself
    // may have changed, and then the wage rows, pickers and photo have to follow.
    connect(dsEmployee, &TDataSource::DataChange, this, [this](DbField *field) {
        if (!field)
            dsEmployeeDataChange();
    });
    // Changing between list and detail also brings the detail page back to its first tab, whatever
    // tab was open before.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        PageControl2->setCurrentIndex(0);
        AdjustLayout();
    });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] { AdjustLayout(); });
    // activated and clicked are sent for the user's own actions only. Setting the box from code,
    // as ApplySettings does with CheckBox1, therefore causes no reload and no question.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox1Select(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(eAddcopy, &QAction::triggered, this, [this] { eAddcopyExecute(); });
    connect(eInsert, &QAction::triggered, this, [this] { eInsertExecute(); });
    connect(eDelete, &QAction::triggered, this, [this] { eDeleteExecute(); });
    // The four navigation actions share one method; the number picks first, prior, next or last.
    connect(eFirst, &QAction::triggered, this, [this] { eFirstExecute(1); });
    connect(ePrior, &QAction::triggered, this, [this] { eFirstExecute(2); });
    connect(eNext, &QAction::triggered, this, [this] { eFirstExecute(3); });
    connect(eLast, &QAction::triggered, this, [this] { eFirstExecute(4); });
    connect(eSearch, &QAction::triggered, this, [this] { eSearchExecute(); });

    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
}

TfmMtEmployee::~TfmMtEmployee()
{
    // The globals are emptied only when they point to this instance, so destroying an old screen
    // does not disconnect a newer one.
    if (fmMtEmployeeForm == this)
        fmMtEmployeeForm = nullptr;
    // The second global has the service base type, so this object is compared through that base.
    if (fmMtEmployee == static_cast<TfmMtEmployeeService *>(this))
        fmMtEmployee = nullptr;
}

// --- building the screen --------------------------------------------------------

void TfmMtEmployee::buildList(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    auto *bar = named(new QWidget(page), "Panel6");
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    ComboBox1 = named(new QComboBox(bar), "ComboBox1");
    // The position in this list is the order number given to ReopenEmployees: 0 sorts by code, 1
    // by furigana, 2 by birthday. Rearranging the items means rearranging its switch.
    ComboBox1->addItems({QStringLiteral("社員番号順"), QStringLiteral("フリガナ順"), QStringLiteral("生年月日順")});
    ComboBox1->setCurrentIndex(0);
    CheckBox1 = named(new QCheckBox(QStringLiteral("退職者非表示"), bar), "CheckBox1");
    h->addWidget(ComboBox1);
    h->addWidget(CheckBox1);
    h->addStretch();
    v->addWidget(bar);
    DBGridEx1 = named(new TDBGridEx(page), "DBGridEx1");
    QList<TColumn> columns;
    const auto column = [&](const char *field, const char *title, int width, TAlignment align = taLeftJustify) {
        TColumn c;
        c.FieldName = QString::fromLatin1(field);
        c.Title.Caption = QString::fromUtf8(title);
        c.Title.Alignment = taCenter;
        c.Width = width;
        c.Alignment = align;
        columns << c;
    };
    // The order matters beyond the look: listCellColors recognises the status column by its
    // position 10, and AdjustLayout has a table of eleven widths in the same order.
    column("Code", "社員番号", 82);
    column("Name", "社員名", 99);
    column("Furigana", "フリガナ", 90);
    column("Age", "年齢", 32, taCenter);
    column("Sex", "性別", 32, taCenter);
    column("Tel", "電話番号", 90);
    column("SecName", "部門", 76);
    column("AffName", "所属", 76);
    column("WorkName", "作業", 76);
    column("Employ", "社員区分", 75);
    column("RetiCls", "在籍", 51);
    DBGridEx1->setColumns(columns);
    DBGridEx1->setDataSet(tbEmployee);
    DBGridEx1->OnDrawColumnCell = [this](TDBGridEx *, int row, int col, const TColumn &, bool selected,
                                      TDBGridCellColors &colors) { listCellColors(row, col, selected, colors); };
    // Moving to another employee resolves a pending edit first, as the
    // navigation actions do.
    DBGridEx1->BeforeRecordMove = [this](TDBGridEx *) { return ConfirmPendingEdits(); };
    connect(DBGridEx1, &QAbstractItemView::doubleClicked, this, [this] {
        PageControl1->setCurrentIndex(1);
        PageControl2->setCurrentIndex(0);
    });
    v->addWidget(DBGridEx1, 1);
}

// Edits, combo boxes, the memo, the check box and the radio group are bound to fields through
// dsEmployee. The three date pickers are not: ShowDatesAndPhoto loads them and
// DateTimePickerChange writes the user's choice into the field.
void TfmMtEmployee::buildDetail(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    PageControl2 = named(new QTabWidget(page), "PageControl2");
    v->addWidget(PageControl2);
    auto *personal = named(new QWidget, "TabSheet1");
    auto *wages = named(new QWidget, "TabSheet3");
    PageControl2->addTab(personal, QStringLiteral("従業員"));
    PageControl2->addTab(wages, QStringLiteral("賃金"));

    auto *scroll = new QScrollArea(personal);
    // The panel keeps its own size and the area scrolls over it; resizing it to the viewport would
    // squeeze the controls on a small display.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setFrameShape(QFrame::NoFrame);
    (new QVBoxLayout(personal))->addWidget(scroll);
    EmpBasePanel = named(new QWidget, "EmpBasePanel");
    EmpBasePanel->setAutoFillBackground(true);
    {
        QPalette pal = EmpBasePanel->palette();
        pal.setColor(QPalette::Window, Qt::white);
        EmpBasePanel->setPalette(pal);
    }
    scroll->setWidget(EmpBasePanel);
    auto *g = new QGridLayout(EmpBasePanel);
    // The panel takes the size its controls ask for whenever they change
    // (style, font): the scroll area then reaches every one of them.
    g->setSizeConstraint(QLayout::SetFixedSize);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(4);

    const auto edit = [this](TDBEdit *&member, const char *name, const char *field) {
        member = named(new TDBEdit(EmpBasePanel), name);
        member->setDataSource(dsEmployee);
        member->setDataField(QString::fromLatin1(field));
        return member;
    };
    // With free set, a name outside the list can be typed. The four boxes created with an empty
    // list get their entries from FillListBoxes.
    const auto combo
        = [this](TDBComboBox *&member, const char *name, const char *field, bool free, const QStringList &items) {
              member = named(new TDBComboBox(EmpBasePanel), name);
              member->setEditable(free);
              member->addItems(items);
              member->setDataSource(dsEmployee);
              member->setDataField(QString::fromLatin1(field));
              return member;
          };
    const auto picker = [this](QDateEdit *&member, const char *name) {
        member = named(new TDateEntry(EmpBasePanel), name);
        member->setCalendarPopup(true);
        member->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        member->setMinimumDate(QDate(1900, 1, 1));
        QDateEdit *p = member;
        // setPickerDate raises m_loadingPickers while it loads a record's date. Without that
        // check, browsing from one employee to the next would put every record with a different
        // date into edit.
        connect(member, &QDateEdit::dateChanged, this, [this, p] {
            if (!m_loadingPickers)
                DateTimePickerChange(p);
        });
        return member;
    };
    // Blue marks 社員番号 and 社員名, the two fields SaveEmployee refuses to leave empty.
    const auto label = [this](const char *text, bool blue = false) {
        auto *l = new QLabel(QString::fromUtf8(text), EmpBasePanel);
        if (blue) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, Qt::blue);
            l->setPalette(pal);
        }
        return l;
    };

    // Each label starts a new row with ++row and its control then uses the same row, so a new
    // field is added as a pair of calls.
    int row = 0;
    g->addWidget(label("社員番号", true), row, 0);
    g->addWidget(edit(DBEdit1, "DBEdit1", "Code"), row, 1);
    g->addWidget(label("社員名", true), ++row, 0);
    g->addWidget(edit(DBEdit20, "DBEdit20", "Name"), row, 1);
    g->addWidget(label("フリガナ"), ++row, 0);
    g->addWidget(edit(DBEdit21, "DBEdit21", "Furigana"), row, 1);
    g->addWidget(label("生年月日"), ++row, 0);
    g->addWidget(picker(DateTimePicker2, "DateTimePicker2"), row, 1);
    g->addWidget(label("性別"), ++row, 0);
    g->addWidget(combo(DBComboBox4, "DBComboBox4", "Sex", false, {QStringLiteral("男"), QStringLiteral("女")}), row, 1);
    g->addWidget(label("血液型"), ++row, 0);
    g->addWidget(
        combo(DBComboBox2, "DBComboBox2", "Bloodtype", false,
            {QStringLiteral("Ａ型"), QStringLiteral("Ｂ型"), QStringLiteral("Ｏ型"), QStringLiteral("ＡＢ型")}),
        row, 1);
    g->addWidget(label("社員区分"), ++row, 0);
    g->addWidget(combo(DBComboBox8, "DBComboBox8", "Employ", true, {}), row, 1);
    g->addWidget(label("部門"), ++row, 0);
    g->addWidget(combo(DBComboBox5, "DBComboBox5", "SecName", true, {}), row, 1);
    g->addWidget(label("所属"), ++row, 0);
    g->addWidget(combo(DBComboBox6, "DBComboBox6", "AffName", true, {}), row, 1);
    g->addWidget(label("作業"), ++row, 0);
    g->addWidget(combo(DBComboBox7, "DBComboBox7", "WorkName", true, {}), row, 1);
    LabelBtn2 = named(new TLabelBtn(EmpBasePanel), "LabelBtn2");
    LabelBtn2->setCaption(QStringLiteral("パスワード"));
    g->addWidget(LabelBtn2, ++row, 0);
    g->addWidget(edit(DBEdit7, "DBEdit7", "UsrPassword"), row, 1);
    g->addWidget(label("入社日"), ++row, 0);
    g->addWidget(picker(DateTimePicker3, "DateTimePicker3"), row, 1);
    g->addWidget(label("退職日"), ++row, 0);
    g->addWidget(picker(DateTimePicker4, "DateTimePicker4"), row, 1);
    DBRadioGroup1 = named(new TDBRadioGroup(EmpBasePanel), "DBRadioGroup1");
    DBRadioGroup1->setTitle(QStringLiteral("在籍区分"));
    // These words are the values stored in RetiCls and compared by the retired filter and by the
    // save. Index 2, 退職, is also tested by number when the leaving-day picker is shown, so the
    // order has to stay.
    DBRadioGroup1->setItems({QStringLiteral("在職"), QStringLiteral("休職"), QStringLiteral("退職")});
    // In one row: the whole column stays within a small display.
    DBRadioGroup1->setColumns(3);
    DBRadioGroup1->setDataSource(dsEmployee);
    DBRadioGroup1->setDataField(QStringLiteral("RetiCls"));
    g->addWidget(DBRadioGroup1, ++row, 0, 1, 2);
    LabelBtn1 = named(new TLabelBtn(EmpBasePanel), "LabelBtn1");
    LabelBtn1->setCaption(QStringLiteral("UID　クリア"));
    g->addWidget(LabelBtn1, ++row, 0);
    g->addWidget(edit(DBEdit2, "DBEdit2", "CardUID"), row, 1);
    // The card UID cannot be typed here; LabelBtn1 is the control on this panel that changes it,
    // by clearing it.
    DBEdit2->setReadOnly(true);
    {
        QPalette pal = DBEdit2->palette();
        pal.setColor(QPalette::Base, toQColor(0xE6E6E6));
        DBEdit2->setPalette(pal);
    }

    // Right column: address, contact, commuting, note and photo.
    int r = 0;
    g->addWidget(label("郵便番号"), r, 2);
    g->addWidget(edit(DBEdit13, "DBEdit13", "ZipCode"), r, 3);
    g->addWidget(label("都道府県"), ++r, 2);
    g->addWidget(edit(DBEdit14, "DBEdit14", "Address0"), r, 3);
    g->addWidget(label("住所(1)"), ++r, 2);
    g->addWidget(edit(DBEdit15, "DBEdit15", "Address1"), r, 3);
    g->addWidget(label("住所(2)"), ++r, 2);
    g->addWidget(edit(DBEdit16, "DBEdit16", "Address2"), r, 3);
    g->addWidget(label("電話番号"), ++r, 2);
    g->addWidget(edit(DBEdit23, "DBEdit23", "Tel"), r, 3);
    g->addWidget(label("FAX番号"), ++r, 2);
    g->addWidget(edit(DBEdit18, "DBEdit18", "Fax"), r, 3);
    g->addWidget(label("携帯番号"), ++r, 2);
    g->addWidget(edit(DBEdit22, "DBEdit22", "Portable"), r, 3);
    g->addWidget(label("メールアドレス"), ++r, 2);
    g->addWidget(edit(DBEdit17, "DBEdit17", "eMail"), r, 3);
    DBCheckBox1 = named(new TDBCheckBox(EmpBasePanel), "DBCheckBox1");
    DBCheckBox1->setText(QStringLiteral("メール送信対象"));
    DBCheckBox1->setDataSource(dsEmployee);
    DBCheckBox1->setDataField(QStringLiteral("eMailchk"));
    g->addWidget(DBCheckBox1, ++r, 3);
    g->addWidget(label("通勤手段"), ++r, 2);
    g->addWidget(
        combo(DBComboBox1, "DBComboBox1", "ClsTraffic", true,
            {QStringLiteral("電車"), QStringLiteral("バス"), QStringLiteral("乗用車"), QStringLiteral("自家用車"),
                QStringLiteral("営業車"), QStringLiteral("自転車"), QStringLiteral("徒歩"), QStringLiteral("その他")}),
        r, 3);
    g->addWidget(label("通勤時間"), ++r, 2);
    g->addWidget(combo(DBComboBox3, "DBComboBox3", "Commtime", true,
                     {QStringLiteral("10分"), QStringLiteral("30分"), QStringLiteral("60分"), QStringLiteral("90分"),
                         QStringLiteral("120分"), QStringLiteral("1時間"), QStringLiteral("1時間30分"),
                         QStringLiteral("2時間")}),
        r, 3);
    g->addWidget(label("通勤区間"), ++r, 2);
    g->addWidget(edit(DBEdit19, "DBEdit19", "CommSection"), r, 3);
    g->addWidget(label("備考"), ++r, 2);
    DBMemo1 = named(new TDBMemo(EmpBasePanel), "DBMemo1");
    DBMemo1->setWantReturns(false);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setDataSource(dsEmployee);
    DBMemo1->setDataField(QStringLiteral("Note"));
    DBMemo1->setFixedHeight(80);
    g->addWidget(DBMemo1, r, 3, 3, 1);

    auto *photoBox = named(new QGroupBox(QStringLiteral("写真"), EmpBasePanel), "PhotoPanel");
    auto *pv = new QVBoxLayout(photoBox);
    Image1 = named(new QLabel(photoBox), "Image1");
    Image1->setFixedSize(150, 150);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Box);
    pv->addWidget(Image1, 0, Qt::AlignHCenter);
    auto *pb = new QHBoxLayout;
    Button1 = named(new QPushButton(QStringLiteral("読込"), photoBox), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("クリア"), photoBox), "Button2");
    pb->addWidget(Button1);
    pb->addWidget(Button2);
    pv->addLayout(pb);
    g->addWidget(photoBox, 0, 4, 8, 1, Qt::AlignTop);
    for (int c : {1, 3})
        g->setColumnMinimumWidth(c, 200);
    EmpBasePanel->adjustSize();

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    LabelBtn1->OnClick = [this](QObject *) { LabelBtn1MouseUp(); };
    LabelBtn2->OnClick = [this](QObject *) { LabelBtn2Click(); };
    connect(DBRadioGroup1, &TDBRadioGroup::Change, this, [this] { DBRadioGroup1Change(); });
    // These boxes send their events through eventFilter, which limits the keys they take. DBEdit13
    // is also watched for focus, to start the address lookup. A box handled there but not listed
    // here would go unfiltered.
    for (TDBEdit *e : {DBEdit1, DBEdit7, DBEdit13, DBEdit23, DBEdit18, DBEdit22})
        e->installEventFilter(this);

    buildWageTab(wages);
}

// The grid shows one row per wage period. Cells beyond the shown columns carry the amounts of both
// the weekday and the holiday view together with the conversion inputs, so one row holds all that
// writeWageRows stores for a period.
void TfmMtEmployee::buildWageTab(QWidget *page)
{
    auto *v = new QVBoxLayout(page);
    auto *h = new QHBoxLayout;
    RadioButton1 = named(new QRadioButton(QStringLiteral("平日賃金"), page), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("休日賃金"), page), "RadioButton2");
    RadioButton1->setChecked(true);
    h->addWidget(RadioButton1);
    h->addWidget(RadioButton2);
    h->addWidget(new QLabel(QStringLiteral("交通費は平日・休日同じとします。"), page));
    h->addStretch();
    v->addLayout(h);

    SalaryGrid = named(new TStrGridEx(page), "SalaryGrid");
    SalaryGrid->setColCount(WageGridCell::Shown);
    SalaryGrid->setFixedCols(0);
    SalaryGrid->setFixedRows(1);
    SalaryGrid->setRowCount(2);
    // Tab moves from cell to cell, as in a sheet: the pay date, then the rates.
    SalaryGrid->setOptions(SalaryGrid->Options() | goEditing | goColSizing | goTabs);
    static const char *captions[]
        = {"適用開始日", "時間1", "時間2", "時間3", "時間4", "日給", "交通費", "他手当", "備考"};
    static const int widths[] = {90, 70, 70, 70, 70, 70, 70, 70, 164};
    // Shown must not exceed the nine entries of captions and widths, or this loop reads past their
    // ends.
    for (int c = 0; c < WageGridCell::Shown; ++c) {
        TGridColumn *col = SalaryGrid->GridColumns()->GetItem(c);
        col->setCaption(QString::fromUtf8(captions[c]));
        col->setWidth(widths[c]);
        // The start date opens a calendar and the last column is free text with Japanese input;
        // the columns between are whole numbers shown with thousands separators, so 1200 appears
        // as 1,200.
        if (c == 0) {
            col->setAlignment(taCenter);
            col->setButtonStyle(cbsCalendar);
        } else if (c == 8) {
            col->setAlignment(taLeftJustify);
            col->setImeMode(imHira);
        } else {
            col->setDataType(dtInteger);
            col->setDisplayMask(QStringLiteral("#,###"));
        }
    }
    // The text is remembered when the cell is about to be edited, both to recognise a real change
    // and to put it back if the edit is refused.
    SalaryGrid->OnGetEditText = [this](TStrGridEx *, int, int, QString &value) { CellTextBeforeEdit = value; };
    SalaryGrid->OnSetEditText = [this](TStrGridEx *grid, int col, int row, const QString &value) {
        // Unchanged text asks for nothing, and once the record is being edited there is no need to
        // ask again for each key.
        if (value == CellTextBeforeEdit || editingState(tbEmployee))
            return;
        // LoadWageGrid raises this counter. The same number after a refusal means the grid was not
        // read again, so the old text has to be put back by hand; a higher number means the cell
        // already shows fresh data.
        const int loads = m_wageGridLoads;
        if (putIntoEdit())
            return;
        // Refused (another PC edits or changed the employee): the key that
        // asked goes nowhere, nor do the keys typed while the question was
        // up. The cell shows what is stored: as before the key, or as read
        // again when the user chose to see the other PC's change.
        if (m_wageGridLoads == loads)
            grid->setCells(col, row, CellTextBeforeEdit);
        // The open editor still holds the refused key, so it is refilled from the cell before it
        // is hidden.
        if (TInplaceEdit3D *editor = grid->EditorMode() ? grid->InplaceEditor() : nullptr) {
            editor->UpdateContents();
            grid->HideEditor();
        }
    };
    // A click or a key move of the current cell: the conversion shows the
    // wage row being worked on, as its inputs are written back into it.
    SalaryGrid->OnClick = [this](TStrGridEx *) { LoadPayConversion(); };
    // A click on the empty area below the rows starts a new period there.
    SalaryGrid->OnMouseDown = [this](TStrGridEx *grid, Qt::MouseButton button, Qt::KeyboardModifiers, int, int y) {
        // When the last row has no rectangle on the screen there is no area below it, and the
        // click starts nothing.
        const QRect last = grid->CellRect(grid->LeftCol(), grid->RowCount() - 1);
        if (button == Qt::LeftButton && !last.isEmpty() && y > last.bottom())
            ePayInsertExecute();
    };
    SalaryGrid->OnDrawCell
        = [](TStrGridEx *grid, QPainter &canvas, int col, int row, const QRect &rect, TGridDrawState) {
              // The four rate captions on their own colours; the rest as drawn.
              if (row != 0 || col < 1 || col > 4)
                  return;
              // One fill for each of the columns 1 to 4, hence the index col - 1.
              static const TColor fills[] = {0xDFC220, 0x00B0B0, 0x0080FF, 0xB36464};
              canvas.fillRect(rect, toQColor(fills[col - 1]));
              canvas.setPen(Qt::white);
              canvas.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, grid->GridColumns()->GetItem(col)->Caption());
          };
    SalaryGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    ePayInsert = new QAction(QStringLiteral("行追加"), this);
    ePayInsert->setObjectName(QStringLiteral("ePayInsert"));
    ePayClear = new QAction(QStringLiteral("行クリア"), this);
    ePayClear->setObjectName(QStringLiteral("ePayClear"));
    SalaryGrid->addAction(ePayInsert);
    SalaryGrid->addAction(ePayClear);
    connect(ePayInsert, &QAction::triggered, this, [this] { ePayInsertExecute(); });
    connect(ePayClear, &QAction::triggered, this, [this] { ePayClearExecute(); });
    v->addWidget(SalaryGrid, 1);

    auto *box = named(new QGroupBox(QStringLiteral("日給換算用"), page), "GroupBox1");
    auto *bh = new QHBoxLayout(box);
    PayKansanGrid = named(new TStrGridEx(box), "PayKansanGrid");
    // Two rows of three caption and value pairs: row 0 converts a monthly salary and row 1 a
    // commuter pass. Column 1 is the amount, column 3 the number of days and column 5 the result.
    PayKansanGrid->setColCount(6);
    PayKansanGrid->setRowCount(2);
    PayKansanGrid->setFixedRows(0);
    PayKansanGrid->setFixedCols(0);
    PayKansanGrid->setOptions(PayKansanGrid->Options() | goEditing);
    for (int c = 0; c < 6; ++c) {
        TGridColumn *col = PayKansanGrid->GridColumns()->GetItem(c);
        col->setWidth(64);
        // Even columns are the grey captions and cannot be edited; odd columns hold the numbers.
        if (c % 2 == 0) {
            col->setCanEdit(false);
            col->setColor(clSilver);
            col->setAlignment(taCenter);
        } else {
            col->setDataType(dtInteger);
            col->setDisplayMask(QStringLiteral("#,###"));
        }
    }
    PayKansanGrid->setScrollBars(ssNone);
    PayKansanGrid->setCol(1);
    // The grid has no scroll bars, so its fixed size has to cover six columns and two rows with
    // their grid lines and the frame.
    PayKansanGrid->setFixedSize(6 * (64 + PayKansanGrid->GridLineWidth()) + 2 * PayKansanGrid->frameWidth() + 2,
        2 * (PayKansanGrid->DefaultRowHeight() + PayKansanGrid->GridLineWidth()) + 2 * PayKansanGrid->frameWidth() + 2);
    // Recalculates first and then copies the four inputs into cells of the current wage row, from
    // where writeWageRows stores them. The result in column 5 is not copied: it enters the row
    // only through the 代入 buttons.
    PayKansanGrid->OnSetEditText = [this](TStrGridEx *, int, int, const QString &) {
        CalcPayConversion();
        const int r = SalaryGrid->Row();
        // Row 0 is the caption row and holds no wage period.
        if (r < 1)
            return;
        SalaryGrid->setCells(WageGridCell::Salary, r, PayKansanGrid->Cells(1, 0));
        SalaryGrid->setCells(WageGridCell::SalaryDays, r, PayKansanGrid->Cells(3, 0));
        SalaryGrid->setCells(WageGridCell::Pass, r, PayKansanGrid->Cells(1, 1));
        SalaryGrid->setCells(WageGridCell::PassDays, r, PayKansanGrid->Cells(3, 1));
    };
    bh->addWidget(PayKansanGrid);
    auto *buttons = new QVBoxLayout;
    SpeedButton1 = named(new QPushButton(QStringLiteral("代入"), box), "SpeedButton1");
    SpeedButton2 = named(new QPushButton(QStringLiteral("代入"), box), "SpeedButton2");
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    bh->addLayout(buttons);
    bh->addStretch();
    v->addWidget(box);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
}

// --- showing ---------------------------------------------------------------------

void TfmMtEmployee::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring the minimized window is no showing of the screen: it keeps
    // the record and its pending edit.
    if (event->spontaneous())
        return;
    // Shown again after being hidden, the screen applies the settings and reads the employees
    // anew.
    FormShow();
}

void TfmMtEmployee::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    AdjustLayout();
}

void TfmMtEmployee::FormShow()
{
    // The settings come first because opening the list depends on them: the retired check box
    // decides the filter and the holiday setting decides which wages are shown. When either step
    // fails, the whole screen is disabled.
    if (PrepareScreen()) {
        setEnabled(OpenEmployeeList());
    } else {
        setEnabled(false);
    }
    if (fmAMain)
        fmAMain->ePrint->setEnabled(true);
    setPanel(1, QString());
    dsEmployeeStateChange();
    UpdateNavigation();
}

bool TfmMtEmployee::PrepareScreen()
{
    // Turns a failure while reading the settings into a message and a false result, on which
    // FormShow leaves the screen disabled.
    try {
        ApplySettings();
        AdjustLayout();
        return true;
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmMtEmployee::ApplySettings()
{
    // The values are reset first, so that a missing or unreadable settings row does not leave
    // those of an earlier showing in force.
    m_basicFixwage = false;
    m_basicHoliPrem = false;
    m_basicPassword.clear();
    QString allo[4];
    if (dm1 && dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty()) {
        TBasicInf row;
        if (LoadBasicInfFrom(*dm1->tbBasicInf, row)) {
            m_basicFixwage = row.Fixwage;
            m_basicHoliPrem = row.HoliPrem;
            m_basicPassword = row.Password;
            allo[0] = row.Allo1;
            allo[1] = row.Allo2;
            allo[2] = row.Allo3;
            allo[3] = row.Allo4;
        }
        // Without a store password the employee's password is shown plainly and can be edited.
        // With one it is masked and locked until LabelBtn2Click has accepted that password.
        DBEdit7->setEchoMode(m_basicPassword.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
        DBEdit7->setEnabled(m_basicPassword.isEmpty());
    } else {
        DBEdit7->setEchoMode(QLineEdit::Password);
    }

    const TColor border
        = IniSettings ? IniSettings->readInteger(DisplaySection, QStringLiteral("BorderColor"), 12632256) : 12632256;
    // This only sets the box. ReloadEmployees applies it to the list through ApplyRetiredFilter
    // when the list is opened.
    CheckBox1->setChecked(IniSettings && IniSettings->readBool(DisplaySection, QStringLiteral("EmployFilter"), false));

    const QColor panel = toQColor(BlendColor(150, clWhite, border));
    for (QWidget *w : {static_cast<QWidget *>(this), findChild<QWidget *>(QStringLiteral("Panel6"))}) {
        if (!w)
            continue;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, panel);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    DBGridEx1->setFixlineColor(BlendColor(100, border, clBlack));
    {
        // The columns are changed in a local list and handed back as a whole, since a change to
        // the list alone would not reach the grid.
        QList<TColumn> columns = DBGridEx1->Columns();
        for (TColumn &c : columns)
            c.Title.Color = border;
        DBGridEx1->setColumns(columns);
    }
    SetGridColorScheme(SalaryGrid, border);

    // With a fixed wage only the first rate is in use and the other three are captioned "---".
    // Otherwise columns 1 to 4 take Allo1 to Allo4, hence the index c - 1.
    for (int c = 1; c <= 4; ++c)
        SalaryGrid->GridColumns()->GetItem(c)->setCaption(
            m_basicFixwage ? (c == 1 ? QStringLiteral("基本時給") : QStringLiteral("---")) : allo[c - 1]);
    SalaryGrid->setCells(0, 0, SalaryGrid->GridColumns()->GetItem(0)->Caption());
    RadioButton2->setEnabled(m_basicHoliPrem);
    // An earlier showing may have left the holiday view selected. With holiday pay off, its button
    // is disabled and both the selection and m_holidayView return to weekdays.
    if (!m_basicHoliPrem) {
        RadioButton1->setChecked(true);
        m_holidayView = false;
    }
    PayKansanGrid->setCells(0, 0, QStringLiteral("月給"));
    PayKansanGrid->setCells(0, 1, QStringLiteral("定期代"));
    PayKansanGrid->setCells(2, 0, QStringLiteral("日数"));
    PayKansanGrid->setCells(2, 1, QStringLiteral("日数"));
    PayKansanGrid->setCells(4, 0, QStringLiteral("日給"));
    PayKansanGrid->setCells(4, 1, QStringLiteral("交通費"));

    if (dm1) {
        // The stamps are noted before the lists are read. A list another PC saves in between then
        // counts as changed at the next edit and is read again; noted afterwards, that change
        // could be missed.
        m_listStamps.note(dm1->dbDatabase1);
        FillListBoxes({QStringLiteral("clsSection"), QStringLiteral("clsBelong"), QStringLiteral("clsWorkplace"),
            QStringLiteral("clsWorker")});
    }
    dsEmployee->refreshControls();
}

// Refills those of the four combo boxes whose table is named. ApplySettings passes all four names;
// dsEmployeeStateChange passes the tables whose stamps have changed.
void TfmMtEmployee::FillListBoxes(const QStringList &tables)
{
    // The combo lists, in table order.
    const struct
    {
        TDBComboBox *box;
        DbTable *table;
        const char *name;
        // An entry left out of the choices: <全部門> stands for all sections, which no employee can
        // belong to.
        QString skip;
    } lists[] = {{DBComboBox5, dm1->tbSection, "clsSection", QStringLiteral("<全部門>")},
        {DBComboBox6, dm1->tbBelong, "clsBelong", {}}, {DBComboBox7, dm1->tbWorkPost, "clsWorkplace", {}},
        {DBComboBox8, dm1->tbEmpClass, "clsWorker", {}}};
    for (const auto &list : lists) {
        if (!tables.contains(QString::fromLatin1(list.name)))
            continue;
        TDBComboBox *box = list.box;
        DbTable *table = list.table;
        // Clearing the box would lose its text, which may be a typed name that is in no list. The
        // text is kept and put back, with signals blocked so that the refill does not pass for a
        // change by the user.
        const QString keep = box->currentText();
        box->blockSignals(true);
        box->clear();
        if (table && table->isActive()) {
            table->refresh();
            for (table->first(); !table->eof(); table->next()) {
                const QString name = table->fieldByName(QStringLiteral("Name"))->asString();
                if (!name.isEmpty() && name != list.skip)
                    box->addItem(name);
            }
            // Leaves the shared table on its first row instead of past its end.
            table->first();
        }
        box->setEditText(keep);
        box->blockSignals(false);
    }
}

bool TfmMtEmployee::OpenEmployeeList()
{
    // ReopenEmployees reports its own errors and does not throw them on, so success is judged by
    // whether the query is active.
    try {
        ReloadEmployees();
        PageControl1->setCurrentIndex(0);
        AdjustLayout();
        return tbEmployee->isActive();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
}

void TfmMtEmployee::ReloadEmployees()
{
    // A refused or failed save leaves the list as it is: reopening the query would throw away the
    // typed values.
    if (!ConfirmPendingEdits())
        return;
    QElapsedTimer timer;
    timer.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DBGridEx1->setEnabled(false);
    ReopenEmployees(ComboBox1->currentIndex());
    ApplyRetiredFilter();
    // Runs before the wage rows are loaded below, because LoadWageGrid fills the grid for the view
    // recorded in m_holidayView.
    SwitchWageView();
    // Seconds with three decimals, so 1234 ms are shown as 1.234.
    if (ShowElapsedTime)
        setPanel(2, QString::number(timer.elapsed() / 1000.0, 'f', 3));
    DBGridEx1->setEnabled(true);
    QApplication::restoreOverrideCursor();
    // ReopenEmployees closed the wage query after opening the employees, so the current employee's
    // wage rows, dates and photo are loaded here explicitly.
    dsEmployeeDataChange();
}

void TfmMtEmployee::ReopenEmployees(int order)
{
    try {
        tbEmployee->close();
        tbEmployee->setRequestLive(true);
        tbEmployee->clearSql();
        tbEmployee->add(QStringLiteral("SELECT *"));
        tbEmployee->add(QStringLiteral("FROM Employee1"));
        // Code ends the sort in every case, so employees with the same furigana or birthday keep a
        // fixed order. An unselected box gives -1 and falls to the default, by code.
        switch (order) {
        case 1:
            tbEmployee->add(QStringLiteral("ORDER BY Furigana,Code"));
            break;
        case 2:
            tbEmployee->add(QStringLiteral("ORDER BY Birthday,Furigana,Code"));
            break;
        default:
            tbEmployee->add(QStringLiteral("ORDER BY Code"));
            break;
        }
        tbEmployee->open();
        tbPaySalary->close();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

// Applies the check box to the query and remembers it in the settings. Callers settle a pending
// edit first, since the filter may hide the current record.
void TfmMtEmployee::ApplyRetiredFilter()
{
    const bool on = CheckBox1->isChecked();
    try {
        tbEmployee->setFiltered(on);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    if (IniSettings)
        IniSettings->writeBool(DisplaySection, QStringLiteral("EmployFilter"), on);
    ViewFresh[ViewIndex::HopeShift] = false;
    UpdateNavigation();
}

void TfmMtEmployee::ComboBox1Select()
{
    ReloadEmployees();
    AdjustLayout();
}

void TfmMtEmployee::CheckBox1Click()
{
    // Hiding the record being edited would post it behind the user's back.
    if (!ConfirmPendingEdits()) {
        // The click has already changed the box, so it is changed back to match the list.
        // setChecked sends no clicked signal and this method is not entered again.
        CheckBox1->setChecked(!CheckBox1->isChecked());
        return;
    }
    ApplyRetiredFilter();
    dsEmployeeDataChange();
}

void TfmMtEmployee::AdjustLayout()
{
    // The wage columns are scaled against a page width of 753. A page 1514 wide gives 1506 / 753 =
    // 2.0, so the date column becomes 180 and the next seven 140 each.
    const int width = std::max(1, PageControl1->width() - 8);
    const double wf = width / 753.0;
    int used = 0;
    for (int c = 0; c < 8; ++c) {
        const int w = int(std::lround((c == 0 ? 90 : 70) * wf));
        SalaryGrid->setColWidths(c, w);
        used += w + 1;
    }
    // The memo column takes what is left, but at least 20. With the widths above, used is 181 + 7
    // * 141 = 1168, and a viewport of 1500 leaves 1500 - 1168 - 9 = 323.
    SalaryGrid->setColWidths(8, std::max(20, SalaryGrid->viewport()->width() - used - 9));
    // The panel takes the size its captions need in the fonts they are shown
    // in (known only once the form is polished): the label buttons their
    // whole caption, the status radio buttons one line each.
    for (TLabelBtn *button : {LabelBtn1, LabelBtn2})
        button->setMinimumSize(QFontMetrics(button->font()).horizontalAdvance(button->Caption()) + 8,
            QFontMetrics(button->font()).height() + 4);
    EmpBasePanel->adjustSize();
    if (EmpBasePanel->parentWidget()) {
        // Centres the panel across its parent; a panel wider than the parent starts at 0, so its
        // left edge stays reachable.
        const int x = std::max(0, (EmpBasePanel->parentWidget()->width() - EmpBasePanel->width()) / 2);
        EmpBasePanel->move(x, 20);
    }
    // The list is scaled against a width of 790, and the name column then takes up the remainder.
    // For a viewport of 1580 the factor is 2, the total 1560 and the name column 198, so it is
    // widened to 1580 - 1362 - 11 = 207.
    static const int listWidths[] = {82, 99, 90, 32, 32, 90, 76, 76, 76, 76, 51};
    const double lf = std::max(1, DBGridEx1->viewport()->width()) / 790.0;
    int total = 0;
    for (int c = 0; c < 11; ++c) {
        const int w = int(std::lround(listWidths[c] * lf));
        DBGridEx1->setColumnWidth(c, w);
        total += w;
    }
    const int rest = DBGridEx1->viewport()->width() - (total - DBGridEx1->columnWidth(1)) - 11;
    // In a very narrow window the name column keeps its scaled width, since the remainder could be
    // tiny or negative.
    if (rest > 20)
        DBGridEx1->setColumnWidth(1, rest);
    DBGridEx1->horizontalHeader()->setFixedHeight(20);
}

// --- current record ------------------------------------------------------------

void TfmMtEmployee::dsEmployeeDataChange()
{
    // The reload happens only in browse state, outside a save and outside a transaction. While a
    // record is edited or posted, the grid holds typed wages that are stored nowhere else; reading
    // the rows then would overwrite them before writeWageRows has stored them.
    if (!m_saving && dm1 && !dm1->dbDatabase1->inTransaction() && tbEmployee->isActive()
        && tbEmployee->state() == DbState::Browse) {
        try {
            // The wage rows follow the current employee.
            const QString code = tbEmployee->isEmpty() ? QString() : fieldText(QStringLiteral("Code"));
            // The query is closed before its parameter changes and opened again to fetch the new
            // employee's rows. With an empty list the code is empty too, so the previous
            // employee's wages do not stay behind.
            tbPaySalary->close();
            tbPaySalary->paramByName(QStringLiteral("Code")).setValue(code);
            tbPaySalary->open();
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
        ShowDatesAndPhoto();
        // The conversion box reads its inputs from the current grid row, so the grid has to be
        // loaded first.
        LoadWageGrid();
        LoadPayConversion();
    }
    UpdateNavigation();
}

void TfmMtEmployee::ShowDatesAndPhoto()
{
    const auto date = [this](const char *name) {
        const DbField *f = tbEmployee->isActive() && !tbEmployee->isEmpty()
            ? tbEmployee->findField(QString::fromLatin1(name))
            : nullptr;
        // A date box cannot be empty, so a missing date is shown as today. This is display only:
        // setPickerDate keeps it from reaching the record.
        return f && !f->isNull() ? f->asDate() : Clock::today();
    };
    setPickerDate(DateTimePicker2, date("Birthday"));
    setPickerDate(DateTimePicker3, date("EntranceDay"));
    setPickerDate(DateTimePicker4, date("LeavingDay"));
    setLeavingPickerShown(DBRadioGroup1->ItemIndex() == 2);
    QByteArray bytes;
    try {
        const DbField *f = tbEmployee->isActive() && !tbEmployee->isEmpty()
            ? tbEmployee->findField(QStringLiteral("Image"))
            : nullptr;
        if (f && !f->isNull())
            bytes = f->asBytes();
    } catch (...) {
        // An unreadable picture shows none.
    }
    // Also called when the record has no picture, which removes the photo of the employee shown
    // before.
    showPhoto(bytes);
}

void TfmMtEmployee::setPickerDate(QDateEdit *picker, const QDate &date)
{
    m_loadingPickers = true;
    // The record's date replaces a date typed and not yet taken: leaving the
    // box later must not put the record back into edit, nor refuse it.
    if (auto *entry = qobject_cast<TDateEntry *>(picker))
        entry->cancelTyping();
    // Runs while m_loadingPickers is set, so the dateChanged signal it causes does not write into
    // the record.
    picker->setDate(date.isValid() ? date : Clock::today());
    m_loadingPickers = false;
}

void TfmMtEmployee::setLeavingPickerShown(bool shown)
{
    // Not retired: the picker keeps its date but shows a blank face.
    QPalette pal = DateTimePicker4->palette();
    // A picker that is not shown is disabled, so only the disabled colours matter: the text takes
    // the background colour and disappears. When shown, the normal disabled text colour is put
    // back.
    pal.setColor(QPalette::Disabled, QPalette::Text,
        shown ? palette().color(QPalette::Disabled, QPalette::Text) : pal.color(QPalette::Disabled, QPalette::Base));
    DateTimePicker4->setPalette(pal);
    DateTimePicker4->setEnabled(shown);
}

void TfmMtEmployee::showPhoto(const QByteArray &bytes)
{
    QImage image;
    if (!bytes.isEmpty())
        image.loadFromData(bytes);
    // Both empty and unreadable bytes end here and clear the frame.
    if (image.isNull()) {
        Image1->clear();
        return;
    }
    // Fitted into the label with its proportions kept; smaller pictures are enlarged, so 75 x 50
    // is shown as 150 x 100.
    Image1->setPixmap(QPixmap::fromImage(image.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfmMtEmployee::UpdateNavigation()
{
    const bool active = tbEmployee->isActive();
    if (!active || tbEmployee->isEmpty()) {
        for (QAction *a : {eFirst, ePrior, eNext, eLast})
            a->setEnabled(false);
        return;
    }
    // recNo counts from 1, so 1 is the first record and recordCount the last. While inserting, the
    // position says nothing and all four actions stay enabled; using one leads to the question in
    // ConfirmPendingEdits.
    const int n = tbEmployee->recNo();
    const int count = tbEmployee->recordCount();
    const bool atFirst = n <= 1 && tbEmployee->state() != DbState::Insert;
    const bool atEnd = n >= count && tbEmployee->state() != DbState::Insert;
    eFirst->setEnabled(!atFirst);
    ePrior->setEnabled(!atFirst);
    eNext->setEnabled(!atEnd);
    eLast->setEnabled(!atEnd);
    // The position panel is written only while this screen is the one in view, as a hidden screen
    // would overwrite what another one shows there.
    if (isVisible() || !fmAMain || fmAMain->CurrentForm() == this)
        setPanel(1, RecordPositionText());
}

QString TfmMtEmployee::RecordPositionText() const
{
    if (!tbEmployee->isActive())
        return QString();
    // For example "3/50(42)": record 3, a totalRecordCount of 50 and a recordCount of 42, which is
    // the number UpdateNavigation takes as the end of the list.
    return QStringLiteral("%1/%2(%3)")
        .arg(tbEmployee->recNo())
        .arg(tbEmployee->totalRecordCount())
        .arg(tbEmployee->recordCount());
}

QString TfmMtEmployee::fieldText(const QString &name) const
{
    // A missing field, a null and an empty text all come back as an empty string, so callers need
    // no check but cannot tell the three apart.
    const DbField *f = tbEmployee->findField(name);
    return f && !f->isNull() ? f->asString() : QString();
}

void TfmMtEmployee::dsEmployeeStateChange()
{
    const DbState s = tbEmployee->state();
    const bool inserting = s == DbState::Insert;
    const bool editing = s == DbState::Edit;
    if ((inserting || editing) && dm1) {
        // An edit offers the names stored now: the lists another PC saved
        // since they were read are read again first.
        try {
            FillListBoxes(m_listStamps.takeChanged(dm1->dbDatabase1));
        } catch (const std::exception &e) {
            ShowDatabaseError(e);
        }
    }
    if (fmAMain) {
        // Post and cancel are offered only while there is something to store or discard, and
        // printing only when there is not.
        fmAMain->setPanelText(5, inserting ? QStringLiteral("新規") : editing ? QStringLiteral("編集") : QString());
        fmAMain->ePost->setEnabled(inserting || editing);
        fmAMain->eCancel->setEnabled(inserting || editing);
        fmAMain->ePrint->setEnabled(!inserting && !editing);
    }
    // The code can be typed for a new employee only. Wage rows, shifts and time cards are tied to
    // the employee by this code, and a changed one would leave them behind.
    DBEdit1->setEnabled(inserting);
    // While copying, the strip repeats the code, name and class as they are typed. copyOnAppend is
    // tested too because it is already on during insert(), before the strip becomes visible.
    if (NewCopyLabel->isVisible() || tbEmployee->copyOnAppend()) {
        for (const char *f : {"Code", "Name", "Employ"})
            if (auto *t = NewCopyLabel->findChild<QLabel *>(QStringLiteral("DBText_") + QString::fromLatin1(f)))
                t->setText(editingState(tbEmployee) ? fieldText(QString::fromLatin1(f)) : QString());
    }
    // listCellColors depends on the dataset state, so the list is repainted whenever the state
    // changes.
    DBGridEx1->viewport()->update();
}

void TfmMtEmployee::listCellColors(int row, int column, bool selected, TDBGridCellColors &colors)
{
    // The row of a copy being entered gets the same colour as the NewCopyLabel strip, so the two
    // are seen to belong together.
    if (selected && tbEmployee->state() == DbState::Insert && tbEmployee->copyOnAppend()) {
        colors.Brush = toQColor(0x95CAFF);
        colors.Font = Qt::black;
    }
    // Column 10 is RetiCls in the order set by buildList; other columns keep their font colour.
    if (column != 10)
        return;
    const DbField *f = tbEmployee->findField(QStringLiteral("RetiCls"));
    if (!f)
        return;
    // Read for the row being painted, as the dataset itself stands on the current record. 休職 is
    // drawn green and 退職 red, each in a lighter shade on a selected row.
    const QString status = tbEmployee->valueAt(row, f->index()).toString();
    if (status == QStringLiteral("休職"))
        colors.Font = selected ? QColor(0, 255, 0) : QColor(0, 128, 0);
    else if (status == QStringLiteral("退職"))
        colors.Font = selected ? toQColor(0x9393FF) : QColor(255, 0, 0);
}

// --- editing helpers -------------------------------------------------------------

bool TfmMtEmployee::putIntoEdit()
{
    // Callers change a field or wage cell only after a true result. A record already being edited
    // gives true at once; a closed query or an empty list gives false without a message; a refusal
    // by the database has been explained by tbEmployeeEditError.
    if (!tbEmployee->isActive())
        return false;
    if (editingState(tbEmployee))
        return true;
    if (tbEmployee->isEmpty())
        return false;
    return dsEmployee->Edit();
}

void TfmMtEmployee::tbEmployeeEditError(const std::exception &error)
{
    // An error that does not come from the database engine gets code 0 and is shown by the general
    // message.
    const auto *engine = dynamic_cast<const EEngineError *>(&error);
    const int code = engine ? engine->errorCode() : 0;
    // refresh() reads from the database and can fail as well, so the handler catches its own
    // errors.
    try {
        if (code == EngineErrors::RecordChanged) {
            if (Dialogs::messageDlg(
                    QStringLiteral("他のユーザーによって修正あるいは削除されました。表示データを更新しますか？"),
                    Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo)
                == Dialogs::mrYes)
                tbEmployee->refresh();
        } else if (code == EngineErrors::RecordLocked) {
            Dialogs::messageDlg(QStringLiteral("他のユーザーが編集中です。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
            tbEmployee->refresh();
        } else {
            ShowDatabaseError(error);
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmMtEmployee::tbEmployeeNewRecord(bool copy)
{
    // A copy keeps the wage grid as it stands, since nothing reloads it while inserting. The new
    // employee is therefore saved with the wage rows of the one copied from.
    if (copy) {
        // The copy is a new card holder only once a card is registered.
        tbEmployee->fieldByName(QStringLiteral("CardType"))->clear();
        tbEmployee->fieldByName(QStringLiteral("CardUID"))->clear();
        dsEmployee->refreshControls();
        return;
    }
    const QDate today = Clock::today();
    tbEmployee->fieldByName(QStringLiteral("Birthday"))->setAsDate(today);
    tbEmployee->fieldByName(QStringLiteral("EntranceDay"))->setAsDate(today);
    // No 退職日 while employed: choosing 退職 proposes one.
    tbEmployee->fieldByName(QStringLiteral("RetiCls"))->setAsString(QStringLiteral("在職"));
    tbEmployee->fieldByName(QStringLiteral("eMailchk"))->setAsBoolean(true);
    dsEmployee->refreshControls();
    // Picker events are held back in setPickerDate, so these calls change the display only.
    // LeavingDay stays null although its picker is set to today behind the blank face.
    setPickerDate(DateTimePicker2, today);
    setPickerDate(DateTimePicker3, today);
    setPickerDate(DateTimePicker4, today);
    setLeavingPickerShown(false);
    showPhoto({});
    // While inserting, dsEmployeeDataChange does not reload the grid, so it is emptied here to the
    // caption row and one blank row. Otherwise the wages of the employee shown before would be
    // saved under the new code.
    SalaryGrid->setRowCount(2);
    for (int r = 1; r < SalaryGrid->RowCount(); ++r)
        ClearWageGridRow(*SalaryGrid, r);
    for (int r = 0; r < 2; ++r)
        for (int c : {1, 3, 5})
            PayKansanGrid->setCells(c, r, QString());
}

void TfmMtEmployee::tbEmployeeAfterCancel()
{
    // Ends the copy mode along with the edit; with the flag still on, the next new record would be
    // filled as a copy.
    NewCopyLabel->hide();
    tbEmployee->setCopyOnAppend(false);
}

// --- actions -----------------------------------------------------------------------

void TfmMtEmployee::eInsertExecute()
{
    try {
        if (!tbEmployee->isActive() || !ConfirmPendingEdits())
            return;
        // Must be off before insert(), which fills the new record from the current one while it is
        // on.
        tbEmployee->setCopyOnAppend(false);
        tbEmployee->insert();
        tbEmployeeNewRecord(false);
        // The page is changed before the focus is set, because a box on a hidden page is not
        // visible and would not be focused.
        PageControl1->setCurrentIndex(1);
        PageControl2->setCurrentIndex(0);
        if (DBEdit1->isEnabled() && DBEdit1->isVisible())
            DBEdit1->setFocus();
    } catch (...) {
        // The state stays as it was.
    }
}

void TfmMtEmployee::eAddcopyExecute()
{
    try {
        if (!tbEmployee->isActive() || tbEmployee->isEmpty() || !ConfirmPendingEdits())
            return;
        // Set before insert(), since this flag makes the new record start as a copy. Each way out
        // that does not lead to an edit switches it off again.
        tbEmployee->setCopyOnAppend(true);
        tbEmployee->insert();
        if (!editingState(tbEmployee)) {
            tbEmployee->setCopyOnAppend(false);
            return;
        }
        tbEmployeeNewRecord(true);
        PageControl1->setCurrentIndex(1);
        PageControl2->setCurrentIndex(0);
        if (DBEdit1->isEnabled() && DBEdit1->isVisible())
            DBEdit1->setFocus();
        NewCopyLabel->show();
        // Run once more now that the strip is visible and the record is prepared, so that its
        // labels show the current values.
        dsEmployeeStateChange();
    } catch (...) {
        tbEmployee->setCopyOnAppend(false);
    }
}

void TfmMtEmployee::eDeleteExecute()
{
    // Does nothing on an empty list; the questions to the user are asked in DeleteEmployee.
    if (tbEmployee->isActive() && !tbEmployee->isEmpty())
        DeleteEmployee();
}

void TfmMtEmployee::eFirstExecute(int tag)
{
    // A save that fails keeps the user on the record being edited.
    if (!ConfirmPendingEdits())
        return;
    try {
        switch (tag) {
        case 1:
            tbEmployee->first();
            break;
        case 2:
            tbEmployee->prior();
            break;
        case 3:
            tbEmployee->next();
            break;
        case 4:
            tbEmployee->last();
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    UpdateNavigation();
}

void TfmMtEmployee::eSearchExecute()
{
    if (!ConfirmPendingEdits())
        return;
    auto *dialog = new TfmSearch(QApplication::activeWindow());
    fmSearch = dialog;
    const int result = RunScreenModal(dialog);
    QString code;
    // The code is copied out before the dialog is deleted, as tbSearch is reached through the
    // dialog. A cancelled search leaves it empty and the current record stays.
    if (result == QDialog::Accepted && dialog->tbSearch && dialog->tbSearch->isActive() && !dialog->tbSearch->isEmpty())
        code = dialog->tbSearch->fieldByName(QStringLiteral("Code"))->asString();
    delete dialog;
    if (fmSearch == dialog)
        fmSearch = nullptr;
    if (code.isEmpty())
        return;
    try {
        tbEmployee->locate(QStringLiteral("Code"), code);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    UpdateNavigation();
}

void TfmMtEmployee::Button1Click()
{
    const QString file
        = Dialogs::getOpenFileName(QString(), QString(), QStringLiteral("イメージファイル(*.jpg; *.bmp)|*.jpg; *.bmp"));
    if (file.isEmpty())
        return;
    QByteArray bytes;
    // The picture is read and reduced before the record is put into edit, so an unreadable file
    // changes neither the record nor its state.
    try {
        QImage image(file);
        if (image.isNull())
            throw Exception(QStringLiteral("image"));
        bytes = fittedPhoto(image);
    } catch (...) {
        Dialogs::messageDlg(QStringLiteral("読込不可能な画像データです。*.Jpg,*.Bmpデータのみ読込可能です"),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    if (!putIntoEdit())
        return;
    try {
        // Goes only into the edit buffer; the photo is stored when the record is saved and dropped
        // when the edit is cancelled.
        tbEmployee->fieldByName(QStringLiteral("Image"))->setAsBytes(bytes);
        showPhoto(bytes);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmMtEmployee::Button2Click()
{
    try {
        if (!putIntoEdit())
            return;
        // An empty field and an empty frame are set together; the stored photo remains until the
        // record is saved.
        tbEmployee->fieldByName(QStringLiteral("Image"))->clear();
        showPhoto({});
    } catch (...) {
    }
}

void TfmMtEmployee::DBRadioGroup1Change()
{
    const bool retired = DBRadioGroup1->ItemIndex() == 2;
    // Runs for record moves as well as for clicks, so the picker follows the status; the proposal
    // below is limited to a record being edited.
    setLeavingPickerShown(retired);
    // Choosing 退職 proposes a day the user sees and may change: today, or
    // the last day with punches when that is later; never a day the record
    // held before (a day once stored with the registration means nothing).
    if (!retired || !editingState(tbEmployee))
        return;
    try {
        const QDate punched = LastPunchedDay(fieldText(QStringLiteral("Code")));
        // The later of the two days. With today the 10th and the last punch on the 12th it
        // proposes the 12th; with the last punch on the 8th, or none, the 10th. A day before the
        // last punch would be refused by the save.
        const QDate proposed = std::max(Clock::today(), punched.isValid() ? punched : Clock::today());
        tbEmployee->fieldByName(QStringLiteral("LeavingDay"))->setAsDate(proposed);
        setPickerDate(DateTimePicker4, proposed);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmMtEmployee::DateTimePickerChange(QDateEdit *picker)
{
    // Any picker other than the first two is taken as the leaving day, so a further date picker
    // needs its own case here.
    const char *field = picker == DateTimePicker2 ? "Birthday"
        : picker == DateTimePicker3               ? "EntranceDay"
                                                  : "LeavingDay";
    try {
        if (!putIntoEdit()) {
            // The picker already shows the new date, so after a refusal all dates are loaded again
            // from the record.
            ShowDatesAndPhoto();
            return;
        }
        tbEmployee->fieldByName(QString::fromLatin1(field))->setAsDate(picker->date());
        DBGridEx1->viewport()->update();
    } catch (...) {
    }
}

void TfmMtEmployee::DBEdit13Enter()
{
    // The postal code on entering the box, compared on leaving so that merely passing through
    // starts no lookup.
    ZipOnEnter = fieldText(QStringLiteral("ZipCode"));
}

void TfmMtEmployee::DBEdit13Exit()
{
    const QString zip = fieldText(QStringLiteral("ZipCode"));
    if (zip == ZipOnEnter)
        return;
    // The new code becomes the one compared with, so leaving the box again without a change does
    // not repeat the lookup or the question.
    ZipOnEnter = zip;
    QString prefecture, address;
    if (!LookupZipCode(zip, prefecture, address))
        return;
    try {
        // The question is asked only when Address1 has text; with an empty one the address is
        // filled in at once. Declining leaves both address fields as they are.
        if (!fieldText(QStringLiteral("Address1")).isEmpty()
            && Dialogs::messageDlg(QStringLiteral("住所を上書きしてよろしいですか？"), Dialogs::MsgType::Confirmation,
                   Dialogs::mbYes | Dialogs::mbNo)
                != Dialogs::mrYes)
            return;
        if (!putIntoEdit())
            return;
        tbEmployee->fieldByName(QStringLiteral("Address0"))->setAsString(prefecture);
        tbEmployee->fieldByName(QStringLiteral("Address1"))->setAsString(address);
        dsEmployee->refreshControls();
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
}

void TfmMtEmployee::LabelBtn1MouseUp()
{
    try {
        if (!putIntoEdit())
            return;
        // Type and UID describe one card and are cleared together, as for a copied employee. The
        // change takes effect with the save.
        tbEmployee->fieldByName(QStringLiteral("CardType"))->clear();
        tbEmployee->fieldByName(QStringLiteral("CardUID"))->clear();
        dsEmployee->refreshControls();
    } catch (...) {
    }
}

void TfmMtEmployee::LabelBtn2Click()
{
    // Without a store password ApplySettings has already left the box readable and editable, so
    // there is nothing to unlock.
    if (m_basicPassword.isEmpty())
        return;
    // An existing password dialog is used if there is one. Otherwise one is created for this call,
    // and own deletes it when the method ends.
    std::unique_ptr<TfmPwdDlg> own;
    TfmPwdDlg *dialog = fmPwdDlg;
    if (!dialog) {
        own = std::make_unique<TfmPwdDlg>(this);
        dialog = own.get();
    }
    // The dialog may be a shared one and still hold what was typed last time.
    dialog->PwdText->clear();
    const int result = RunScreenModal(dialog);
    if (result != QDialog::Accepted)
        return;
    if (dialog->PwdText->text() != m_basicPassword) {
        Dialogs::messageDlg(QStringLiteral("パスワードが一致しません。"), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    // The button works both ways: a correct password first reveals and unlocks the box, and at the
    // next use masks and locks it again.
    const bool masked = DBEdit7->echoMode() == QLineEdit::Password;
    DBEdit7->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    DBEdit7->setEnabled(masked);
}

bool TfmMtEmployee::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true swallows the key before the box sees it. Code and password take letters
        // and digits; postal code, telephone, fax and mobile number take digits and hyphens.
        if (watched == DBEdit1 || watched == DBEdit7) {
            if (!keyAllowed(key->text(), false))
                return true;
        } else if (watched == DBEdit13 || watched == DBEdit23 || watched == DBEdit18 || watched == DBEdit22) {
            if (!keyAllowed(key->text(), true))
                return true;
        }
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Focus that goes to another window or to the box's own menu and
        // comes back is no entering or leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (watched == DBEdit13 && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                DBEdit13Enter();
            else
                DBEdit13Exit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- wage tab -------------------------------------------------------------------

void TfmMtEmployee::LoadWageGrid()
{
    // Counts the loads so that the edit handler of SalaryGrid can tell whether the rows were read
    // again while a refused edit was being settled.
    ++m_wageGridLoads;
    LoadWageGridRows(*SalaryGrid, tbPaySalary, m_holidayView);
}

void TfmMtEmployee::SwitchWageView()
{
    const bool holiday = RadioButton2->isChecked();
    const TColor colour = holiday ? 0xDDDDFF : 0xF2E6DD;
    // The columns whose amounts differ between weekdays and holidays are tinted for the view. The
    // transport cost, column 6, is the same for both and keeps its colour, as do the date and the
    // memo.
    for (int c : {1, 2, 3, 4, 5, 7})
        SalaryGrid->GridColumns()->GetItem(c)->setColor(colour);
    // The cells are exchanged only when the view really changes; ReloadEmployees calls this method
    // with an unchanged view too.
    if (holiday != m_holidayView)
        SwitchWageGridView(*SalaryGrid, holiday);
    m_holidayView = holiday;
}

void TfmMtEmployee::RadioButton1Click()
{
    SwitchWageView();
}

void TfmMtEmployee::StoreShownWageView()
{
    // Typing changes only the shown cells, while writeWageRows takes most amounts from cells 11 to
    // 24. The view on display therefore has to be stored back before the wages are checked or
    // written.
    StoreShownWageGridView(*SalaryGrid, m_holidayView);
}

void TfmMtEmployee::LoadPayConversion()
{
    // The caption row is never used as a wage period. The four cells read here are the ones
    // written back by the edit handler of PayKansanGrid, so both mappings have to stay alike.
    const int r = std::max(1, SalaryGrid->Row());
    PayKansanGrid->setCells(1, 0, SalaryGrid->Cells(WageGridCell::Salary, r));
    PayKansanGrid->setCells(3, 0, SalaryGrid->Cells(WageGridCell::SalaryDays, r));
    PayKansanGrid->setCells(1, 1, SalaryGrid->Cells(WageGridCell::Pass, r));
    PayKansanGrid->setCells(3, 1, SalaryGrid->Cells(WageGridCell::PassDays, r));
    CalcPayConversion();
}

void TfmMtEmployee::CalcPayConversion()
{
    CalcPayConversionCells(*PayKansanGrid);
}

void TfmMtEmployee::ePayInsertExecute()
{
    // The new period's row is made current before anything is typed: the
    // keys that follow go into it, never over the period that was current.
    // A blank last row is that row already.
    int r = SalaryGrid->RowCount() - 1;
    if (r < 1 || !WageRowBlank(*SalaryGrid, r)) {
        // With periods in rows 1 and 2 the row count is 3, so the new row gets number 3 and the
        // count becomes 4.
        r = SalaryGrid->RowCount();
        SalaryGrid->setRowCount(r + 1);
        ClearWageGridRow(*SalaryGrid, r);
    }
    if (SalaryGrid->FocusCell(WageGridCell::Payday, r))
        LoadPayConversion();
}

void TfmMtEmployee::ePayClearExecute()
{
    try {
        const int r = SalaryGrid->Row();
        if (r < 1 || !putIntoEdit())
            return;
        // The row itself stays, but blank. writeWageRows skips unfilled rows after deleting the
        // stored ones, so the period disappears with the next save.
        ClearWageGridRow(*SalaryGrid, r);
    } catch (...) {
    }
}

void TfmMtEmployee::SpeedButton1Click()
{
    try {
        const int r = SalaryGrid->Row();
        if (r < 1 || !putIntoEdit())
            return;
        // Only the daily wage in column 5 is copied, into the view now shown. It is a one-time
        // copy: later changes to the conversion do not follow into the wage until the button is
        // pressed again.
        SalaryGrid->setCells(WageGridCell::DailyWage, r, PayKansanGrid->Cells(5, 0));
    } catch (...) {
    }
}

void TfmMtEmployee::SpeedButton2Click()
{
    try {
        const int r = SalaryGrid->Row();
        if (r < 1 || !putIntoEdit())
            return;
        // The same for the transport cost, from the second conversion row.
        SalaryGrid->setCells(WageGridCell::Transport, r, PayKansanGrid->Cells(5, 1));
    } catch (...) {
    }
}

// --- saving, cancel, deletion ---------------------------------------------------

bool TfmMtEmployee::SaveEmployee()
{
    // True means that record and wages are committed. On false the typed values stay in the record
    // and the grid, so the user can correct them and save again. Checks and the question to the
    // user come first, the transaction last.
    if (!tbEmployee->isActive())
        return false;
    QApplication::processEvents(); // a grid editor hands over its text
    // A save can be asked for while browsing. The record is then put into edit first, so that
    // another PC's lock stops the save before anything is written.
    if (tbEmployee->state() == DbState::Browse) {
        if (tbEmployee->isEmpty() || !dsEmployee->Edit())
            return false;
    }
    try {
        // The time of change is set before the post, so it is stored with the record.
        tbEmployee->fieldByName(QStringLiteral("LastTime"))->setAsDateTime(Clock::now());
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
    // Before the wage checks, which look at both views and would otherwise miss what was just
    // typed in the shown one.
    StoreShownWageView();
    // Shows the reason and returns false, so each check can end the save in a single statement.
    const auto warn = [](const QString &text) {
        Dialogs::messageDlg(text, Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    };
    if (fieldText(QStringLiteral("Code")).isEmpty() || fieldText(QStringLiteral("Name")).isEmpty())
        return warn(QStringLiteral("社員番号・社員名は必須です。"));
    if (MissingPayday(*SalaryGrid))
        return warn(QStringLiteral("賃金の適用開始日が必要です。"));
    if (DuplicatePayday(*SalaryGrid))
        return warn(QStringLiteral("賃金の適用開始日が重複しています。"));
    BadWageCell bad;
    if (FindBadWageAmount(*SalaryGrid, bad)) {
        // The row stays as typed; the cell is put in front when it is shown.
        if (bad.holiday == m_holidayView || bad.col == WageGridCell::Transport)
            SalaryGrid->FocusCell(bad.col, bad.row);
        // The message names the view because the amount may be in the one not shown; the transport
        // cost belongs to neither and gets no such addition.
        const QString view = bad.col == WageGridCell::Transport
            ? QString()
            : (bad.holiday ? QStringLiteral("休日賃金の") : QStringLiteral("平日賃金の"));
        const QString what = bad.notNumber ? QStringLiteral("賃金・手当には数値を入力してください。")
                                           : QStringLiteral("賃金・手当にマイナスの金額は登録できません。");
        return warn(what
            + QStringLiteral("\n適用開始日 %1 の%2「%3」: %4")
                  .arg(SalaryGrid->Cells(WageGridCell::Payday, bad.row), view,
                      SalaryGrid->GridColumns()->GetItem(bad.col)->Caption(), bad.text));
    }

    // Taken before the post, after which the current record may be a different one.
    const QString code = fieldText(QStringLiteral("Code"));
    bool removeAfter = false;
    // Asked before the transaction begins, so that none stays open while the user makes up their
    // mind.
    if (!askRemovalAfterRetirement(code, removeAfter))
        return false;
    DbDatabase *db = dm1->dbDatabase1;
    // Keeps dsEmployeeDataChange from reloading the wage grid when the post moves or changes the
    // record; writeWageRows still needs the typed rows afterwards. It is reset on success as well
    // as on failure.
    m_saving = true;
    try {
        db->startTransaction();
        // The rows after the 退職日 go with the save or not at all: refused by
        // another PC's edit, the ledger row is not stored either and the
        // typed values stay for the next try.
        const std::unique_ptr<DbTable> removalLocks = removeAfter ? removeRowsAfterLeaving(code)
            : employedDaysChange() ? StampWrittenTables(*dm1->tbTables, RowsAfterLeavingTables)
                                   : nullptr;
        // The post comes after the choice above, because employedDaysChange compares the typed
        // values with the stored row and would find no difference afterwards. removalLocks lives
        // to the end of the try block and so outlasts the commit.
        tbEmployee->post();
        // A punch another PC stored after the question was asked is met here,
        // inside the save's transaction: worked time is never hidden.
        const DbField *leavingField = tbEmployee->findField(QStringLiteral("LeavingDay"));
        if (fieldText(QStringLiteral("RetiCls")) == QStringLiteral("退職") && leavingField && !leavingField->isNull())
            if (const QDate punched = LastPunchedDay(code, leavingField->asDate()); punched.isValid())
                throw ELedgerRefusal(punchAfterLeavingRefusal(leavingField->asDate(), punched));
        // The posted record may have left the retired filter's view, so its
        // number is read from the table, not from the current record.
        DbQuery idOf(db);
        idOf.add(QStringLiteral("SELECT ID FROM Employee1 WHERE Code = :Code"));
        idOf.paramByName(QStringLiteral("Code")).setValue(code);
        idOf.open();
        const int id = idOf.fieldByName(QStringLiteral("ID"))->asInteger();
        // In the same transaction as the ledger row, so an employee is not stored without the
        // wages that belong to the record.
        writeWageRows(id, code);
        db->commit(true);
    } catch (const std::exception &e) {
        // The failure may also come from starting or ending the transaction, when there is nothing
        // to roll back.
        if (db->inTransaction())
            db->rollback();
        m_saving = false;
        const auto *engine = dynamic_cast<const EEngineError *>(&e);
        // From the special case to the general one: a duplicate code, a locked table during the
        // removal, the refusal thrown above, another lock, and last any other database error.
        if (engine && engine->errorCode() == EngineErrors::KeyViol)
            Dialogs::messageDlg(
                QStringLiteral("社員番号が重複しています。 "), Dialogs::MsgType::Warning, Dialogs::mbOK);
        else if (removeAfter && engine && engine->errorCode() == EngineErrors::RecordLocked)
            Dialogs::messageDlg(engine->message()
                    + QStringLiteral("\n退職日より後の日の削除も、従業員台帳の登録もしていません。"
                                     "入力した内容はそのまま残っています。他のユーザーの編集が終わってから、"
                                     "もう一度登録してください。"),
                Dialogs::MsgType::Warning, Dialogs::mbOK);
        else if (const auto *refusal = dynamic_cast<const ELedgerRefusal *>(&e))
            Dialogs::messageDlg(refusal->text, Dialogs::MsgType::Warning, Dialogs::mbOK);
        else if (!ShowSaveRefusedByLock(e, true))
            ShowDatabaseError(e);
        dsEmployeeStateChange();
        return false;
    }
    // Reset before dsEmployeeDataChange below, which would otherwise skip the reload and leave the
    // wage grid as typed.
    m_saving = false;
    // The rows were deleted by separate queries, so the open shift and time card tables are read
    // again to drop them.
    if (removeAfter)
        refreshRowsOfEmployees({dm1->tbSftHope, dm1->tbSftSpec, dm1->tbTimeCard});
    InvalidateViews();
    NewCopyLabel->hide();
    tbEmployee->setCopyOnAppend(false);
    dsEmployeeStateChange();
    dsEmployeeDataChange();
    return true;
}

// Replaces all wage rows of the employee instead of comparing them: everything stored is deleted
// and the filled grid rows are inserted. It relies on the caller's transaction, since a failed
// insert would otherwise leave the employee without wages.
void TfmMtEmployee::writeWageRows(int employeeId, const QString &code)
{
    DbQuery del(dm1->dbDatabase1);
    del.add(QStringLiteral("DELETE FROM Employee2"));
    del.add(QStringLiteral("WHERE Code =:Code;"));
    del.paramByName(QStringLiteral("Code")).setValue(code);
    del.execSql();

    DbQuery ins(dm1->dbDatabase1);
    ins.add(QStringLiteral("INSERT INTO Employee2 (ID, Code, Payday, Hourpay1, Hourpay2, Hourpay3, Hourpay4,"
                           " Dailywag, ComExp, Adjustme, Hourpay11, Hourpay22, Hourpay33, Hourpay44, Dailywag2,"
                           " ComExp2, Adjustme2, Salary, Numday, ExpPass, Numday1, Memo)"));
    ins.add(QStringLiteral("VALUES (:ID, :Code, :Payday, :H1, :H2, :H3, :H4, :DW, :CE, :AD, :H11, :H22, :H33, :H44,"
                           " :DW2, :CE2, :AD2, :Salary, :Numday, :ExpPass, :Numday1, :Memo)"));
    const TStrGridEx &g = *SalaryGrid;
    for (int r = 1; r < g.RowCount(); ++r) {
        // Blank rows, such as the one added for typing, are not stored.
        if (!WageRowFilled(g, r))
            continue;
        QDate payday;
        if (!WageRowHasPayday(g, r, &payday))
            payday = Clock::today();
        // Cells 11 to 17 supply the first set of amounts and 18 to 24 the second, Hourpay11 to
        // Adjustme2; 26 to 29 go to Salary, Numday, ExpPass and Numday1. These numbers have to
        // match the cells used by the other wage grid routines.
        const auto num = [&](int cell) { return wageCellNumber(g.Cells(cell, r)); };
        const auto set
            = [&](const char *name, const QVariant &v) { ins.paramByName(QString::fromLatin1(name)).setValue(v); };
        set("ID", employeeId);
        set("Code", code);
        set("Payday", payday);
        set("H1", num(11));
        set("H2", num(12));
        set("H3", num(13));
        set("H4", num(14));
        set("DW", num(15));
        // Transport comes from its shown cell because both views share it, so cell 16 is passed
        // over. An empty one is stored as 0, whereas an empty memo is stored as null.
        const QVariant transport = num(WageGridCell::Transport);
        set("CE", transport.isValid() ? transport : QVariant(0.0));
        set("AD", num(17));
        set("H11", num(18));
        set("H22", num(19));
        set("H33", num(20));
        set("H44", num(21));
        set("DW2", num(22));
        set("CE2", num(23));
        set("AD2", num(24));
        set("Salary", num(26));
        set("Numday", num(27));
        set("ExpPass", num(28));
        set("Numday1", num(29));
        set("Memo", g.Cells(WageGridCell::Memo, r).isEmpty() ? QVariant() : QVariant(g.Cells(WageGridCell::Memo, r)));
        // The query is reused for each row; since every parameter is set again above, no value is
        // carried over from the row before.
        ins.execSql();
    }
}

bool TfmMtEmployee::ConfirmPendingEdits()
{
    // True means that the caller may leave the record: nothing was pending, the save succeeded, or
    // the user discarded the edit. False means stay, because the save failed or the question was
    // left without an answer.
    if (!editingState(tbEmployee))
        return true;
    int answer = Dialogs::mrYes;
    // With AutoPost set, pending edits are saved without asking; without a settings file the
    // question is asked.
    if (!IniSettings || !IniSettings->readBool(DisplaySection, QStringLiteral("AutoPost"), false))
        answer = Dialogs::messageDlg(QStringLiteral("編集中のデータを登録しますか？"), Dialogs::MsgType::Warning,
            Dialogs::mbYes | Dialogs::mbNo);
    if (answer == Dialogs::mrYes)
        return SaveEmployee();
    if (answer == Dialogs::mrNo) {
        CancelEdits();
        setPanel(6, QString());
        return true;
    }
    return false;
}

void TfmMtEmployee::CancelEdits()
{
    try {
        if (editingState(tbEmployee)) {
            // Switched off before the cancel, so that the state change it causes does not treat
            // the record as a copy.
            tbEmployee->setCopyOnAppend(false);
            if (editingState(tbPaySalary))
                tbPaySalary->cancel();
            tbEmployee->cancel();
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    // Runs even when the cancel failed or nothing was being edited, so the copy strip and the
    // buttons match the actual state.
    tbEmployeeAfterCancel();
    dsEmployeeStateChange();
    // Typed wages are in the grid and not in the dataset, so cancelling the record does not undo
    // them; loading the rows again does.
    dsEmployeeDataChange();
}

bool TfmMtEmployee::DeleteEmployee()
{
    bool result = false;
    // During an edit this only offers to cancel it. Nothing is deleted then and the result is
    // false; deleting needs a second call in browse state.
    if (editingState(tbEmployee)) {
        if (Dialogs::messageDlg(QStringLiteral("編集中のデータをキャンセルしますか。"), Dialogs::MsgType::Warning,
                Dialogs::mbYes | Dialogs::mbNo)
            == Dialogs::mrYes)
            CancelEdits();
    } else if (Dialogs::messageDlg(QStringLiteral("アクティブレコードを削除します。\r\n社員名： ")
                       + fieldText(QStringLiteral("Name")) + QStringLiteral(" の")
                       + QStringLiteral("希望・予定・実績のデータもすべて削除します。")
                       + QStringLiteral("　よろしいですか？"),
                   Dialogs::MsgType::Warning, Dialogs::mbYes | Dialogs::mbNo)
        == Dialogs::mrYes) {
        result = DeleteEmployeeCascade(fieldText(QStringLiteral("Code")));
    }
    AdjustLayout();
    return result;
}

// Returns false when the save must stop, and reports through removeAfter whether the later rows
// are to be deleted. Answering No does not stop the save: the employee is stored and the rows
// stay.
bool TfmMtEmployee::askRemovalAfterRetirement(const QString &code, bool &removeAfter)
{
    removeAfter = false;
    // Only a 退職日 the save gives matters: the rows after it would be
    // neither shown nor counted anywhere.
    const DbField *leavingField = tbEmployee->findField(QStringLiteral("LeavingDay"));
    if (fieldText(QStringLiteral("RetiCls")) != QStringLiteral("退職") || !leavingField || leavingField->isNull())
        return true;
    const QDate leaving = leavingField->asDate();
    QDate punched;
    QList<int> counts;
    try {
        // Worked time is never deleted nor hidden by a 退職日: the last day
        // with a punch after it refuses the save.
        punched = LastPunchedDay(code, leaving);
        // The rows need not be counted when a punch refuses the save anyway.
        if (!punched.isValid())
            counts = CountRowsAfterLeaving(code, leaving);
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
        return false;
    }
    const QString format = QStringLiteral("yyyy/MM/dd");
    if (punched.isValid()) {
        Dialogs::messageDlg(punchAfterLeavingRefusal(leaving, punched), Dialogs::MsgType::Warning, Dialogs::mbOK);
        return false;
    }
    // The counts are in the order wished shifts, planned shifts, time cards, while the question
    // names planned, time cards and wished. value() gives 0 for a position that does not exist.
    if (counts.value(0) == 0 && counts.value(1) == 0 && counts.value(2) == 0)
        return true;
    const QString question = QStringLiteral(
        "退職日 %1 より後の日に、予定シフトが %2 件、タイムカードが %3 件、希望シフトが %4 件あります。\n"
        "これらは画面にも集計にも含まれません。削除しますか？")
                                 .arg(leaving.toString(format))
                                 .arg(counts.value(1))
                                 .arg(counts.value(2))
                                 .arg(counts.value(0));
    removeAfter = Dialogs::messageDlg(question, Dialogs::MsgType::Confirmation, Dialogs::mbYes | Dialogs::mbNo)
        == Dialogs::mrYes;
    return true;
}

bool TfmMtEmployee::employedDaysChange() const
{
    // The row as stored now, read inside the save's transaction.
    const DbField *id = tbEmployee->findField(QStringLiteral("ID"));
    // A new employee has no stored row to compare with, so the answer is no.
    if (tbEmployee->state() != DbState::Edit || !id || id->isNull())
        return false;
    DbQuery stored(dm1->dbDatabase1);
    stored.setSqlText(QStringLiteral("SELECT RetiCls, LeavingDay FROM Employee1 WHERE ID = :ID"));
    stored.paramByName(QStringLiteral("ID")).setValue(id->value());
    stored.open();
    if (stored.isEmpty())
        return false;
    const DbField *leaving = tbEmployee->findField(QStringLiteral("LeavingDay"));
    // A changed status or a changed leaving day is enough. The caller then stamps the shift and
    // time card tables even though no rows are deleted from them.
    return stored.fieldByName(QStringLiteral("RetiCls"))->asString() != fieldText(QStringLiteral("RetiCls"))
        || stored.fieldByName(QStringLiteral("LeavingDay"))->asDate() != (leaving ? leaving->asDate() : QDate());
}

std::unique_ptr<DbTable> TfmMtEmployee::removeRowsAfterLeaving(const QString &code)
{
    // Under the edit locks of the three tables, as a deletion of the
    // employee; a save another PC finished meanwhile does not refuse it.
    std::unique_ptr<DbTable> locks = StampWrittenTables(*dm1->tbTables, RowsAfterLeavingTables);
    RemoveRowsAfterLeaving(code, tbEmployee->fieldByName(QStringLiteral("LeavingDay"))->asDate());
    // Handed to the caller so that the stamped tables are kept until its transaction has been
    // committed.
    return locks;
}

void TfmMtEmployee::refreshRowsOfEmployees(const QList<DbTable *> &tables)
{
    // Tables that are not open are passed over; they read current data when they are opened.
    for (DbTable *t : tables)
        if (t->isActive())
            t->refresh();
    InvalidateViews();
}

void TfmMtEmployee::reportRefusedRemoval(const std::exception &e)
{
    const auto *engine = dynamic_cast<const EEngineError *>(&e);
    // The same distinction as for a refused edit: changed by another PC offers a refresh, locked
    // by another PC gives a warning, anything else is shown as a database error.
    if (engine && engine->errorCode() == EngineErrors::RecordChanged) {
        AskRefreshChangedLock(tbEmployee);
    } else if (engine && engine->errorCode() == EngineErrors::RecordLocked) {
        ShowLockHeldWarning();
    } else {
        ShowDatabaseError(e);
    }
}

bool TfmMtEmployee::DeleteEmployeeCascade(const QString &code)
{
    // The progress panel is shown before the work and hidden at the end of the method, after
    // success and failure alike.
    if (fmAMain) {
        fmAMain->Gauge1->setValue(0);
        fmAMain->Gauge1->setMaximum(100);
        fmAMain->GaugePanel->show();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DbDatabase *db = dm1->dbDatabase1;
    bool result = false;
    // The deletions run with the record still current, so the reload of wages and dates is held
    // back until they are finished.
    m_saving = true;
    try {
        DbQuery q(db);
        q.setProgressHandler(MainWindowQueryProgress());
        db->startTransaction();
        // Her wished, planned and punched rows go under the edit locks of
        // their tables: refused while another PC edits one of them, and met
        // by every other PC at its next lock (its screen may still list her).
        StampLockRows(*dm1->tbTables,
            {QStringLiteral("scheHope"), QStringLiteral("scheSpec"), QStringLiteral("scheCard")});
        // The dependent rows go before the employee, in the same transaction: if one statement
        // fails, the rollback brings all of them back.
        static const char *tables[] = {"scheHope", "scheSpec", "Employee2", "scheCard"};
        for (const char *table : tables) {
            q.clearSql();
            q.add(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
            q.add(QStringLiteral("WHERE Code =:Code;"));
            q.paramByName(QStringLiteral("Code")).setValue(code);
            q.execSql();
        }
        // The employee's regular schedule would otherwise be pasted into the
        // plan for a code that no longer exists.
        q.clearSql();
        q.add(QStringLiteral("DELETE FROM schePaste"));
        q.add(QStringLiteral("WHERE ShiftType = 5 AND Code =:Code;"));
        // Limited to ShiftType 5, the employees' own schedules, so rows of another type that
        // happen to carry the same code are kept.
        q.paramByName(QStringLiteral("Code")).setValue(code);
        q.execSql();
        // Deletes the current record, which is the one whose code was passed in. The code was read
        // beforehand, because another record becomes current from here on.
        tbEmployee->deleteRecord();
        db->commit(true);
        // Reset before the refresh, so that the screen reacts to data changes again.
        m_saving = false;
        refreshRowsOfEmployees({dm1->tbSftHope, dm1->tbSftSpec, dm1->tbTimeCard});
        result = true;
    } catch (const std::exception &e) {
        if (db->inTransaction())
            db->rollback();
        m_saving = false;
        reportRefusedRemoval(e);
    }
    QApplication::restoreOverrideCursor();
    if (fmAMain)
        fmAMain->GaugePanel->hide();
    // After success this loads the employee who has become current, after a failure the unchanged
    // one.
    dsEmployeeStateChange();
    dsEmployeeDataChange();
    return result;
}

// --- reports -----------------------------------------------------------------------

namespace {

QString storeName()
{
    // The name is taken from the open settings table, so a change made there appears on the next
    // report; CurrentBasicInf is used when that table is closed or empty.
    if (dm1 && dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty())
        return dm1->tbBasicInf->fieldByName(QStringLiteral("StoreName"))->asString();
    return CurrentBasicInf.StoreName;
}

} // namespace

bool TfmMtEmployee::PrintEmployeeList()
{
    // The report runs through the same dataset that the screen shows, so the screen is disabled
    // meanwhile and the user cannot move or edit the record.
    setEnabled(false);
    bool result = false;
    try {
        result = DrawEmployeeList(*tbEmployee, storeName());
    } catch (...) {
        // The screen has to be usable again before the error goes on to the caller, which would
        // otherwise leave it disabled.
        setEnabled(true);
        throw;
    }
    setEnabled(true);
    return result;
}

bool TfmMtEmployee::PrintEmployeeLedger()
{
    // Disabled and enabled again as for the list, since the ledger also reads tbEmployee directly.
    setEnabled(false);
    bool result = false;
    try {
        result = DrawEmployeeLedger(*tbEmployee, storeName());
    } catch (...) {
        setEnabled(true);
        throw;
    }
    setEnabled(true);
    return result;
}
