#pragma once

#include "core/services/MaintenanceServices.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

#include <array>
#include <exception>

struct CsvImportLine;
class DbTable;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TStrGridEx;

// "外部データのインポート": reads a CSV or text file in code page 932 into
// time cards (a generic layout or a time recorder's punch export), the
// employee register or the postal-code dictionary. The user lines the file's
// fields up with the target items by dragging the source rows; a report tab
// lists the result. Embedded like a work screen and freed when closed.
class TfmdbImport : public QWidget, public TfmdbImportService
{
    Q_OBJECT

public:
    enum Kind { TimeCardGeneric = 0, TimeCardVendor = 1, Employees = 2, PostalCodes = 3 };

    explicit TfmdbImport(QWidget *owner = nullptr);
    ~TfmdbImport() override;

    QWidget *form() override { return this; }

    QTabWidget *PageControl1;
    QWidget *TabSheet1; // "勤怠データ"
    QWidget *TabSheet2; // "レポート"
    QComboBox *ComboBox1;
    QLineEdit *Edit1;
    QPushButton *SelectFileName;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    QWidget *MappingPanel;
    TStrGridEx *StrGridEx1; // target items
    TStrGridEx *StrGridEx2; // file fields
    QMenu *PopupMenu1;
    QAction *N1; // "空行挿入"
    QPlainTextEdit *Memo2;
    QWidget *PostalPanel;
    QPushButton *BitBtn1;
    QPlainTextEdit *Memo1;
    QPushButton *Btn_Import;
    DbTable *tbEmployee;

    void FormShow();
    void PageControl1Change();
    void ComboBox1Select();
    void SelectFileNameClick();
    void N1Click();
    void BitBtn1Click();
    void Btn_ImportClick();

    void LoadCsvPreview(const QString &fileName);
    // False with the text naming the required items when one has no field.
    bool CheckRequiredItems(QString &message) const;
    bool HasEnoughSourceRows() const;
    bool LockTimeCardTable();

    // The import routines; True when the run completed.
    bool ImportTimeCardGeneric();
    bool ImportTimeCardVendor();
    bool ImportEmployees();
    bool ImportPostalCodes();

    // The target items of a kind, in order.
    static QStringList targetItems(int kind);
    // Per target item, the 1-based number of the file field lined up with it
    // (0: none).
    QVector<int> ColumnMap() const;

    // The refused lines a report lists; those after them are counted.
    static constexpr int MaxListedLines = 1000;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Rejection
    {
        int line = 0; // 1-based line of the file
        QString reason; // follows the line number
    };
    // What a run did. Of the refused lines only those the report lists are
    // kept, and of those only the first MaxListedLines: the rest are
    // counted, so that a file of any number of refused lines takes the same
    // memory.
    struct Report
    {
        int lines = 0;
        int imported = 0;
        bool headingSkipped = false;
        bool listEveryLine = false; // CheckBox2: else only the lines always listed
        QList<Rejection> listed;
        qint64 unlisted = 0; // lines to list beyond the first MaxListedLines

        void reject(int line, const QString &reason, bool alwaysListed);
        // The same, the reason made only for a line that is listed: a file
        // of refused lines mostly has lines that are only counted.
        template<typename MakeReason> void rejectWith(int line, bool alwaysListed, MakeReason makeReason)
        {
            if (!alwaysListed && !listEveryLine)
                return;
            if (listed.size() < MaxListedLines)
                listed.append({line, makeReason()});
            else
                ++unlisted;
        }
        void forgetRejections();
    };
    Report newReport(int lines) const;

    bool importTimeCards(bool vendor);
    // False, listing the line as refused, when the reader could not take it
    // whole or it lacks a field the map lines up with an item: only a whole
    // line changes what is stored.
    static bool usableLine(const CsvImportLine &line, const QVector<int> &map, Report &report);
    static QString item(const QStringList &fields, const QVector<int> &map, int index);
    void beginRun(const QString &step, int maximum);
    void endRun();
    void showElapsed(const QString &text) const;
    void writeReport(const Report &report, bool append);
    int firstDataLine() const;
    // The message that closes a run: what was taken, what was refused, and
    // which named columns of the file no item takes.
    void showClosingMessage(bool ok);
    // Notes why the run failed, for the closing message to say once the
    // progress window is gone: one box tells a failure, with its reason.
    void noteFailure(const std::exception &e);
    void noteFailure(const QString &reason);
    QStringList columnsNotTaken() const;

    qint64 m_started = 0;
    // The names of the file's fields when its first line names them (and
    // the fields were lined up by those names); empty otherwise.
    QStringList m_fileHeadings;
    // The lines of the file's last run taken and refused.
    int m_taken = 0;
    int m_refused = 0;
    // Why the last run failed; empty when nothing said why.
    QString m_failure;
    // The employees of the last employee run that have no wage row ("code
    // name"): their hours are paid 0 until one is entered.
    QStringList m_withoutWages;
    // The employees ("code name（before → after）") whose 在籍区分 or 退職日
    // the last employee run changed.
    QStringList m_statusChanged;
    // The employees whose rows after their new 退職日 the run removed, and
    // the rows removed of the wishes, plans and time cards.
    QStringList m_removedAfterLeaving;
    std::array<int, 3> m_removedRows {};
};
