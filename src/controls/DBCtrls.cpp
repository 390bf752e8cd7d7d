/*
 * Binds widgets to the fields of a data set. Each control owns a TFieldDataLink, which attaches to
 * a TDataSource; the source listens to the data set and has its links reload when the record
 * changes. What the user enters goes the other way: the control calls modified(), which puts the
 * data set into edit, writes the field and has the source reload the other controls of that field.
 * A loading flag in the link keeps a shown value from being written back as input. The lookup
 * combo box stands apart and only fills its list from a source.
 */
#include "controls/DBCtrls.h"

#include "controls/WheelGuard.h"

#include "core/ErrorReporter.h"
#include "platform/Codec.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <QValidator>

// --- byte limit ---------------------------------------------------------------

QString fitCp932Input(const QString &text, int &cursor, int maxBytes)
{
    // A limit of 0 means none; TFieldDataLink::maxBytes gives it for fields other than VarChar.
    if (maxBytes <= 0)
        return text;
    // Counted in CP932 bytes, not characters: six letters and three full-width characters make 12
    // bytes, so with a limit of 10 the excess is 2 and one full-width character before the cursor
    // goes.
    int excess = Codec::cp932Length(text) - maxBytes;
    if (excess <= 0)
        return text;
    cursor = qBound(0, cursor, int(text.size()));
    // What was just typed or pasted ends at the cursor: drop its tail first,
    // one whole character at a time.
    int from = cursor;
    while (from > 0 && excess > 0) {
        int units = 1;
        // A surrogate pair is dropped whole, as half of one would be no character.
        if (from >= 2 && text.at(from - 1).isLowSurrogate() && text.at(from - 2).isHighSurrogate())
            units = 2;
        excess -= Codec::cp932Length(text.mid(from - units, units));
        from -= units;
    }
    QString fitted = text.left(from) + text.mid(cursor);
    cursor = from;
    // All text before the cursor is gone and the rest alone is still too long, so it is cut from
    // its end.
    if (excess > 0) {
        fitted = Codec::cutCp932(fitted, maxBytes);
        cursor = qMin(cursor, int(fitted.size()));
    }
    return fitted;
}

QString inputCutText(int maxBytes)
{
    return QStringLiteral("この欄に入るのは%1バイト（全角%2文字）までです。入りきらない文字は入りません。")
        .arg(maxBytes)
        .arg(maxBytes / 2);
}

namespace {

// What did not fit is not dropped without a word: a beep, and the field's
// size beside it, where the typing goes on.
void tellInputCut(QWidget *control, int maxBytes)
{
    QApplication::beep();
    QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), inputCutText(maxBytes), control);
}

// Keeps a line edit's text within a number of CP932 bytes. A validator sees
// every change (typing, pasting, input methods, undo) and may shorten it.
class Cp932LimitValidator : public QValidator
{
public:
    // The limit is a function because the field, and so its size, can change after the validator
    // is made. The edit is the validator's parent and deletes it.
    Cp932LimitValidator(std::function<int()> maxBytes, QWidget *edit)
        : QValidator(edit), m_maxBytes(std::move(maxBytes)), m_edit(edit)
    {
    }

    // The input is shortened in place and always accepted, so the limit never holds back the
    // edit's editingFinished signal.
    State validate(QString &input, int &pos) const override
    {
        const int limit = m_maxBytes();
        const qsizetype before = input.size();
        input = fitCp932Input(input, pos, limit);
        // Fitting only takes characters away, so an equal length means nothing was cut.
        if (input.size() != before)
            tellInputCut(m_edit, limit);
        return Acceptable;
    }

private:
    std::function<int()> m_maxBytes;
    QWidget *m_edit;
};

// An unknown type counts as text and so is written as typed, without the wait for a value that
// reads.
bool isTextType(DbFieldType type)
{
    return type == DbFieldType::VarChar || type == DbFieldType::Memo || type == DbFieldType::Unknown;
}

