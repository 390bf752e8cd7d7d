#include "shell/uPlaceholder.h"

#include "core/services/MaintenanceServices.h"
#include "shell/HostedScreens.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

TfmPlaceholder::TfmPlaceholder(const QString &objectName, const QString &screenName, QWidget *owner)
    : QWidget(owner), m_screenName(screenName)
{
    setObjectName(objectName);
    setAutoFillBackground(true);
}

void TfmPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("【%1】").arg(m_screenName));
}

TfmPlaceholderDialog::TfmPlaceholderDialog(const QString &objectName, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("【%1】").arg(caption), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

namespace {

// Clears the screen's global when the stand-in goes, so a freed screen is
// made again on its next use.
template <typename Service>
class Kept : public TfmPlaceholder, public Service
{
public:
    Kept(Service *&global, const QString &name, const QString &screen, QWidget *owner)
        : TfmPlaceholder(name, screen, owner), m_global(global)
    {
        m_global = this;
    }
    ~Kept() override
    {
        if (m_global == this)
            m_global = nullptr;
    }
    QWidget *form() override { return this; }

protected:
    // A screen that frees itself on closing is gone for the program at once,
    // even before its deletion runs.
    void closeEvent(QCloseEvent *event) override
    {
        if (testAttribute(Qt::WA_DeleteOnClose) && m_global == this)
            m_global = nullptr;
        TfmPlaceholder::closeEvent(event);
    }

private:
    Service *&m_global;
};

class StHopeStandIn : public Kept<TfmStHopeService>
{
public:
    explicit StHopeStandIn(QWidget *owner)
        : Kept(fmStHope, QStringLiteral("fmStHope"), QStringLiteral("希望シフト"), owner)
    {
    }
    bool SaveHopeMonth() override { return true; }
    void CancelEdits() override {}
    void ChangeCellWidth(int) override {}
};

class StWeekStandIn : public Kept<TfmStWeekService>
{
public:
    explicit StWeekStandIn(QWidget *owner)
        : Kept(fmStWeek, QStringLiteral("fmStWeek"), QStringLiteral("週間シフト"), owner)
    {
    }
};

class StMonthStandIn : public Kept<TfmStMonthService>
{
public:
    explicit StMonthStandIn(QWidget *owner)
        : Kept(fmStMonth, QStringLiteral("fmStMonth"), QStringLiteral("月間シフト"), owner)
    {
    }
};

// The summary stand-in keeps its tab and each tab's plan/actual choice, with
// the plan chosen, so the print list follows the tab as it will.
class SmtableStandIn : public Kept<TfmSmtableService>
{
public:
    explicit SmtableStandIn(QWidget *owner)
        : Kept(fmSmtable, QStringLiteral("fmSmtable"), QStringLiteral("時間集計表"), owner)
    {
    }
    int activePage() const override { return m_page; }
    void setActivePage(int tab) override { m_page = tab; }
    bool planChosen(int) const override { return true; }

private:
    int m_page = 0;
};

class SmYojituStandIn : public Kept<TfmSmYojituService>
{
public:
    explicit SmYojituStandIn(QWidget *owner)
        : Kept(fmSmYojitu, QStringLiteral("fmSmYojitu"), QStringLiteral("予実表"), owner)
    {
    }
    int activePage() const override { return m_page; }
    void setActivePage(int tab) override { m_page = tab; }
    void RefreshActivePage() override {}

private:
    int m_page = 0;
};

// The import screen frees itself when closed.

class ImportStandIn : public Kept<TfmdbImportService>
{
public:
    explicit ImportStandIn(QWidget *owner)
        : Kept(fmdbImport, QStringLiteral("fmdbImport"), QStringLiteral("外部データのインポート"), owner)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }
};

class RestoreStandIn : public TfmdbRestoreService
{
public:
    explicit RestoreStandIn(QWidget *parent)
        : m_dialog(new TfmPlaceholderDialog(QStringLiteral("fmdbRestore"), QStringLiteral("リストア"), parent))
    {
        // The dialog owns its service, so releasing the dialog releases both.
        QObject::connect(m_dialog, &QObject::destroyed, [this] { delete this; });
    }
    QDialog *dialog() override { return m_dialog; }
    void PrepareRestore() override {}

private:
    QDialog *m_dialog;
};

QString taskCaption(MaintenanceTask task)
{
    switch (task) {
    case MaintenanceTask::Update:
        return QStringLiteral("更新");
    case MaintenanceTask::Clear:
        return QStringLiteral("削除");
    case MaintenanceTask::Repair:
        return QStringLiteral("修復／最適化");
    case MaintenanceTask::Backup:
        return QStringLiteral("バックアップ");
    case MaintenanceTask::Export:
        return QStringLiteral("エクスポート");
    }
    return QString();
}

const char *taskObjectName(MaintenanceTask task)
{
    switch (task) {
    case MaintenanceTask::Update:
        return "fmdbUpdate";
    case MaintenanceTask::Clear:
        return "fmdbClear";
    case MaintenanceTask::Repair:
        return "fmdbRepair";
    case MaintenanceTask::Backup:
        return "fmdbBackup";
    case MaintenanceTask::Export:
        return "fmdbExport";
    }
    return "";
}

template <typename F, typename Make>
void fillWhenEmpty(F &factory, Make make)
{
    if (!factory)
        factory = make;
}

} // namespace

QDialog *createTaskStandIn(MaintenanceTask task, QWidget *parent)
{
    return new TfmPlaceholderDialog(QString::fromLatin1(taskObjectName(task)), taskCaption(task), parent);
}

void registerPlaceholderScreens()
{
    MaintenanceScreenFactories &d = maintenanceScreens();
    fillWhenEmpty(d.createTask, createTaskStandIn);
    fillWhenEmpty(d.createRestore, [](QWidget *parent) -> TfmdbRestoreService * { return new RestoreStandIn(parent); });
    fillWhenEmpty(d.createImport, [](QWidget *o) -> TfmdbImportService * { return new ImportStandIn(o); });

    HostedScreenFactories &h = hostedScreens();
    fillWhenEmpty(h.createStHope, [](QWidget *o) -> TfmStHopeService * { return new StHopeStandIn(o); });
    fillWhenEmpty(h.createStWeek, [](QWidget *o) -> TfmStWeekService * { return new StWeekStandIn(o); });
    fillWhenEmpty(h.createStMonth, [](QWidget *o) -> TfmStMonthService * { return new StMonthStandIn(o); });
    fillWhenEmpty(h.createSmtable, [](QWidget *o) -> TfmSmtableService * { return new SmtableStandIn(o); });
    fillWhenEmpty(h.createSmYojitu, [](QWidget *o) -> TfmSmYojituService * { return new SmYojituStandIn(o); });
}
