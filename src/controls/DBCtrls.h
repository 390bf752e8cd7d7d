#pragma once

#include "platform/db/DbTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>

class QButtonGroup;
class QRadioButton;
class DbDataSet;
class DbField;
class TFieldDataLink;

// The link between a dataset and the edit controls bound to its fields. The
// controls show the current record and follow the dataset when it moves,
// reloads, posts or cancels. The first change a user makes in a control puts
// the record into edit state; when the dataset refuses (the row is locked by
// another session, or was changed since it was read) the control shows the
// record again and the refusal goes to OnEditError.
//
// GUI thread only.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(DbDataSet *dataSet = nullptr, QObject *parent = nullptr);
    ~TDataSource() override;

    DbDataSet *DataSet() const { return m_dataSet; }
    void setDataSet(DbDataSet *dataSet);
    DbState State() const;

    // The screen's reaction to an edit the dataset refused (the exception
    // edit() threw: EEngineError 10258, 8708, ...). Called after the controls
    // show the record again; a handler that refreshes the dataset makes them
    // follow. Without a handler the error goes to ShowDatabaseError. Nothing
    // it throws leaves the control's event handler.
    std::function<void(DbDataSet *dataSet, const std::exception &error)> OnEditError;

    // Puts the record into edit state unless it is already being edited or
    // inserted. False when there is no open dataset or it refused; a refusal
    // has then gone to OnEditError.
    bool Edit();

    // Every bound control shows the current record again: for screens that
    // write fields themselves (an address filled in from the postal code).
    void refreshControls();

signals:
    // The dataset's state changed (browse, edit, insert, closed).
    void StateChange(DbState state);
    // A bound control wrote `field`; nullptr: the record moved, was reloaded,
    // posted or cancelled.
    void DataChange(DbField *field);

private:
    friend class TFieldDataLink;
    void attach(TFieldDataLink *link);
    void detach(TFieldDataLink *link);
    void recordChanged();
    void fieldWritten(TFieldDataLink *writer, DbField *field);

    QPointer<DbDataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QList<TFieldDataLink *> m_links;
};

// What every data-aware control keeps: its data source, its field and the
// way to show the field's value. Owned by the control.
class TFieldDataLink : public QObject
{
    Q_OBJECT
public:
    // `show` puts the field's current value (nullptr: no field) into the
    // control without counting as a user change.
    TFieldDataLink(QWidget *control, std::function<void(const DbField *field)> show);
    ~TFieldDataLink() override;

    TDataSource *DataSource() const { return m_source; }
    void setDataSource(TDataSource *source);
    QString DataField() const { return m_fieldName; }
    void setDataField(const QString &fieldName);
    // The bound field of the open dataset's current record; nullptr otherwise.
    DbField *Field() const;
    // The most CP932 bytes the field holds: its declared size for a text
    // field, 0 (no limit) for any other.
    int maxBytes() const;

    bool loading() const { return m_loading; }
    // A user changed the control: puts the record into edit state and calls
    // `write` with the field. On a refusal, or when `write` throws, the
    // control shows the field again; false then.
    bool modified(const std::function<void(DbField *field)> &write);
    // Shows the field's current value in the control.
    void reload();

private:
    friend class TDataSource;
    std::function<void(const DbField *)> m_show;
    QPointer<TDataSource> m_source;
    QString m_fieldName;
    bool m_loading = false;
};

// What the data-aware controls offer the screens: the data source and the
// field they are bound to.
class TDataAware
{
public:
    TDataSource *DataSource() const { return m_link->DataSource(); }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    QString DataField() const { return m_link->DataField(); }
    void setDataField(const QString &fieldName) { m_link->setDataField(fieldName); }
    DbField *Field() const { return m_link->Field(); }

protected:
    explicit TDataAware(TFieldDataLink *link) : m_link(link) { }
    ~TDataAware() = default;

    TFieldDataLink *m_link; // owned by the control as its child
};

// A one-line edit bound to a field. Text fields take at most their CP932
// size: typing or pasting beyond it keeps what fits. Text is written into the
// field as it is typed; a number or date field takes the text when the edit
// is left, and a text it cannot read shows the error and the field again.
class TDBEdit : public QLineEdit, public TDataAware
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