// Memo lines are stored with CR LF ends and shown with LF ends.
QString storedMemoText(const QString &shown)
{
    // Expects LF ends only; a CR already in the text would be doubled.
    QString t = shown;
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString shownMemoText(const QString &stored)
{
    // The pairs go first: were a lone CR replaced before them, each CR LF would show as two line
    // breaks.
    QString t = stored;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

// --- data source ----------------------------------------------------------------

TDataSource::TDataSource(DbDataSet *dataSet, QObject *parent) : QObject(parent)
{
    setDataSet(dataSet);
}

// The links belong to their controls and may outlive the source; without a source their Field() is
// null.
TDataSource::~TDataSource()
{
    for (TFieldDataLink *link : std::as_const(m_links))
        link->m_source = nullptr;
}

// Lets go of the former data set before taking the new one, so that it no longer reloads these
// controls. A null data set is allowed and leaves the controls empty.
void TDataSource::setDataSet(DbDataSet *dataSet)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &DbDataSet::stateChanged, this, [this](DbState state) {
            // Entering edit changes no value; leaving it (post, cancel) or
            // closing does.
            if (state != DbState::Edit)
                recordChanged();
            emit StateChange(state);
        });
        m_connections << connect(dataSet, &DbDataSet::dataChanged, this, &TDataSource::recordChanged);
        m_connections << connect(dataSet, &DbDataSet::currentChanged, this, &TDataSource::recordChanged);
        m_connections << connect(dataSet, &QObject::destroyed, this, [this] { recordChanged(); });
    }
    recordChanged();
}

DbState TDataSource::State() const
{
    return m_dataSet ? m_dataSet->state() : DbState::Inactive;
}

// Returns true only when the record can be written, including when it is already in edit or
// insert. On failure the error has been told by the time it returns, so callers need not report it
// again.
bool TDataSource::Edit()
{
    if (!m_dataSet || !m_dataSet->isActive())
        return false;
    if (m_dataSet->state() == DbState::Edit || m_dataSet->state() == DbState::Insert)
        return true;
    try {
        m_dataSet->edit();
        return true;
    } catch (const std::exception &e) {
        // The controls show the record as it stands before anyone is told.
        refreshControls();
        // OnEditError takes the place of the standard message. It may throw as well, and that
        // error is shown here rather than let out into the control's signal handler.
        try {
            if (OnEditError)
                OnEditError(m_dataSet, e);
            else
                ShowDatabaseError(e);
        } catch (const std::exception &handlerError) {
            ShowDatabaseError(handlerError);
        }
    }
    return false;
}

void TDataSource::refreshControls()
{
    for (TFieldDataLink *link : std::as_const(m_links))
        link->reload();
}

// The null field in DataChange stands for the whole record; fieldWritten sends the one field that
// changed.
void TDataSource::recordChanged()
{
    refreshControls();
    emit DataChange(nullptr);
}

void TDataSource::fieldWritten(TFieldDataLink *writer, DbField *field)
{
    // Other controls of the same field follow; the writer keeps its cursor.
    for (TFieldDataLink *link : std::as_const(m_links)) {
        // Field names are compared without regard to case, so controls bound as "Name" and "NAME"
        // follow each other.
        if (link != writer && link->DataField().compare(writer->DataField(), Qt::CaseInsensitive) == 0)
            link->reload();
    }
    emit DataChange(field);
}

void TDataSource::attach(TFieldDataLink *link)
{
    // A link listed twice would be reloaded twice for each change.
    if (!m_links.contains(link))
        m_links.append(link);
}

void TDataSource::detach(TFieldDataLink *link)
{
    m_links.removeAll(link);
}

// --- field link -----------------------------------------------------------------

TFieldDataLink::TFieldDataLink(QWidget *control, std::function<void(const DbField *)> show)
    : QObject(control), m_show(std::move(show))
{
}

// Leaves the source's list, which would otherwise keep a pointer to a deleted link.
TFieldDataLink::~TFieldDataLink()
{
    if (m_source)
        m_source->detach(this);
}

