#include "maintenance/udbImport.h"

#include "controls/GridUtils.h"
#include "controls/StrGridEx.h"
#include "core/ColorUtils.h"
#include "core/EditLocks.h"
#include "core/ErrorReporter.h"
#include "core/SlotList.h"
#include "core/WinColors.h"
#include "core/udm1.h"
#include "maintenance/CsvImportFile.h"
#include "platform/Browser.h"
#include "platform/Codec.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/db/DbTable.h"
#include "shell/uProgBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The characters of a field that a preview cell shows.
constexpr int PreviewFieldChars = 200;

const QString PostalPageUrl = QStringLiteral("https://www.post.japanpost.jp/zipcode/download.html");

TColor borderColor()
{
    return IniSettings
        ? TColor(IniSettings->readInteger(QStringLiteral("Display"), QStringLiteral("BorderColor"), 12632256))
        : TColor(12632256);
}

// The panel's own colour; the boxes on it keep their white.
void setBackground(QWidget *w, TColor color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, toQColor(color));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QStringList guideText(int kind)
{
    if (kind == TfmdbImport::TimeCardVendor)
        return {QStringLiteral("タイムカード【アマノ（サッと勤怠）－打刻データ出力（可変長）】"),
                QStringLiteral("アマノ株式会社のタイムレコーダーで出力可能な汎用ＣＳＶデータのフォーマットに対応します。"),
                QStringLiteral("※並べ替えの必要がなく取り込み出来ます。"),
                QString(),
                QStringLiteral("▼入力手順"),
                QStringLiteral("１．ＣＳＶデータを指定します。"),
                QStringLiteral("　　５行分のＣＳＶデータを表示します。"),
                QStringLiteral("２．変換元項目と変換先項目が一致していることを確認します。"),
                QStringLiteral("３．《インポート開始》ボタンをクリックしＣＳＶデータの取り込みを開始します。"),
                QStringLiteral("　　［レポート］には取り込み出来なかった内容を表示します。")};
    return {kind == TfmdbImport::Employees ? QStringLiteral("従業員データ")
                                           : QStringLiteral("タイムカード【汎用データのインポート】"),
            QString(),
            QStringLiteral("▼入力手順"),
            QStringLiteral("１．インポートする項目を選択します。"),
            QStringLiteral("２．ＣＳＶデータを指定します。"),
            QStringLiteral("　　５行分のＣＳＶデータを表示します。"),
            QStringLiteral("３．変換元項目と変換先項目が一致するように合わせます。"),
            QStringLiteral("　　変換元項目の＃列を上下にドラッグし合わせます。"),
            QStringLiteral("　　不要なデータがあれば欄外に移動します。"),
            QStringLiteral("　　右クリックで空行を挿入できます。"),
            QStringLiteral("４．先頭のレコードが見出し項目の時は[先頭のレコードは見出しとする]にチェックします。"),
            QStringLiteral("　　インポートはレコード２から開始します。"),
            QStringLiteral("５．《インポート開始》ボタンをクリックしインポートを開始します。"),
            QStringLiteral("　　［レポート］にはインポート出来なかった内容を表示します。")};
}

// The two required items of a kind, as 1-based item numbers.
QPair<int, int> requiredItems(int kind)
{
    return kind == TfmdbImport::TimeCardVendor ? qMakePair(1, 3) : qMakePair(1, 2);
}

// A column name as it is compared: full-width letters and digits as their
// plain forms ("外出1" is "外出１"), blanks around it left out.
QString comparableName(const QString &name)
{
    return name.normalized(QString::NormalizationForm_KC).trimmed();
}