private:
    void userEdited();
    void editFinished();
    bool textField() const;
    void showField(const DbField *field);

    bool m_pending = false; // a number or date typed but not yet written
};

// A combo box bound to a text field. Fixed list (not editable): the item
// equal to the field's text is selected, none when the text is not listed.
// Free text (editable): the field's text is shown and whatever is typed or
// picked is written, cut to the field's CP932 size.
class TDBComboBox : public QComboBox, public TDataAware
{
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);
    ~TDBComboBox() override;

    // Switches between fixed list and free text, keeping the byte limit.
    void setEditable(bool editable);

private:
    void userChanged(const QString &text);
    void showField(const DbField *field);
    void limitInput();
};

// A framed group of radio buttons bound to a field: item i stands for
// Values[i], or for Items[i] when no values are given. A field value no item
// stands for checks none.
class TDBRadioGroup : public QGroupBox, public TDataAware
{
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    ~TDBRadioGroup() override;

    QStringList Items() const { return m_items; }
    void setItems(const QStringList &items); // one radio button each, top to bottom
    // The buttons in rows of this many, left to right (1: one column).
    void setColumns(int columns);
    QStringList Values() const { return m_values; }
    void setValues(const QStringList &values);
    int ItemIndex() const; // -1 when none is checked
    QRadioButton *button(int index) const;

signals:
    // The checked item changed, by the user or because the record changed.
    void Change();

private:
    void userClicked(int index);
    void showField(const DbField *field);
    void check(int index);
    QString valueOf(int index) const;
    void placeButtons();

    QButtonGroup *m_group;
    int m_columns = 1;
    QStringList m_items;
    QStringList m_values;
    int m_shown = -1;
};

// A check box bound to a field. A Boolean field is checked when True; any
// other field when its text equals ValueChecked. NULL shows unchecked.
class TDBCheckBox : public QCheckBox, public TDataAware
{
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);
    ~TDBCheckBox() override;

    QString ValueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString &value) { m_valueChecked = value; }
    QString ValueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString &value) { m_valueUnchecked = value; }

private:
    void userClicked(bool checked);
    void showField(const DbField *field);

    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
};

// A multi-line text bound to a field. Lines are stored with CR LF ends, as
// the files the program exchanges expect. A text field takes at most its
// CP932 size (a line end counts two bytes). Without WantReturns, Enter does
// not break the line but goes to the form (default button, key preview).
class TDBMemo : public QPlainTextEdit, public TDataAware
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);
    ~TDBMemo() override;

    bool WantReturns() const { return m_wantReturns; }
    void setWantReturns(bool on) { m_wantReturns = on; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void contentsChanged(int position, int removed, int added);
    void showField(const DbField *field);

    bool m_wantReturns = true;
    bool m_cutting = false;
};

// A drop-down list of the rows of a list source: each item shows the row's
// ListField and stands for its KeyField. It is filled when the source is set
// and again by reload(); the source's current row is left where it was.
class TDBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    TDataSource *ListSource() const { return m_listSource; }
    void setListSource(TDataSource *source);
    QString KeyField() const { return m_keyField; }
    void setKeyField(const QString &name) { m_keyField = name; }
    QString ListField() const { return m_listField; }
    void setListField(const QString &name) { m_listField = name; }
    int DropDownRows() const { return maxVisibleItems(); }
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }

    void reload();
    // The key of the chosen item; an invalid value when none is chosen.
    QVariant KeyValue() const;
    // Chooses the item of key; none when no row has it.
    void setKeyValue(const QVariant &key);

private:
    TDataSource *m_listSource = nullptr;
    QString m_keyField;
    QString m_listField;
};

// The longest form of `text` within maxBytes CP932 bytes (0: no limit) made
// by dropping characters just before `cursor` (the end of what was typed or
// pasted), then from the end. `cursor` moves with the text.
QString fitCp932Input(const QString &text, int &cursor, int maxBytes);
// What a control says, beside itself, when typing or pasting went past its
// field's size and the rest was left out.
QString inputCutText(int maxBytes);