// The old source is left before the new one is joined, so the link is in one list at most. With a
// null source the reload shows an empty control.
void TFieldDataLink::setDataSource(TDataSource *source)
{
    if (m_source)
        m_source->detach(this);
    m_source = source;
    if (source)
        source->attach(this);
    reload();
}

void TFieldDataLink::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    reload();
}

// Looked up anew on each call, so no field pointer outlives a closed or exchanged data set. It is
// null without a source, a field name or an open data set, and callers have to expect that.
DbField *TFieldDataLink::Field() const
{
    if (!m_source || m_fieldName.isEmpty())
        return nullptr;
    DbDataSet *ds = m_source->DataSet();
    if (!ds || !ds->isActive())
        return nullptr;
    return ds->findField(m_fieldName);
}

// Only VarChar has a size to keep to; other types and an unbound control give 0, no limit.
int TFieldDataLink::maxBytes() const
{
    const DbField *f = Field();
    return f && f->dataType() == DbFieldType::VarChar ? f->size() : 0;
}

// Showing a value can set off the control's own change signals; while m_loading is set, modified()
// turns them away. The former flag is put back instead of false, so a reload inside another does
// not end the outer one's protection.
void TFieldDataLink::reload()
{
    const bool was = m_loading;
    m_loading = true;
    try {
        m_show(Field());
    } catch (const std::exception &) {
        // A value that cannot be read shows as nothing.
        m_show(nullptr);
    }
    m_loading = was;
}

// The one way from user input to the field. It returns true only if write() ran without an
// exception; when edit is refused or the write fails, the control is reloaded and shows the
// field's value again. The error is told after the reload, so the message stands over the true
// value.
bool TFieldDataLink::modified(const std::function<void(DbField *)> &write)
{
    if (m_loading)
        return false;
    if (!Field() || !m_source->Edit()) {
        reload();
        return false;
    }
    DbField *field = Field();
    try {
        write(field);
    } catch (const std::exception &e) {
        reload();
        ShowDatabaseError(e);
        return false;
    }
    m_source->fieldWritten(this, field);
    return true;
}

// --- edit -------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent), TDataAware(new TFieldDataLink(this, [this](const DbField *f) { showField(f); }))
{
    // The limit is asked through the link at every change, so binding another field needs no new
    // validator.
    setValidator(new Cp932LimitValidator([this] { return m_link->maxBytes(); }, this));
    // textEdited comes from the user's changes only, so the setText in showField does not return
    // here.
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::userEdited);
    connect(this, &QLineEdit::editingFinished, this, &TDBEdit::editFinished);
}

TDBEdit::~TDBEdit() = default;

bool TDBEdit::textField() const
{
    const DbField *f = Field();
    return !f || isTextType(f->dataType());
}

// The text now is the field's own, so nothing is left pending. Equal text is not set again,
// because setText would move the cursor to the end.
void TDBEdit::showField(const DbField *field)
{
    m_pending = false;
    const QString text = field ? field->asString() : QString();
    if (text != this->text())
        setText(text);
}

void TDBEdit::userEdited()
{
    // Text and kind are taken before modified() runs, since a reload on the way would put the
    // field's text back into the control.
    const QString typed = text();
    const bool text = textField();
    m_pending = false;
    m_link->modified([&](DbField *field) {
        if (text) {
            field->setAsString(typed);
            return;
        }
        // A number or date half typed ("-", "2024/") is written once it
        // reads; what never reads is refused when the edit is left.
        try {
            field->setAsString(typed);
        } catch (const std::exception &) {
            m_pending = true;
        }
    });
}

// Gives a half-typed value its last chance when the edit is left or Enter pressed. "2024/" that
// still does not read as a date is told to the user, and the field's value returns to the edit.
void TDBEdit::editFinished()
{
    if (!m_pending)
        return;
    // Cleared before the attempt, so a further editingFinished does not report the same text
    // twice.
    m_pending = false;
    DbField *field = Field();
    if (!field)
        return;
    try {
        field->setAsString(text());
    } catch (const std::exception &e) {
        m_link->reload();
        ShowDatabaseError(e);
    }
}