// When the first line of a file names its fields, as the program's own
// export writes it: per source row from the first, the field that the
// names line up with the target item beside it (0: none), then the fields
// no item takes. Empty when the line does not name both required items.
QVector<int> fieldsByName(int kind, const QStringList &heading)
{
    const QStringList items = TfmdbImport::targetItems(kind);
    if (items.isEmpty())
        return {};
    QVector<int> rows(items.size(), 0);
    QVector<int> unmatched;
    for (int k = 1; k <= heading.size(); ++k) {
        const QString name = comparableName(heading.at(k - 1));
        int item = -1;
        for (int i = 0; i < items.size() && item < 0; ++i)
            if (rows.at(i) == 0 && !name.isEmpty() && comparableName(items.at(i)) == name)
                item = i;
        if (item >= 0)
            rows[item] = k;
        else
            unmatched.append(k);
    }
    const QPair<int, int> required = requiredItems(kind);
    if (rows.at(required.first - 1) == 0 || rows.at(required.second - 1) == 0)
        return {};
    return rows + unmatched;
}

} // namespace

QStringList TfmdbImport::targetItems(int kind)
{
    switch (kind) {
    case TimeCardGeneric:
        return {QStringLiteral("社員番号"), QStringLiteral("年月日"), QStringLiteral("出勤"), QStringLiteral("退勤"),
                QStringLiteral("外出１"),   QStringLiteral("戻り１"), QStringLiteral("外出２"), QStringLiteral("戻り２"),
                QStringLiteral("外出３"),   QStringLiteral("戻り３")};
    case TimeCardVendor:
        return {QStringLiteral("従業員番号"), QStringLiteral("従業員氏名"), QStringLiteral("年月日"), QStringLiteral("出"),
                QStringLiteral("外"),         QStringLiteral("戻"),         QStringLiteral("退")};
    case Employees:
        return {QStringLiteral("社員番号"),   QStringLiteral("社員名"),     QStringLiteral("フリガナ"),
                QStringLiteral("生年月日"),   QStringLiteral("性別"),       QStringLiteral("血液型"),
                QStringLiteral("パスワード"), QStringLiteral("社員区分"),   QStringLiteral("部門"),
                QStringLiteral("所属"),       QStringLiteral("作業"),       QStringLiteral("入社日"),
                QStringLiteral("退職日"),     QStringLiteral("在籍区分"),   QStringLiteral("郵便番号"),
                QStringLiteral("都道府県"),   QStringLiteral("住所１"),     QStringLiteral("住所２"),
                QStringLiteral("電話番号"),   QStringLiteral("FAX番号"),    QStringLiteral("携帯番号"),
                QStringLiteral("メールアドレス"), QStringLiteral("通勤手段"), QStringLiteral("通勤時間"),
                QStringLiteral("通勤区間")};
    default:
        return {};
    }
}

