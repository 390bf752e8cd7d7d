#include "shell/uPlaceholder.h"

#include "core/services/MaintenanceServices.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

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
}