// --- combo box -------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget *parent)
    : QComboBox(parent), TDataAware(new TFieldDataLink(this, [this](const DbField *f) { showField(f); }))
{
    installWheelGuard();
    connect(this, &QComboBox::activated, this, [this](int index) { userChanged(itemText(index)); });
    // A list filled after binding still shows the field's item, not the
    // first one the combo box selects by itself.
    const auto listChanged = [this] { m_link->reload(); };
    // These connections hold for the model the box has now; a model set later would need them
    // again.
    connect(model(), &QAbstractItemModel::rowsInserted, this, listChanged);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, listChanged);
    connect(model(), &QAbstractItemModel::modelReset, this, listChanged);
}

TDBComboBox::~TDBComboBox() = default;

// A box made editable gets a new line edit, so the limit and the signal have to be set up again
// after each change.
void TDBComboBox::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    // Enter takes the text into the field, not into the list.
    setInsertPolicy(QComboBox::NoInsert);
    limitInput();
    m_link->reload();
}

void TDBComboBox::limitInput()
{
    if (!lineEdit())
        return;
    lineEdit()->setValidator(new Cp932LimitValidator([this] { return m_link->maxBytes(); }, lineEdit()));
    connect(lineEdit(), &QLineEdit::textEdited, this, &TDBComboBox::userChanged, Qt::UniqueConnection);
}

// An editable box shows any text. A fixed list shows only its own items: a value not among them
// selects nothing, and the field keeps it.
void TDBComboBox::showField(const DbField *field)
{
    const QString text = field ? field->asString() : QString();
    if (isEditable()) {
        if (currentText() != text)
            setEditText(text);
    } else {
        setCurrentIndex(text.isEmpty() ? -1 : findText(text, Qt::MatchExactly));
    }
}

// Serves both typing and picking. A picked item has not been through user typing, so it is cut
// here: "ABCDEF" on a field of 4 bytes is stored as "ABCD".
void TDBComboBox::userChanged(const QString &text)
{
    const int limit = m_link->maxBytes();
    const QString stored = limit > 0 ? Codec::cutCp932(text, limit) : text;
    m_link->modified([&](DbField *field) { field->setAsString(stored); });
    // The shown text follows the cut only once the field really holds it; after a refused write
    // the reload has already restored the old text.
    if (isEditable() && currentText() != stored && m_link->Field() && m_link->Field()->asString() == stored)
        setEditText(stored); // a listed item longer than the field
}

// --- radio group ----------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(QWidget *parent)
    : QGroupBox(parent),
      TDataAware(new TFieldDataLink(this, [this](const DbField *f) { showField(f); })),
      m_group(new QButtonGroup(this))
{
    new QGridLayout(this);
    connect(m_group, &QButtonGroup::idClicked, this, &TDBRadioGroup::userClicked);
}

void TDBRadioGroup::setColumns(int columns)
{
    // At least one column, because placeButtons divides by this number.
    m_columns = qMax(1, columns);
    placeButtons();
}

void TDBRadioGroup::placeButtons()
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const QList<QAbstractButton *> buttons = m_group->buttons();
    for (QAbstractButton *b : buttons)
        grid->removeWidget(b);
    for (QAbstractButton *b : buttons) {
        const int i = m_group->id(b);
        // The id is the item's index, and rows fill from left to right: with 3 columns item 4
        // stands in row 1, column 1, counted from 0.
        grid->addWidget(b, i / m_columns, i % m_columns);
    }
}

TDBRadioGroup::~TDBRadioGroup() = default;

// Builds the buttons anew. m_shown is reset because its index meant the old buttons; the reload
// then checks the item that fits the field and emits Change if there is one.
void TDBRadioGroup::setItems(const QStringList &items)
{
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    m_items = items;
    m_shown = -1;
    for (int i = 0; i < items.size(); ++i)
        m_group->addButton(new QRadioButton(items.at(i), this), i);
    placeButtons();
    m_link->reload();
}

void TDBRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    m_link->reload();
}

QRadioButton *TDBRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}

int TDBRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

// Values may be fewer than items, and an item without one stands for its caption: items "A" and
// "B" with the single value "1" store "1" and "B".
QString TDBRadioGroup::valueOf(int index) const
{
    if (index < 0)
        return QString();
    return index < m_values.size() ? m_values.at(index) : m_items.value(index);
}

// Index -1 clears the group. Change is emitted only when the index differs from the one last
// shown, so reloading the same value stays silent.
void TDBRadioGroup::check(int index)
{
    if (index < 0) {
        // An exclusive group cannot uncheck its last button by itself.
        m_group->setExclusive(false);
        for (QAbstractButton *b : m_group->buttons())
            b->setChecked(false);
        m_group->setExclusive(true);
    } else if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
    }
    if (m_shown != index) {
        m_shown = index;
        emit Change();
    }
}

// The first item whose value equals the field's text is checked. Empty text, a null field or an
// unlisted value leaves none checked.
void TDBRadioGroup::showField(const DbField *field)
{
    const QString text = field ? field->asString() : QString();
    int index = -1;
    for (int i = 0; i < m_items.size() && !text.isEmpty(); ++i) {
        if (valueOf(i) == text) {
            index = i;
            break;
        }
    }
    check(index);
}

void TDBRadioGroup::userClicked(int index)
{
    // Qt has already checked the clicked button by now, so only m_shown still tells which one
    // stood for the field.
    if (index == m_shown)
        return;
    // If the write is refused, the reload in modified() checks the former button again.
    if (m_link->modified([&](DbField *field) { field->setAsString(valueOf(index)); }))
        check(index);
}

// --- check box ---------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget *parent)
    : QCheckBox(parent), TDataAware(new TFieldDataLink(this, [this](const DbField *f) { showField(f); }))
{
    // clicked comes from the user only; the setChecked in showField does not emit it.
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::userClicked);
}

TDBCheckBox::~TDBCheckBox() = default;

// A null field shows as unchecked, and so does text other than m_valueChecked, even if it is not
// m_valueUnchecked either.
void TDBCheckBox::showField(const DbField *field)
{
    bool on = false;
    if (field && !field->isNull())
        on = field->dataType() == DbFieldType::Boolean ? field->asBoolean() : field->asString() == m_valueChecked;
    setChecked(on);
}

void TDBCheckBox::userClicked(bool checked)
{
    m_link->modified([&](DbField *field) {
        if (field->dataType() == DbFieldType::Boolean)
            field->setAsBoolean(checked);
        else
            field->setAsString(checked ? m_valueChecked : m_valueUnchecked);
    });
}

// --- memo ---------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget *parent)
    : QPlainTextEdit(parent), TDataAware(new TFieldDataLink(this, [this](const DbField *f) { showField(f); }))
{
    // Tab moves on to the next control, as from every other field of a form:
    // a note never needs a tab character.
    setTabChangesFocus(true);
    // This signal also comes when showField sets the text, so contentsChanged has to check the
    // loading flag itself.
    connect(document(), &QTextDocument::contentsChange, this, &TDBMemo::contentsChanged);
}

TDBMemo::~TDBMemo() = default;

// Equal text is left alone, as setPlainText would lose the cursor and the undo history.
void TDBMemo::showField(const DbField *field)
{
    const QString text = field ? shownMemoText(field->asString()) : QString();
    if (text != toPlainText())
        setPlainText(text);
}