TfmdbImport::TfmdbImport(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("fmdbImport"));
    setWindowTitle(QStringLiteral("外部データのインポート"));
    setAttribute(Qt::WA_DeleteOnClose);
    fmdbImport = this;

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("勤怠データ"));
    PageControl1->addTab(TabSheet2, QStringLiteral("レポート"));

    ComboBox1 = new QComboBox(TabSheet1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("タイムカード【汎用】"),
                         QStringLiteral("タイムカード【アマノ（サッと勤怠）－打刻データ出力（可変長）】"),
                         QStringLiteral("従業員台帳"), QStringLiteral("郵便番号辞書")});
    Edit1 = new QLineEdit(TabSheet1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    SelectFileName = new QPushButton(QStringLiteral("開く..."), TabSheet1);
    SelectFileName->setObjectName(QStringLiteral("SelectFileName"));
    CheckBox1 = new QCheckBox(QStringLiteral("先頭のレコードは見出しとする"), TabSheet1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("レポート出力する"), TabSheet1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));

    MappingPanel = new QWidget(TabSheet1);
    MappingPanel->setObjectName(QStringLiteral("MappingPanel"));
    StrGridEx1 = new TStrGridEx(MappingPanel);
    StrGridEx1->setObjectName(QStringLiteral("StrGridEx1"));
    StrGridEx1->setColCount(2);
    StrGridEx1->setRowCount(2);
    StrGridEx1->setFixedRows(1);
    StrGridEx1->setFixedCols(1);
    StrGridEx1->setColWidths(0, 30);
    StrGridEx1->setColWidths(1, 100);
    StrGridEx1->GridColumns()->GetItem(1)->setAlignment(taLeftJustify);
    StrGridEx1->setCells(0, 0, QStringLiteral("項目"));
    StrGridEx1->setCells(1, 0, QStringLiteral("項目名"));
    StrGridEx2 = new TStrGridEx(MappingPanel);
    StrGridEx2->setObjectName(QStringLiteral("StrGridEx2"));
    StrGridEx2->setColCount(6);
    StrGridEx2->setRowCount(2);
    StrGridEx2->setFixedRows(1);
    StrGridEx2->setFixedCols(0);
    StrGridEx2->setOptions(StrGridEx2->Options() | goRowMoving);
    StrGridEx2->setRowMoveByFirstCol(true);
    StrGridEx2->setColWidths(0, 30);
    static const QStringList sourceHeads = {QStringLiteral("#"),          QStringLiteral("レコードﾞ1(見出し)"),
                                            QStringLiteral("レコード２"), QStringLiteral("レコード３"),
                                            QStringLiteral("レコード４"), QStringLiteral("レコード５")};
    for (int c = 0; c < sourceHeads.size(); ++c) {
        StrGridEx2->setCells(c, 0, sourceHeads.at(c));
        StrGridEx2->GridColumns()->GetItem(c)->setAlignment(c == 0 ? taCenter : taLeftJustify);
        if (c > 0)
            StrGridEx2->setColWidths(c, 110);
    }
    // The two grids show the same rows side by side.
    StrGridEx1->OnTopLeftChanged = [this](TStrGridEx *) {
        if (StrGridEx2->TopRow() != StrGridEx1->TopRow())
            StrGridEx2->setTopRow(StrGridEx1->TopRow());
    };
    StrGridEx2->OnTopLeftChanged = [this](TStrGridEx *) {
        if (StrGridEx1->TopRow() != StrGridEx2->TopRow())
            StrGridEx1->setTopRow(StrGridEx2->TopRow());
    };
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("空行挿入"));
    N1->setObjectName(QStringLiteral("N1"));
    StrGridEx2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StrGridEx2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(StrGridEx2->mapToGlobal(at)); });
    connect(N1, &QAction::triggered, this, &TfmdbImport::N1Click);

    auto *mapping = new QGridLayout(MappingPanel);
    mapping->setContentsMargins(0, 0, 0, 0);
    mapping->addWidget(new QLabel(QStringLiteral("変換先項目"), MappingPanel), 0, 0);
    mapping->addWidget(new QLabel(QStringLiteral("変換元項目"), MappingPanel), 0, 1);
    mapping->addWidget(StrGridEx1, 1, 0);
    mapping->addWidget(StrGridEx2, 1, 1);
    mapping->setColumnStretch(1, 1);
    StrGridEx1->setMinimumWidth(150);
    StrGridEx1->setMaximumWidth(170);

    Memo2 = new QPlainTextEdit(TabSheet1);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setMinimumWidth(260);

    PostalPanel = new QWidget(TabSheet1);
    PostalPanel->setObjectName(QStringLiteral("PostalPanel"));
    auto *postal = new QVBoxLayout(PostalPanel);
    for (const QString &text : {QStringLiteral("郵便番号辞書をインポートします。"),
                                QStringLiteral("郵便番号CSVデータは日本郵便から最新版をダウンロードしあらかじめ解凍しておく必要があります。"),
                                QStringLiteral("下記サイトの都道府県一覧よりダウンロードして下さい。"),
                                QStringLiteral("差分データには対応していません。")}) {
        auto *label = new QLabel(text, PostalPanel);
        label->setWordWrap(true);
        postal->addWidget(label);
    }
    BitBtn1 = new QPushButton(QStringLiteral("ゆうびんホームページ　-　日本郵便"), PostalPanel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    postal->addWidget(BitBtn1, 0, Qt::AlignLeft);
    postal->addStretch();
    PostalPanel->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TfmdbImport::BitBtn1Click);

    Btn_Import = new QPushButton(QStringLiteral("インポート開始"), this);
    Btn_Import->setObjectName(QStringLiteral("Btn_Import"));
    Btn_Import->setEnabled(false);

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("インポート項目"), TabSheet1), 0, 0);
    top->addWidget(ComboBox1, 0, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("ＣＳＶデータ"), TabSheet1), 1, 0);
    top->addWidget(Edit1, 1, 1);
    top->addWidget(SelectFileName, 1, 2);
    top->addWidget(CheckBox1, 2, 1);
    top->addWidget(CheckBox2, 3, 1);
    top->setColumnStretch(1, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(MappingPanel, 3);
    body->addWidget(PostalPanel, 3);
    body->addWidget(Memo2, 2);
    auto *sheet1 = new QVBoxLayout(TabSheet1);
    sheet1->addLayout(top);
    sheet1->addLayout(body, 1);

    Memo1 = new QPlainTextEdit(TabSheet2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    (new QVBoxLayout(TabSheet2))->addWidget(Memo1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Import);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    tbEmployee = new DbTable(dm1 ? dm1->dbDatabase1 : nullptr, QStringLiteral("Employee1"), this);
    tbEmployee->setObjectName(QStringLiteral("tbEmployee"));

    connect(ComboBox1, &QComboBox::activated, this, &TfmdbImport::ComboBox1Select);
    connect(SelectFileName, &QPushButton::clicked, this, &TfmdbImport::SelectFileNameClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfmdbImport::PageControl1Change);
    connect(Btn_Import, &QPushButton::clicked, this, &TfmdbImport::Btn_ImportClick);

    ComboBox1->setCurrentIndex(0);
    ComboBox1Select();
}

TfmdbImport::~TfmdbImport()
{
    if (fmdbImport == this)
        fmdbImport = nullptr;
}

void TfmdbImport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmdbImport::FormShow()
{
    const TColor border = borderColor();
    const TColor light = BlendColor(150, TColor(0xFFFFFF), border);
    setBackground(this, light);
    setBackground(TabSheet1, light);
    for (TStrGridEx *grid : {StrGridEx1, StrGridEx2}) {
        SetGridColorScheme(grid, border);
        grid->setStripeColor(light);
    }
    // 110 pixels, or a heading's width where its font needs more. The
    // heading's font takes what it leaves open from the grid's, which the
    // main window's font reaches only once the screen is placed in it.
    for (int c = 1; c < StrGridEx2->ColCount(); ++c) {
        const QFontMetrics heading(
            StrGridEx2->GridColumns()->GetItem(c)->FixCellFont().font.resolve(StrGridEx2->font()));
        StrGridEx2->setColWidths(c, qMax(110, heading.horizontalAdvance(StrGridEx2->Cells(c, 0)) + 12));
    }
    QPalette p = Memo2->palette();
    p.setColor(QPalette::Base, toQColor(BlendColor(100, TColor(0xFFFFFF), border)));
    Memo2->setPalette(p);
}

void TfmdbImport::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: never refuses.
    tbEmployee->close();
    if (fmdbImport == this)
        fmdbImport = nullptr;
    QWidget::closeEvent(event);
}

