#pragma once

#include <QDialog>
#include <QString>

// The stand-in of a shell dialog no folder has supplied. It takes part in
// the main window's protocol as the dialog would; it changes nothing.

// A modal stand-in; closes with cancel unless the caller accepts it.
class TfmPlaceholderDialog : public QDialog
{
    Q_OBJECT

public:
    TfmPlaceholderDialog(const QString &objectName, const QString &caption, QWidget *parent = nullptr);
};