// Without m_wantReturns a plain Enter is ignored and so passes on to the parent, where a dialog
// can use it for its default button.
void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_wantReturns) {
        // As in the system's memo: Ctrl+Enter still breaks the line.
        if (event->modifiers() & Qt::ControlModifier)
            insertPlainText(QStringLiteral("\n"));
        else
            event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Cuts what was just entered to the field's size and then writes the whole text. position and
// added mark the new part, so older text is not touched as long as dropping new text is enough.
void TDBMemo::contentsChanged(int position, int removed, int added)
{
    // m_cutting is needed because the removal below changes the document and calls this method
    // again.
    if (m_link->loading() || m_cutting || (removed == 0 && added == 0))
        return;
    const int limit = m_link->maxBytes();
    QString text = toPlainText();
    if (limit > 0) {
        // Stored line ends take two bytes. Drop the tail of what was just
        // typed or pasted until the stored form fits.
        int excess = Codec::cp932Length(storedMemoText(text)) - limit;
        if (excess > 0) {
            // added can count the document's final paragraph end, which toPlainText leaves out, so
            // the end is held within the text.
            const int end = qBound(0, position + added, int(text.size()));
            int from = end;
            while (from > position && excess > 0) {
                int units = 1;
                if (from - position >= 2 && text.at(from - 1).isLowSurrogate() && text.at(from - 2).isHighSurrogate())
                    units = 2;
                const QString dropped = text.mid(from - units, units);
                // A shown line break is one character but two stored bytes. With a limit of 10 and
                // 8 bytes present, pasting "1", a break and "2" is 2 over: the "2" and the break
                // go, and 9 bytes stay.
                excess -= dropped == QLatin1String("\n") ? 2 : Codec::cp932Length(dropped);
                from -= units;
            }
            m_cutting = true;
            QTextCursor c(document());
            c.setPosition(from);
            c.setPosition(end, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            if (excess > 0) {
                // Nothing typed is left and it is still too long: the stored
                // text was already longer than the field.
                setPlainText(shownMemoText(Codec::cutCp932(storedMemoText(toPlainText()), limit)));
                c = QTextCursor(document());
                c.movePosition(QTextCursor::End);
            }
            m_cutting = false;
            // The cursor is left where the cut was made, so typing goes on there.
            setTextCursor(c);
            text = toPlainText();
            tellInputCut(this, limit);
        }
    }
    // The document also reports changes of layout and format alone; they
    // start no edit.
    if (const DbField *field = m_link->Field(); field && shownMemoText(field->asString()) == text)
        return;
    // Reached only when the text differs from the field's, so a mere change of format does not put
    // the record into edit.
    m_link->modified([&](DbField *field) { field->setAsString(storedMemoText(text)); });
}

// Offers the rows of another data set, showing one field and keeping another as the key. The
// choice is not written to a field here; it is read and set through KeyValue and setKeyValue.
TDBLookupComboBox::TDBLookupComboBox(QWidget *parent)
    : QComboBox(parent)
{
    installWheelGuard();
    setEditable(false);
}

void TDBLookupComboBox::setListSource(TDataSource *source)
{
    m_listSource = source;
    reload();
}

// Nothing here listens to the source, so a change in its rows shows after the next call. The
// choice is taken before the list is cleared; with a closed data set or an unnamed field the list
// stays empty and the choice is gone.
void TDBLookupComboBox::reload()
{
    const QVariant chosen = KeyValue();
    clear();
    DbDataSet *data = m_listSource ? m_listSource->DataSet() : nullptr;
    if (!data || !data->isActive() || m_keyField.isEmpty() || m_listField.isEmpty())
        return;
    // valueAt reads every row without moving the source's current row.
    const int keyIndex = data->fieldByName(m_keyField)->index();
    const int listIndex = data->fieldByName(m_listField)->index();
    const int rows = data->recordCount();
    for (int row = 0; row < rows; ++row)
        addItem(data->valueAt(row, listIndex).toString(), data->valueAt(row, keyIndex));
    // Needed even if nothing was chosen, since a combo box selects the first item added to an
    // empty list. A key no longer among the rows leaves nothing selected.
    setKeyValue(chosen);
}

// No choice is an invalid QVariant, which setKeyValue takes in turn as the order to clear the
// selection.
QVariant TDBLookupComboBox::KeyValue() const
{
    return currentIndex() >= 0 ? currentData() : QVariant();
}

void TDBLookupComboBox::setKeyValue(const QVariant &key)
{
    setCurrentIndex(key.isValid() ? findData(key) : -1);
}