void TfmdbImport::PageControl1Change()
{
    Btn_Import->setEnabled(PageControl1->currentIndex() == 0 && !Edit1->text().isEmpty());
}

void TfmdbImport::ComboBox1Select()
{
    const int kind = ComboBox1->currentIndex();
    if (kind >= TimeCardGeneric && kind <= Employees) {
        MappingPanel->show();
        CheckBox1->show();
        PostalPanel->hide();
        const QStringList items = targetItems(kind);
        StrGridEx1->clearCells();
        StrGridEx1->setCells(0, 0, QStringLiteral("項目"));
        StrGridEx1->setCells(1, 0, QStringLiteral("項目名"));
        StrGridEx1->setRowCount(items.size() + 1);
        StrGridEx2->setRowCount(items.size() + 1);
        for (int i = 0; i < items.size(); ++i) {
            StrGridEx1->setCells(0, i + 1, QString::number(i + 1));
            StrGridEx1->setCells(1, i + 1, items.at(i));
        }
        Memo2->setPlainText(guideText(kind).join(QLatin1Char('\n')));
        Memo2->moveCursor(QTextCursor::Start);
        Memo2->show();
    } else if (kind == PostalCodes) {
        MappingPanel->hide();
        CheckBox1->hide();
        Memo2->hide();
        PostalPanel->show();
    }
    Edit1->clear();
    m_fileHeadings.clear();
    for (int r = 1; r < StrGridEx2->RowCount(); ++r)
        for (int c = 0; c < StrGridEx2->ColCount(); ++c)
            StrGridEx2->setCells(c, r, QString());
    // The start button keeps its state: started without a file it says
    // that one is needed.
    const bool chosen = kind >= 0;
    SelectFileName->setEnabled(chosen);
    Edit1->setEnabled(chosen);
}

