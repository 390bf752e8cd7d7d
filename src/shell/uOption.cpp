/*
 * Lets the user edit the program's options on a tabbed dialog that is built once and refilled on
 * every show. The constructor creates the pages and their controls without values; showEvent then
 * runs FormShow, which loads them from IniSettings, the mail settings and the session record. OK
 * runs Button1Click, which writes the controls back to the same places and closes, while cancel
 * writes nothing. Many controls are stored under their own object name, so those names are part of
 * the settings format. IniSettings and m_sessionInfo may each be null, and saving handles the two
 * independently.
 */
#include "shell/uOption.h"

#include "controls/ColorBox.h"
#include "controls/WinSpinEdit.h"
#include "core/Globals.h"
#include "core/SessionSettings.h"
#include "core/TimeCalc.h"
#include "core/udm1.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "platform/db/DbTable.h"
#include "shell/SmtpSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

TfmOption *fmOption = nullptr;

namespace {

const QString Display = QStringLiteral("Display");
const QString Line = QStringLiteral("Line");
const QString Print = QStringLiteral("Print");
// Refers to the name in SmtpSettings instead of repeating it, so the section is named in one place
// for this dialog and the mail settings.
const QString &Smtp = SmtpSettings::Section;
const QString Backup = QStringLiteral("Backup");

using SmtpSettings::DefaultOneTrans;
using SmtpSettings::DefaultWaitTime;
// Stored by Button1Click when the port text is not a number from 1 to 65535.
constexpr int DefaultRemotePort = 12005;

// The key suffix of line i: "A" for the day-night line, else its number.
QString lineSuffix(int i)
{
    return i == 0 ? QStringLiteral("A") : QString::number(i);
}

// A count or a wait typed as text: a whole number of at least 1, else the
// default (nothing that reads it may divide by zero or wait forever).
int positiveOr(const QString &text, int defaultValue)
{
    // toInt clears ok for empty text, letters and numbers too large for an int, so those take the
    // default just as "0" and "-3" do; " 5 " gives 5 because of the trim.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 1 ? value : defaultValue;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// Returns the widget in its own type, so creating, naming and assigning fit in one expression. The
// name matters beyond lookup: FormShow and Button1Click use objectName() as the settings key for
// check boxes and print texts, so changing such a name loses the stored value.
template<class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Takes the name as a QString, unlike named(), because the line widths get theirs at run time from
// a prefix and lineSuffix.
TWinSpinEdit *widthSpin(int min, int max, const QString &name, QWidget *parent)
{
    auto *spin = new TWinSpinEdit(parent);
    spin->setObjectName(name);
    spin->SetMinValue(min);
    spin->SetMaxValue(max);
    spin->setFixedWidth(44);
    return spin;
}

// The screen lock as the BasicInf table holds it now (the main window stores
// it there when it is switched); the loaded record when the table is closed.
bool screenLocked()
{
    // The tests run from left to right, so the table is not touched when dm1 is null. A closed
    // table, an empty one or one without the Lock_10 column falls through to CurrentBasicInf.
    if (dm1 && dm1->tbBasicInf->isActive() && !dm1->tbBasicInf->isEmpty()) {
        if (DbField *field = dm1->tbBasicInf->findField(QStringLiteral("Lock_10")))
            return field->asBoolean();
    }
    return CurrentBasicInf.Lock_10;
}

} // namespace

// Creates every page up front, so FormShow and Button1Click can use the controls without null
// checks. No settings are read here; that waits for the first show.
TfmOption::TfmOption(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmOption"));
    setWindowTitle(QStringLiteral("環境オプション"));
    resize(432, 464);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(createStartPage(), QStringLiteral("起動"));
    PageControl1->addTab(createDisplayPage(), QStringLiteral("表示"));
    PageControl1->addTab(createScreenPage(), QStringLiteral("画面"));
    PageControl1->addTab(createPrintPage(), QStringLiteral("印刷"));
    PageControl1->addTab(createMailPage(), QStringLiteral("メール"));
    PageControl1->addTab(createRemotePage(), QStringLiteral("DB設定"));
    // HiddenPage is a tab index, so it has to follow the order of the addTab calls above. Hiding
    // affects the tab alone: the page's controls still exist and are loaded and saved with the
    // others.
    PageControl1->setTabVisible(HiddenPage, false);
    PageControl1->setCurrentIndex(0);

    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button1->setDefault(true);
    Button2 = named(new QPushButton(QStringLiteral("キャンセル "), this), "Button2");
    connect(Button1, &QPushButton::clicked, this, &TfmOption::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
}

TfmOption::~TfmOption() = default;

QWidget *TfmOption::createStartPage()
{
    auto *page = named(new QWidget, "TabSheet1");
    auto *screen = named(new QGroupBox(QStringLiteral("表示画面"), page), "GroupBox1");
    BeginForm = named(new QComboBox(screen), "BeginForm");
    // The list position is what gets stored as BeginForm, 0 for the calendar up to 3 for the
    // planned shift. Reordering the entries or inserting one in the middle would change the
    // meaning of settings already saved; a new entry belongs at the end.
    BeginForm->addItems({QStringLiteral("カレンダー"), QStringLiteral("タイムレコーダー"), QStringLiteral("希望シフト"),
        QStringLiteral("予定シフト")});
    auto *screenLayout = new QHBoxLayout(screen);
    screenLayout->addWidget(label(QStringLiteral("起動表示画面"), screen));
    screenLayout->addWidget(BeginForm, 1);

    auto *calendar = named(new QGroupBox(QStringLiteral("カレンダー"), page), "GroupBox2");
    StartWeek = named(new QComboBox(calendar), "StartWeek");
    // Stored by position as well: 0 is Monday and 6 is Sunday.
    StartWeek->addItems({QStringLiteral("月曜日"), QStringLiteral("火曜日"), QStringLiteral("水曜日"),
        QStringLiteral("木曜日"), QStringLiteral("金曜日"), QStringLiteral("土曜日"), QStringLiteral("日曜日")});
    auto *calendarLayout = new QHBoxLayout(calendar);
    calendarLayout->addWidget(label(QStringLiteral("週の開始曜日"), calendar));
    calendarLayout->addWidget(StartWeek, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(screen);
    layout->addWidget(calendar);
    layout->addStretch();
    return page;
}

QWidget *TfmOption::createDisplayPage()
{
    auto *page = named(new QWidget, "TabSheet2");
    auto *group = named(new QGroupBox(QStringLiteral("シフト"), page), "GroupBox3");
    auto *groupLayout = new QVBoxLayout(group);
    // Adds a box to the group in call order. The name given here is also the key that FormShow
    // reads through objectName(), except for BackupFlg, which is handled by itself because it
    // lives in the Backup section.
    auto check = [&](const char *name, const QString &caption) {
        auto *box = named(new QCheckBox(caption, group), name);
        groupLayout->addWidget(box);
        return box;
    };
    groupLayout->addWidget(label(QStringLiteral("予定シフト表"), group));
    ExcessChk = check("ExcessChk", QStringLiteral("標準人員配置の過不足をチェックする"));
    Analysis = check("Analysis", QStringLiteral("日別の分析表示（日数・時間・配置率）をする"));
    ColMode = check("ColMode", QStringLiteral("集計欄の幅をを広くする"));
    SexInfo = check("SexInfo", QStringLiteral("区分表示を男女区分とする(既定：社員区分)"));
    SexColor = check("SexColor", QStringLiteral("名前を性別で色分けする"));
    NoteCopy = check("NoteCopy", QStringLiteral("勤務選択時、備考欄に勤務パターン備考を貼付ける"));
    groupLayout->addWidget(label(QStringLiteral("予定シフト印刷"), group));
    OnlyAttend = check("OnlyAttend", QStringLiteral("日別の印刷は出勤者のみとする"));
    HopeLine = check("HopeLine", QStringLiteral("希望ラインも印刷対象とする"));
    Attribute = check("Attribute", QStringLiteral("属性が変わったとき一行空ける（部門・所属・作業）"));
    groupLayout->addWidget(label(QStringLiteral("その他"), group));
    AutoPost = check("AutoPost", QStringLiteral("都度、登録ボタンを押さず自動保存とする"));
    BackupFlg = check("BackupFlg", QStringLiteral("終了時バックアップ画面を表示する"));
    MonthCRLF = check("MonthCRLF", QStringLiteral("月間シフトCSV出力を改行コードで出力する"));
    DenwaKey = check("DenwaKey", QStringLiteral("タイムレコ－ダーテンキーを電話配列とする"));

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TfmOption::createScreenPage()
{
    auto *page = named(new QWidget, "TabSheet3");

    // Lines 1-5 and the day-night line sit in the colour group, 6-10 in the
    // extension group.
    auto lineRow = [this](QGridLayout *grid, int row, int i, const QString &caption, QWidget *parent) {
        const QString suffix = lineSuffix(i);
        LineTime[size_t(i)] = new QComboBox(parent);
        LineTime[size_t(i)]->setObjectName(QStringLiteral("LineTime") + suffix);
        LineColor[size_t(i)] = new TColorBox(parent);
        LineColor[size_t(i)]->setObjectName(QStringLiteral("LineColor") + suffix);
        LinePWidth[size_t(i)] = widthSpin(0, 3, QStringLiteral("LinePWidth") + suffix, parent);
        grid->addWidget(label(caption, parent), row, 0);
        grid->addWidget(LineTime[size_t(i)], row, 1);
        grid->addWidget(LineColor[size_t(i)], row, 2);
        grid->addWidget(LinePWidth[size_t(i)], row, 3);
    };

    auto *colours = named(new QGroupBox(QStringLiteral("画面色"), page), "GroupBox4");
    auto *grid = new QGridLayout(colours);
    int row = 0;
    grid->addWidget(label(QStringLiteral("ボーダー"), colours), row++, 0);
    BorderColor = named(new TColorBox(colours), "BorderColor");
    grid->addWidget(label(QStringLiteral("ボーダーカラー"), colours), row, 0);
    // In this grid the last widget of a row advances the counter. Colours go to column 2 so that
    // they line up with the colour column of the line rows, whose column 1 holds the hour.
    grid->addWidget(BorderColor, row++, 2);
    grid->addWidget(label(QStringLiteral("時間ライン"), colours), row++, 0);
    for (int i = 1; i <= 5; ++i)
        lineRow(grid, row++, i, QStringLiteral("ライン（%1）").arg(i), colours);
    lineRow(grid, row++, 0, QStringLiteral("昼夜ライン"), colours);
    grid->addWidget(label(QStringLiteral("適正人員　過不足数字色"), colours), row++, 0);
    ExceColor = named(new TColorBox(colours), "ExceColor");
    LackColor = named(new TColorBox(colours), "LackColor");
    grid->addWidget(label(QStringLiteral("過剰"), colours), row, 0);
    grid->addWidget(ExceColor, row++, 2);
    grid->addWidget(label(QStringLiteral("不足"), colours), row, 0);
    grid->addWidget(LackColor, row++, 2);

    auto *extra = named(new QGroupBox(QStringLiteral("拡張"), page), "GroupBox7");
    auto *extraGrid = new QGridLayout(extra);
    // The second group has a grid of its own, so counting starts again at 0.
    row = 0;
    HopeDiagCross = named(new QCheckBox(extra), "HopeDiagCross");
    extraGrid->addWidget(label(QStringLiteral("予定シフト希望クロスライン"), extra), row, 0);
    extraGrid->addWidget(HopeDiagCross, row, 1);
    extraGrid->addWidget(label(QStringLiteral("※テスト"), extra), row++, 2);
    // The stored key is "StripeColor", not this object name, so this control can't be handled by
    // code that takes the key from objectName().
    StripColor = named(new TColorBox(extra), "StripColor");
    extraGrid->addWidget(label(QStringLiteral("時間帯ストライプ"), extra), row, 0);
    extraGrid->addWidget(StripColor, row, 2);
    extraGrid->addWidget(label(QStringLiteral("※廃止予定"), extra), row++, 3);
    for (int i = 6; i <= 10; ++i)
        lineRow(
            extraGrid, row++, i, i < 10 ? QStringLiteral("ライン（%1）").arg(i) : QStringLiteral("ライン(10)"), extra);
    CellLockColor = named(new TColorBox(extra), "CellLockColor");
    extraGrid->addWidget(label(QStringLiteral("セルロック（三角マーク）"), extra), row, 0);
    extraGrid->addWidget(CellLockColor, row++, 2);
    NumChartColor1 = named(new TColorBox(extra), "NumChartColor1");
    NumChartWidth1 = widthSpin(1, 2, QStringLiteral("NumChartWidth1"), extra);
    extraGrid->addWidget(label(QStringLiteral("人員チャート（人時過不足ライン）"), extra), row, 0);
    extraGrid->addWidget(NumChartColor1, row, 2);
    extraGrid->addWidget(NumChartWidth1, row++, 3);
    NumChartColor2 = named(new TColorBox(extra), "NumChartColor2");
    NumChartWidth2 = widthSpin(1, 2, QStringLiteral("NumChartWidth2"), extra);
    extraGrid->addWidget(label(QStringLiteral("人員チャート（標準過不足ライン）"), extra), row, 0);
    extraGrid->addWidget(NumChartColor2, row, 2);
    extraGrid->addWidget(NumChartWidth2, row++, 3);

    // Twenty-odd rows of lists: tight rows keep the dialog within a laptop
    // screen's height.
    grid->setVerticalSpacing(2);
    extraGrid->setVerticalSpacing(2);
    // Created without a parent; adding it to the page's layout below hands it over to the page,
    // which then deletes it. The two groups, created as children of the page, move into it the
    // same way.
    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setSpacing(4);
    innerLayout->addWidget(colours);
    innerLayout->addWidget(extra);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
    return page;
}

QWidget *TfmOption::createPrintPage()
{
    auto *page = named(new QWidget, "TabSheet4");
    auto *group = named(new QGroupBox(QStringLiteral("印刷書式"), page), "GroupBox5");
    auto *grid = new QGridLayout(group);
    int row = 0;
    grid->addWidget(label(QStringLiteral("タイトルフォーマット"), group), row++, 0, 1, 3);
    // Captures row by reference, so each call fills the next grid row and leaves the counter on a
    // free one. The name passed in becomes the key in the Print section, for loading as well as
    // saving.
    auto edit = [&](const char *name, const QString &caption) {
        auto *e = named(new QLineEdit(group), name);
        grid->addWidget(label(caption, group), row, 0);
        grid->addWidget(e, row++, 1, 1, 3);
        return e;
    };
    Creationday = edit("Creationday", QStringLiteral("作成日"));
    HopeTitle = edit("HopeTitle", QStringLiteral("希望シフト表題"));
    ShiftTitle = edit("ShiftTitle", QStringLiteral("日別シフト表題"));
    SpecEmpTitle = edit("SpecEmpTitle", QStringLiteral("個人別シフト表題"));
    MonthTitle15 = edit("MonthTitle15", QStringLiteral("15日シフト表題"));
    MonthTitle30 = edit("MonthTitle30", QStringLiteral("月間シフト表題"));
    // The two period texts share one row, so they are placed by hand instead of through edit(),
    // and only the second advances the counter. The three approval fields below follow the same
    // pattern.
    TimeName3 = named(new QLineEdit(group), "TimeName3");
    TimeName4 = named(new QLineEdit(group), "TimeName4");
    grid->addWidget(label(QStringLiteral("期間"), group), row, 0);
    grid->addWidget(TimeName3, row, 1);
    grid->addWidget(TimeName4, row++, 2);
    Rec_1 = named(new QLineEdit(group), "Rec_1");
    Rec_2 = named(new QLineEdit(group), "Rec_2");
    Rec_3 = named(new QLineEdit(group), "Rec_3");
    grid->addWidget(label(QStringLiteral("承認欄"), group), row, 0);
    grid->addWidget(Rec_1, row, 1);
    grid->addWidget(Rec_2, row, 2);
    grid->addWidget(Rec_3, row++, 3);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TfmOption::createMailPage()
{
    auto *page = named(new QWidget, "TabSheet5");
    auto *group = named(new QGroupBox(QStringLiteral("メールサーバーのプロパティ"), page), "GroupBox6");
    auto *grid = new QGridLayout(group);
    int row = 0;
    grid->addWidget(
        label(QStringLiteral("ご利用の電子メールサーバーの情報に基づいて設定します。"), group), row++, 0, 1, 3);
    // The fields span columns 1 and 2 here, one less than on the print page, which leaves column 3
    // free for the units of the last two.
    auto edit = [&](const char *name, const QString &caption) {
        auto *e = named(new QLineEdit(group), name);
        grid->addWidget(label(caption, group), row, 0);
        grid->addWidget(e, row++, 1, 1, 2);
        return e;
    };
    grid->addWidget(label(QStringLiteral("ユーザー情報"), group), row++, 0);
    FromName = edit("FromName", QStringLiteral("名前"));
    FromAddress = edit("FromAddress", QStringLiteral("電子メールアドレス"));
    grid->addWidget(label(QStringLiteral("送信サーバー情報"), group), row++, 0);
    HostName = edit("HostName", QStringLiteral("送信メール（SMTP）"));
    HostName->setToolTip(QStringLiteral("ポート番号が587でないときは「サーバー名:ポート番号」で入力します"
                                        "（例：smtp.example.com:465）。"));
    Username = edit("Username", QStringLiteral("アカウント名"));
    Password = edit("Password", QStringLiteral("パスワード"));
    Password->setEchoMode(QLineEdit::Password);
    SmtpSSL = named(new QCheckBox(QStringLiteral("SMTP over SSL/TLS"), group), "SmtpSSL");
    grid->addWidget(label(QStringLiteral("セキュリティー"), group), row, 0);
    grid->addWidget(SmtpSSL, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("送信間隔"), group), row++, 0);
    OneTrans = edit("OneTrans", QStringLiteral("一回の送信数"));
    // edit() has already moved on to the next row, so the unit goes to row - 1: the count field
    // sits in row 10, row is then 11, and the label lands beside the field in row 10.
    grid->addWidget(label(QStringLiteral("通"), group), row - 1, 3);
    WaitTime = edit("WaitTime", QStringLiteral("再接続間隔"));
    grid->addWidget(label(QStringLiteral("秒"), group), row - 1, 3);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TfmOption::createRemotePage()
{
    auto *page = named(new QWidget, "TabSheet6");
    auto *group = named(new QGroupBox(QStringLiteral("リモート"), page), "GroupBox8");
    auto *grid = new QGridLayout(group);
    int row = 0;
    auto edit = [&](const char *name, const QString &caption) {
        auto *e = named(new QLineEdit(group), name);
        grid->addWidget(label(caption, group), row, 0);
        grid->addWidget(e, row++, 1, 1, 3);
        return e;
    };
    IPAddressEdit = edit("IPAddressEdit", QStringLiteral("ＩＰアドレス"));
    PortEdit = edit("PortEdit", QStringLiteral("ポート番号"));
    HostNameEdit = edit("HostNameEdit", QStringLiteral("ホスト名"));
    CompressionTrackBar = named(new QSlider(Qt::Horizontal, group), "CompressionTrackBar");
    CompressionTrackBar->setRange(0, 9);
    // The slider shows the session's compression but can't be moved by the user, so saving puts
    // back the value that FormShow set.
    CompressionTrackBar->setEnabled(false);
    grid->addWidget(label(QStringLiteral("圧縮率"), group), row, 0);
    grid->addWidget(CompressionTrackBar, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("無圧縮"), group), row, 1);
    grid->addWidget(label(QStringLiteral("通常"), group), row, 2);
    grid->addWidget(label(QStringLiteral("高圧縮"), group), row++, 3);
    RemoteEncryptionCheckBox
        = named(new QCheckBox(QStringLiteral("暗号化通信をする"), group), "RemoteEncryptionCheckBox");
    grid->addWidget(RemoteEncryptionCheckBox, row++, 0, 1, 4);
    RemoteEncryptionPwdEdit = edit("RemoteEncryptionPwdEdit", QStringLiteral("パスワード"));
    grid->addWidget(label(QStringLiteral("ログイン情報"), group), row++, 0);
    RemoteUserIDEdit = edit("RemoteUserIDEdit", QStringLiteral("ユーザー名"));
    RemotePasswordEdit = edit("RemotePasswordEdit", QStringLiteral("パスワード"));

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

int TfmOption::execOnPage(int page)
{
    // The page has to be chosen before exec(), which returns only when the dialog closes. FormShow
    // leaves the current tab alone, so the choice survives loading; it also remains for a later
    // plain exec().
    PageControl1->setCurrentIndex(page);
    return exec();
}

// Loading on show rather than in the constructor is what discards cancelled input: whatever was
// typed before a cancel is overwritten with the stored values at the next opening.
void TfmOption::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Gives every line the same hour labels. It must run before FormShow selects the stored hours,
// because clear() drops the selection and the hours are found by searching these labels.
void TfmOption::FillLineTimeLists()
{
    QStringList hours;
    ListDayHours(hours);
    for (QComboBox *list : LineTime) {
        list->clear();
        list->addItems(hours);
    }
}

void TfmOption::FormShow()
{
    FillLineTimeLists();
    TMemIniFile *ini = IniSettings;
    if (!ini)
        return;

    // The number is kept in a member as well as in the list, so that one outside the list is not
    // lost. With four entries, a stored 7 selects nothing, and OK writes the 7 back as long as the
    // user picks nothing.
    m_storedBeginForm = ini->readInteger(Display, QStringLiteral("BeginForm"), 0);
    BeginForm->setCurrentIndex(
        m_storedBeginForm >= 0 && m_storedBeginForm < BeginForm->count() ? m_storedBeginForm : -1);
    // An out-of-range day also selects nothing, but no copy is kept: Button1Click skips the key
    // when there is no selection, so the stored number stays.
    const int startWeek = ini->readInteger(Display, QStringLiteral("StartWeek"), 0);
    StartWeek->setCurrentIndex(startWeek >= 0 && startWeek < StartWeek->count() ? startWeek : -1);

    // A box added to this list must have been given its settings key as object name, and needs a
    // matching write in Button1Click. A key that is not in the file leaves its box unchecked.
    for (QCheckBox *box : {ExcessChk, Analysis, ColMode, SexInfo, SexColor, NoteCopy, OnlyAttend, HopeLine, Attribute,
             AutoPost, MonthCRLF, DenwaKey})
        box->setChecked(ini->readBool(Display, box->objectName(), false));
    BackupFlg->setChecked(ini->readBool(Backup, QStringLiteral("BackupFlg"), false));

    // The last argument of these reads is the value used when the file has no such key. The same
    // fallback idea applies to the widths, titles and approval names below.
    BorderColor->SetSelected(ini->readInteger(Display, QStringLiteral("BorderColor"), 12632256));
    for (int i = 0; i < LineCount; ++i) {
        // The suffix completes all three keys of a line, for example "LineTimeA", "LineColorA" and
        // "LinePWidthA" for index 0, or "LineTime3" and so on for index 3.
        const QString suffix = lineSuffix(i);
        // A stored hour that is not one of the labels selects nothing.
        LineTime[size_t(i)]->setCurrentIndex(LineTime[size_t(i)]->findText(
            ini->readString(Line, QStringLiteral("LineTime") + suffix, QString()), Qt::MatchExactly));
        LineColor[size_t(i)]->SetSelected(ini->readInteger(Line, QStringLiteral("LineColor") + suffix, 0));
        LinePWidth[size_t(i)]->SetValue(ini->readInteger(Line, QStringLiteral("LinePWidth") + suffix, 0));
    }
    ExceColor->SetSelected(ini->readInteger(Display, QStringLiteral("ExceColor"), 255));
    LackColor->SetSelected(ini->readInteger(Display, QStringLiteral("LackColor"), 16711680));
    HopeDiagCross->setChecked(ini->readBool(Display, QStringLiteral("HopeDiagCross"), false));
    StripColor->SetSelected(ini->readInteger(Display, QStringLiteral("StripeColor"), 16777215));
    CellLockColor->SetSelected(ini->readInteger(Display, QStringLiteral("CellLockColor"), 255));
    NumChartColor1->SetSelected(ini->readInteger(Display, QStringLiteral("NumChartColor1"), 32768));
    NumChartWidth1->SetValue(ini->readInteger(Display, QStringLiteral("NumChartWidth1"), 1));
    NumChartColor2->SetSelected(ini->readInteger(Display, QStringLiteral("NumChartColor2"), 8388736));
    NumChartWidth2->SetValue(ini->readInteger(Display, QStringLiteral("NumChartWidth2"), 1));

    Creationday->setText(ini->readString(Print, QStringLiteral("Creationday"), QStringLiteral("作成日：yyyy年m月d日")));
    HopeTitle->setText(ini->readString(Print, QStringLiteral("HopeTitle"), QStringLiteral("yyyy年m月度 希望シフト表")));
    ShiftTitle->setText(
        ini->readString(Print, QStringLiteral("ShiftTitle"), QStringLiteral("yyyy年m月d日(ddd)シフト表")));
    SpecEmpTitle->setText(
        ini->readString(Print, QStringLiteral("SpecEmpTitle"), QStringLiteral("yyyy年m月度 個人別シフト表")));
    MonthTitle15->setText(
        ini->readString(Print, QStringLiteral("MonthTitle15"), QStringLiteral("yyyy年m月度 半月シフト表")));
    MonthTitle30->setText(
        ini->readString(Print, QStringLiteral("MonthTitle30"), QStringLiteral("yyyy年m月度 月間シフト表")));
    TimeName3->setText(ini->readString(Print, QStringLiteral("TimeName3"), QStringLiteral("yyyy/m/d")));
    TimeName4->setText(ini->readString(Print, QStringLiteral("TimeName4"), QStringLiteral("～yyyy/m/d")));
    Rec_1->setText(ini->readString(Print, QStringLiteral("Rec_1"), QStringLiteral("承認")));
    Rec_2->setText(ini->readString(Print, QStringLiteral("Rec_2"), QStringLiteral("照合")));
    Rec_3->setText(ini->readString(Print, QStringLiteral("Rec_3"), QStringLiteral("担当")));

    // The server details come as one record from SmtpSettings, while the send count and the
    // waiting time are read from the section directly. Those two are shown as stored; positiveOr
    // checks them on saving.
    const SmtpSettings::Server server = SmtpSettings::readServer(*ini);
    FromName->setText(server.FromName);
    FromAddress->setText(server.FromAddress);
    HostName->setText(server.HostName);
    Username->setText(server.UserName);
    Password->setText(server.Password);
    SmtpSSL->setChecked(server.SmtpSSL);
    OneTrans->setText(QString::number(ini->readInteger(Smtp, SmtpSettings::OneTransKey, DefaultOneTrans)));
    WaitTime->setText(QString::number(ini->readInteger(Smtp, SmtpSettings::WaitTimeKey, DefaultWaitTime)));

    // The begin screen is part of what the screen lock protects.
    BeginForm->setEnabled(!screenLocked());

    // Without a session record the fields show the values of a default-constructed one, and
    // Button1Click then leaves them unsaved. This is a copy, so filling the controls can't alter
    // the session.
    const TSessionInfo session = m_sessionInfo ? *m_sessionInfo : TSessionInfo();
    IPAddressEdit->setText(session.RemoteAddress);
    PortEdit->setText(QString::number(session.RemotePort));
    HostNameEdit->setText(session.RemoteHost);
    // The slider limits what it is given to its range of 0 to 9.
    CompressionTrackBar->setValue(session.RemoteCompression);
    RemoteEncryptionCheckBox->setChecked(session.RemoteEncryption);
    RemoteEncryptionPwdEdit->setText(session.RemoteEncryptionPassword);
    RemoteUserIDEdit->setText(session.RemoteUser);
    RemotePasswordEdit->setText(session.RemoteUserPassword);
}

// Writes the settings first, then the session record, and closes last. No input keeps the dialog
// open: a count, wait or port that can't be used is replaced by its default without a message.
void TfmOption::Button1Click()
{
    TMemIniFile *ini = IniSettings;
    if (ini) {
        // Index -1 means that the stored number was not in the list and nothing was picked since,
        // so the number read by FormShow is written again. A list disabled by the screen lock
        // keeps its selection, so its value is written back unchanged too.
        ini->writeInteger(Display, QStringLiteral("BeginForm"),
            BeginForm->currentIndex() >= 0 ? BeginForm->currentIndex() : m_storedBeginForm);
        if (StartWeek->currentIndex() >= 0)
            ini->writeInteger(Display, QStringLiteral("StartWeek"), StartWeek->currentIndex());

        for (QCheckBox *box :
            {ExcessChk, Analysis, ColMode, SexInfo, SexColor, NoteCopy, OnlyAttend, HopeLine, Attribute, AutoPost})
            ini->writeBool(Display, box->objectName(), box->isChecked());
        // Kept out of the loop above because that loop writes to the Display section; FormShow
        // reads this one from Backup.
        ini->writeBool(Backup, QStringLiteral("BackupFlg"), BackupFlg->isChecked());
        ini->writeBool(Display, QStringLiteral("MonthCRLF"), MonthCRLF->isChecked());
        ini->writeBool(Display, QStringLiteral("DenwaKey"), DenwaKey->isChecked());

        ini->writeInteger(Display, QStringLiteral("BorderColor"), BorderColor->Selected());
        // Writes the three keys of line i. The hour is stored as its label, not as a list
        // position, so it is matched by text when the lists are rebuilt at the next show.
        auto writeLine = [&](int i) {
            const QString suffix = lineSuffix(i);
            ini->writeString(Line, QStringLiteral("LineTime") + suffix, LineTime[size_t(i)]->currentText());
            ini->writeInteger(Line, QStringLiteral("LineColor") + suffix, LineColor[size_t(i)]->Selected());
            ini->writeInteger(Line, QStringLiteral("LinePWidth") + suffix, LinePWidth[size_t(i)]->Value());
        };
        for (int i = 1; i <= 5; ++i)
            writeLine(i);
        // The day-night line is index 0, which the loops from 1 to 5 and from 6 to 10 leave out.
        // The keys are independent of each other, so the order of these calls doesn't affect the
        // stored values.
        writeLine(0);
        ini->writeInteger(Display, QStringLiteral("ExceColor"), ExceColor->Selected());
        ini->writeInteger(Display, QStringLiteral("LackColor"), LackColor->Selected());
        ini->writeBool(Display, QStringLiteral("HopeDiagCross"), HopeDiagCross->isChecked());
        // This key must match the one in FormShow, "StripeColor", although the control is named
        // without the e.
        ini->writeInteger(Display, QStringLiteral("StripeColor"), StripColor->Selected());
        for (int i = 6; i <= 10; ++i)
            writeLine(i);
        ini->writeInteger(Display, QStringLiteral("CellLockColor"), CellLockColor->Selected());
        ini->writeInteger(Display, QStringLiteral("NumChartColor1"), NumChartColor1->Selected());
        ini->writeInteger(Display, QStringLiteral("NumChartWidth1"), NumChartWidth1->Value());
        ini->writeInteger(Display, QStringLiteral("NumChartColor2"), NumChartColor2->Selected());
        ini->writeInteger(Display, QStringLiteral("NumChartWidth2"), NumChartWidth2->Value());

        // The object names serve as keys, as they do for the check boxes; the texts are stored
        // exactly as typed, with no check of the date pattern in them.
        for (QLineEdit *edit : {Creationday, HopeTitle, ShiftTitle, SpecEmpTitle, MonthTitle15, MonthTitle30, TimeName3,
                 TimeName4, Rec_1, Rec_2, Rec_3})
            ini->writeString(Print, edit->objectName(), edit->text());

        ini->writeString(Smtp, SmtpSettings::FromNameKey, FromName->text());
        ini->writeString(Smtp, SmtpSettings::FromAddressKey, FromAddress->text());
        ini->writeString(Smtp, SmtpSettings::HostNameKey, HostName->text());
        ini->writeString(Smtp, SmtpSettings::UserNameKey, Username->text());
        ini->writeString(Smtp, SmtpSettings::PasswordKey, Password->text());
        ini->writeBool(Smtp, SmtpSettings::SmtpSSLKey, SmtpSSL->isChecked());
        // An entry of "0" or "abc" stores the default, and FormShow shows that default the next
        // time the dialog opens.
        ini->writeInteger(Smtp, SmtpSettings::OneTransKey, positiveOr(OneTrans->text(), DefaultOneTrans));
        ini->writeInteger(Smtp, SmtpSettings::WaitTimeKey, positiveOr(WaitTime->text(), DefaultWaitTime));
    }

    // The remote fields live in the session record only; the settings file
    // never receives them.
    if (m_sessionInfo) {
        // A reference, so the assignments below change the session record itself and whoever else
        // uses it sees them at once.
        TSessionInfo &s = *m_sessionInfo;
        // Each text is cut to the capacity the record declares for it: PathCapacity for address
        // and host, ShortCapacity for the user and the passwords. A new text field needs the same
        // step with its own capacity.
        s.RemoteAddress = Codec::cutCp932(IPAddressEdit->text(), TSessionInfo::PathCapacity);
        bool ok = false;
        const int port = PortEdit->text().trimmed().toInt(&ok);
        // The range is tested on the int before the cast, because quint16 would wrap a larger
        // number: 70000 would turn into 4464, whereas here it gives 12005. " 8080 " is trimmed and
        // stored as 8080.
        s.RemotePort = quint16(ok && port >= 1 && port <= 65535 ? port : DefaultRemotePort);
        s.RemoteHost = Codec::cutCp932(HostNameEdit->text(), TSessionInfo::PathCapacity);
        // The slider's range of 0 to 9 fits into quint8, so the cast loses nothing.
        s.RemoteCompression = quint8(CompressionTrackBar->value());
        s.RemoteEncryption = RemoteEncryptionCheckBox->isChecked();
        s.RemoteEncryptionPassword = Codec::cutCp932(RemoteEncryptionPwdEdit->text(), TSessionInfo::ShortCapacity);
        s.RemoteUser = Codec::cutCp932(RemoteUserIDEdit->text(), TSessionInfo::ShortCapacity);
        s.RemoteUserPassword = Codec::cutCp932(RemotePasswordEdit->text(), TSessionInfo::ShortCapacity);
    }
    // Comes last so that a caller waiting in exec() finds the settings and the session record
    // already updated when it returns.
    accept();
}
