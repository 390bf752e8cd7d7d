#pragma once

#include <QDialog>

class QLabel;
class QObject;
class QProgressBar;

// The progress window "進捗状況" that long database tasks, imports, exports
// and bulk printouts show on top of everything. Callers write its labels and
// gauges directly and hide it in their clean-up; it has no logic of its own.
class TfmProgBar : public QDialog
{
    Q_OBJECT

public:
    explicit TfmProgBar(QWidget *parent = nullptr);
    ~TfmProgBar() override;

    QLabel *Label1;        // "しばらくお待ちください..."
    QLabel *Label2;        // the current step
    QLabel *Label3;        // a second, right-aligned text; hidden
    QProgressBar *Gauge1;  // main progress, 0-100 unless the caller sets another maximum
    QProgressBar *Gauge2;  // a second bar; hidden

    // The progress handler of the engine's long operations: sets Gauge1 and
    // keeps the program alive.
    void ShowProgress(QObject *sender, int percentDone, const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern TfmProgBar *fmProgBar;

// The progress window of a run over every employee: shown with Gauge1 at 0
// of maximum (at least 1) when on, hidden again on every way out.
class TProgBarScope
{
public:
    TProgBarScope(bool on, int maximum);
    ~TProgBarScope();
    TProgBarScope(const TProgBarScope &) = delete;
    TProgBarScope &operator=(const TProgBarScope &) = delete;

    // Sets the gauge to done and repaints the window.
    void step(int done);

private:
    bool m_on = false;
};