void TfmdbImport::SelectFileNameClick()
{
    const QString name = Dialogs::getOpenFileName(
        QString(), QString(), QStringLiteral("インポートファイル(*.csv)(*.txt) (*.csv *.txt);;すべてのファイル（*.*） (*)"));
    if (name.isEmpty())
        return;
    Edit1->setText(name);
    LoadCsvPreview(name);
    Btn_Import->setEnabled(!Edit1->text().isEmpty());
}

void TfmdbImport::LoadCsvPreview(const QString &fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int r = 1; r < StrGridEx2->RowCount(); ++r)
        for (int c = 0; c < StrGridEx2->ColCount(); ++c)
            StrGridEx2->setCells(c, r, QString());
    StrGridEx2->setRowCount(2);
    m_fileHeadings.clear();
    QString notice;
    try {
        CsvImportFile file(fileName);
        CsvImportLine line;
        // Per source row from the first, the file's field shown there (0: none).
        QVector<int> order;
        for (int record = 1; record <= 5 && file.readLine(line); ++record) {
            const QStringList &fields = line.fields;
            // Bytes that are no text show as U+FFFD: the import would refuse
            // the file, so the preview says so, and how to save it, at once.
            if (notice.isEmpty() && fields.join(QString()).contains(QChar::ReplacementCharacter))
                notice = file.unreadableText(line.number);
            if (record == 1) {
                if (fields.isEmpty())
                    break;
                // A first line that names the fields lines them up with
                // the items of the same names, and is a heading; otherwise
                // the fields stand in the file's order.
                order = fieldsByName(ComboBox1->currentIndex(), fields);
                if (!order.isEmpty()) {
                    m_fileHeadings = fields;
                    CheckBox1->setChecked(true);
                }
                StrGridEx2->setRowCount(qMax(int(qMax(order.size(), fields.size())) + 1, StrGridEx1->RowCount()));
                if (order.isEmpty())
                    for (int r = 1; r < StrGridEx2->RowCount(); ++r)
                        order.append(r);
                for (int r = 1; r <= order.size(); ++r)
                    if (order.at(r - 1) <= fields.size() && order.at(r - 1) > 0)
                        StrGridEx2->setCells(0, r, QString::number(order.at(r - 1)));
                if (line.fault == CsvImportLine::TooManyFields)
                    notice = QStringLiteral("1行目の項目数が多いため、先頭の%1項目だけを表示します。")
                                 .arg(CsvImportFile::MaxFields);
                else if (line.fault == CsvImportLine::TooLong)
                    notice = QStringLiteral("1行目が長いため、途中までを表示します。");
            }
            // A cell shows the start of a long field.
            for (int r = 1; r <= order.size() && r < StrGridEx2->RowCount(); ++r)
                if (order.at(r - 1) > 0 && order.at(r - 1) <= fields.size())
                    StrGridEx2->setCells(record, r, fields.at(order.at(r - 1) - 1).left(PreviewFieldChars));
        }
    } catch (const std::exception &e) {
        ShowDatabaseError(e);
    }
    QApplication::restoreOverrideCursor();
    if (!notice.isEmpty())
        Dialogs::messageDlg(notice, Dialogs::MsgType::Information, Dialogs::mbOK);
}

