#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

// Stand-ins for the work screens and dialogs whose own folders are not built
// yet. Each takes part in the main window's protocol as its screen will:
// embedded or modal, kept or freed on closing, asked to register, cancel and
// change its cell width. They hold no data, so they have no pending edits and
// their register routines succeed without writing anything.

// An embedded stand-in: the screen's name in the middle of the work area.
class TfmPlaceholder : public QWidget
{
    Q_OBJECT

public:
    TfmPlaceholder(const QString &objectName, const QString &screenName, QWidget *owner = nullptr);

    QString screenName() const { return m_screenName; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_screenName;
};

// A modal stand-in; closes with cancel unless the caller accepts it.
class TfmPlaceholderDialog : public QDialog
{
    Q_OBJECT

public:
    TfmPlaceholderDialog(const QString &objectName, const QString &caption, QWidget *parent = nullptr);
};

// Fills every screen factory that no folder has registered yet with its
// stand-in. Called at start-up after the folders registered their own.
void registerPlaceholderScreens();