void TfmdbImport::N1Click()
{
    if (!StrGridEx2->hasFocus() && !StrGridEx2->isAncestorOf(QApplication::focusWidget()))
        return;
    const int row = qMax(1, StrGridEx2->Row());
    StrGridEx2->setRowCount(StrGridEx2->RowCount() + 1);
    StrGridEx2->MoveRow(StrGridEx2->RowCount() - 1, row);
    for (int c = 0; c < StrGridEx2->ColCount(); ++c)
        StrGridEx2->setCells(c, row, QString());
}

void TfmdbImport::BitBtn1Click()
{
    openInBrowser(QUrl(PostalPageUrl));
}

QVector<int> TfmdbImport::ColumnMap() const
{
    QVector<int> map;
    const int items = StrGridEx1->RowCount() - 1;
    for (int i = 0; i < items; ++i)
        map.append(StrGridEx2->Cells(0, i + 1).trimmed().toInt());
    return map;
}

bool TfmdbImport::CheckRequiredItems(QString &message) const
{
    const int kind = ComboBox1->currentIndex();
    const QPair<int, int> required = requiredItems(kind);
    const QVector<int> map = ColumnMap();
    if (map.value(required.first - 1) > 0 && map.value(required.second - 1) > 0)
        return true;
    const QStringList items = targetItems(kind);
    message = QStringLiteral("必須項目： < ") + items.value(required.first - 1) + QStringLiteral(" , ")
              + items.value(required.second - 1) + QStringLiteral(" > が必要です。");
    return false;
}

bool TfmdbImport::HasEnoughSourceRows() const
{
    return StrGridEx2->RowCount() >= StrGridEx1->RowCount();
}

bool TfmdbImport::LockTimeCardTable()
{
    if (!dm1)
        return false;
    // The import reads the rows it replaces under the lock: another PC's
    // save made before is read with them, and only its edit in progress
    // refuses.
    bool held = false;
    if (!LockTableQuietly(*dm1->tbTables, QStringLiteral("scheCard"), dm1->tbTimeCard, [&held] { held = true; })) {
        // A refusal is told by the closing message, not by a box of its own.
        if (held)
            noteFailure(QStringLiteral("他のユーザーが編集中です。"));
        return false;
    }
    try {
        dm1->tbTimeCard->refresh();
    } catch (const std::exception &e) {
        CancelEditLock(*dm1->tbTables);
        noteFailure(e);
        return false;
    }
    return true;
}

void TfmdbImport::Btn_ImportClick()
{
    if (PageControl1->currentIndex() != 0)
        return;
    const int kind = ComboBox1->currentIndex();
    auto warn = [](const QString &text) { Dialogs::messageDlg(text, Dialogs::MsgType::Warning, Dialogs::mbOK); };
    if (kind < 0) {
        warn(QStringLiteral("インポート項目の選択が必要です。"));
        return;
    }
    if (Edit1->text().isEmpty()) {
        warn(QStringLiteral("ＣＳＶデータを指定して下さい。"));
        return;
    }
    if (kind != PostalCodes) {
        // Too few source rows only follow a file whose first line held no
        // field, and then no item has a field either: say what is wrong
        // with the file rather than with the mapping.
        if (!HasEnoughSourceRows()) {
            warn(QStringLiteral("変換元項目数が足りません。"));
            return;
        }
        QString message;
        if (!CheckRequiredItems(message)) {
            warn(message);
            return;
        }
    }
    m_taken = m_refused = 0;
    m_failure.clear();
    m_withoutWages.clear();
    m_statusChanged.clear();
    m_removedAfterLeaving.clear();
    m_removedRows = {};
    bool ok = false;
    try {
        switch (kind) {
        case TimeCardGeneric:
            ok = LockTimeCardTable() && ImportTimeCardGeneric();
            break;
        case TimeCardVendor:
            ok = LockTimeCardTable() && ImportTimeCardVendor();
            break;
        case Employees:
            tbEmployee->close();
            tbEmployee->open();
            ok = ImportEmployees();
            break;
        case PostalCodes:
            ok = ImportPostalCodes();
            break;
        }
    } catch (const std::exception &e) {
        // A file that cannot be read: nothing was written.
        QApplication::restoreOverrideCursor();
        if (fmProgBar)
            fmProgBar->hide();
        noteFailure(e);
        ok = false;
    }
    showClosingMessage(ok);
}

QStringList TfmdbImport::columnsNotTaken() const
{
    QStringList names;
    if (m_fileHeadings.isEmpty() || !CheckBox1->isChecked())
        return names;
    const QVector<int> map = ColumnMap();
    for (int k = 1; k <= m_fileHeadings.size(); ++k)
        if (!map.contains(k) && !m_fileHeadings.at(k - 1).trimmed().isEmpty())
            names << m_fileHeadings.at(k - 1).trimmed();
    return names;
}

void TfmdbImport::showClosingMessage(bool ok)
{
    const QString caption = ComboBox1->currentText();
    if (!ok) {
        Dialogs::messageDlg(caption + QStringLiteral("の取り込みに失敗しました。")
                + (m_failure.isEmpty() ? QString() : QStringLiteral("\n") + m_failure),
            Dialogs::MsgType::Warning, Dialogs::mbOK);
        return;
    }
    // The counts are said whether or not the report lists the refused
    // lines; a run that took nothing is no completion.
    QStringList text;
    text << (m_taken > 0 ? caption + QStringLiteral("の取り込みが完了しました。")
                         : caption + QStringLiteral("の取り込みで、取り込めた行はありませんでした。"));
    text << QStringLiteral("取り込んだ行：%1件　取り込めなかった行：%2件").arg(m_taken).arg(m_refused);
    const QStringList notTaken = columnsNotTaken();
    if (!notTaken.isEmpty())
        text << QStringLiteral("取り込まない項目：") + notTaken.join(QStringLiteral("、"));
    // A long list names the first ones and counts the rest.
    const auto named = [](const QStringList &who) {
        constexpr int shown = 10;
        QString text = who.mid(0, shown).join(QStringLiteral("、"));
        if (who.size() > shown)
            text += QStringLiteral(" ほか%1人").arg(who.size() - shown);
        return text;
    };
    if (!m_statusChanged.isEmpty())
        text << QStringLiteral("在籍区分・退職日を変更した従業員：") + named(m_statusChanged);
    if (!m_removedAfterLeaving.isEmpty())
        text << QStringLiteral("退職日より後の日の予定シフト %1件、タイムカード %2件、希望シフト %3件を削除しました：")
                    .arg(m_removedRows[1])
                    .arg(m_removedRows[2])
                    .arg(m_removedRows[0])
                + named(m_removedAfterLeaving);
    if (!m_withoutWages.isEmpty()) {
        text << QStringLiteral("賃金が登録されていない従業員：") + named(m_withoutWages);
        text << QStringLiteral("従業員台帳の賃金タブに行を入れるまで、この人たちの賃金は 0 円で計算されます。");
    }
    Dialogs::messageDlg(text.join(QLatin1Char('\n')),
        m_taken > 0 ? Dialogs::MsgType::Information : Dialogs::MsgType::Warning, Dialogs::mbOK);
}

void TfmdbImport::noteFailure(const std::exception &e)
{
    const QString refusal = WriteRefusalText(e);
    noteFailure(refusal.isEmpty() ? DatabaseErrorText(e) : refusal);
}

void TfmdbImport::noteFailure(const QString &reason)
{
    m_failure = reason;
}
