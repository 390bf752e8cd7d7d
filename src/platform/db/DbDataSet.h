#pragma once

#include "platform/db/DbDatabase.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTypes.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class DbDatabase;
class DbFilter;

// Options of locate().
struct DbLocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false; // text fields match on their beginning
};

// What a table or query offers the screens: a current record, navigation,
// fields, browse/edit/insert states with a state-change signal, filters,
// locate, look-up fields and cached updates.
//
// Semantics kept from the component library the screens were written for:
// - open() positions on the first record; eof() is true after next() on the
//   last record (and on an empty dataset);
// - edit() on a table row takes the row lock (10258 when another session
//   holds it after the session's retries) and fails with 8708 when the row
//   was changed or deleted since it was read; post() writes and releases the
//   lock (inside a transaction: at commit); cancel() releases it;
// - navigating, closing, refresh() or locate() while editing posts first;
// - recordCount() counts the records the filter lets through;
// - filters are the component expressions: comparisons of fields with
//   literals (=, <>, <, <=, >, >=), NULL ("Name<>null"), AND, OR, NOT and
//   parentheses;
// - with cached updates on, edits stay in the dataset (visible to navigation
//   and locate) until applyCachedUpdates() writes them all in one
//   transaction (inside the caller's transaction: one savepoint of it, undone
//   with it when it is rolled back, the edits then pending again); rows
//   another session holds locked are not written (10258); after a failed
//   apply the cache, the state, the rows and the file are as before it;
//   cancelUpdates() drops them.
//
// GUI thread only.
class DbDataSet : public QObject
{
    Q_OBJECT

public:
    explicit DbDataSet(DbDatabase *database, QObject *parent = nullptr);
    ~DbDataSet() override;

    DbDatabase *database() const { return m_database; }
    void setDatabase(DbDatabase *database); // only while closed

    // Opening and closing.
    void open();
    void close();
    bool isActive() const { return m_state != DbState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    DbState state() const { return m_state; }

    // Navigation.
    void first();
    void next();
    void prior();
    void last();
    void moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const; // with the filter applied
    int totalRecordCount() const; // every record of the result, whatever the filter
    int recNo() const; // 1-based; 0 when empty or inserting
    void setRecNo(int recNo);
    void refresh(); // re-reads the rows, keeping the current one when it still exists
    // Re-reads the current row alone, as stored now; False when it is no
    // longer stored (the rows stay as they are). Browse state only.
    bool refreshRecord();

    // Fields. Declared field names (setFieldNames) limit the fields; without
    // them every column is a field. Duplicate names: the first one wins.
    void setFieldNames(const QStringList &names); // only while closed
    int fieldCount() const { return int(m_fields.size()); }
    DbField *field(int index) const;
    DbField *fieldByName(const QString &name) const // throws EDatabaseError when missing
    {
        DbField *f = guessedField(name);
        return f ? f : fieldByNameSlowly(name);
    }
    DbField *findField(const QString &name) const // nullptr when missing
    {
        DbField *f = guessedField(name);
        return f ? f : findFieldSlowly(name);
    }
    QStringList fieldNames() const;
    // Value of a record by position (0-based, filter applied) without moving;
    // for grids.
    QVariant valueAt(int row, int fieldIndex) const;

    // Look-up field: value of lookupResultField in the first record of
    // lookupDataSet whose lookupKeyFields equal this record's keyFields
    // (";"-separated lists). Computed on every read; define while closed.
    void addLookupField(const QString &name, DbFieldType type, const QString &keyFields, DbDataSet *lookupDataSet,
        const QString &lookupKeyFields, const QString &lookupResultField);

    // Calculated field: computed from the record's other fields on every
    // read (valueOf gives a field's value by name); read-only. Define while
    // closed.
    using CalcFunction = std::function<QVariant(const std::function<QVariant(const QString &)> &valueOf)>;
    void addCalculatedField(const QString &name, DbFieldType type, CalcFunction calc);

    // Searching.
    bool locate(const QString &keyFields, const QVariantList &values, DbLocateOptions options = {});
    bool locate(const QString &keyFields, const QVariant &value, DbLocateOptions options = {});
    // The result fields' values of the first matching record, without moving
    // (QVariant() when none); several result fields give a QVariantList.
    QVariant lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields);

    // Editing.
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode(); // posts pending edits
    // While on, insert() and append() start the new record as a copy of the
    // current one (auto-increment columns stay empty for the store to fill).
    bool copyOnAppend() const { return m_copyOnAppend; }
    void setCopyOnAppend(bool on) { m_copyOnAppend = on; }
    // While on, a table's row keeps the values it was read with when another
    // row becomes current, until it is read again (refresh, or a write of
    // this session): an edit of it then meets another PC's change made after
    // that read. Off, a row left is read again when it comes back.
    void setKeepRowValues(bool on) { m_keepRowValues = on; }

    // Filter.
    QString filter() const { return m_filterText; }
    void setFilter(const QString &expression); // throws EDatabaseError on bad text
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);

    // Cached updates.
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on); // switching off drops pending updates
    bool updatesPending() const;
    void applyCachedUpdates();
    void cancelUpdates();

signals:
    void stateChanged(DbState state);
    // Rows were loaded, written or removed; grids repaint.
    void dataChanged();
    // The current record moved.
    void currentChanged();

protected:
    // Values a row held before a change: most rows never have any, so they
    // take one pointer until they do (rows of a year are many). Copies are
    // copies.
    class SavedValues
    {
    public:
        SavedValues() = default;
        SavedValues(const SavedValues &other) { *this = other; }
        SavedValues(SavedValues &&) noexcept = default;
        SavedValues &operator=(const SavedValues &other)
        {
            if (this != &other)
                *this = static_cast<const QVector<QVariant> &>(other);
            return *this;
        }
        SavedValues &operator=(SavedValues &&) noexcept = default;
        SavedValues &operator=(const QVector<QVariant> &values)
        {
            if (values.isEmpty())
                m_values.reset();
            else
                m_values = std::make_unique<QVector<QVariant>>(values);
            return *this;
        }
        operator const QVector<QVariant> &() const
        {
            static const QVector<QVariant> none;
            return m_values ? *m_values : none;
        }

    private:
        std::unique_ptr<QVector<QVariant>> m_values;
    };

    // One record of the dataset.
    struct Row
    {
        qint64 rowid = 0; // the base table's record id; 0 when none
        QVector<QVariant> values; // stored form, one per column; empty until read
        enum Status { Unchanged, Modified, Inserted, Deleted } status = Unchanged;
        SavedValues before; // cached updates: the stored values being replaced
        qint64 changeSeq = 0; // cached updates: when the row was first changed
        quint64 readAt = 0; // lazily read rows: the values generation they were read in
    };

    // Provided by tables and queries.
    virtual void openSource() = 0; // fills m_columns and m_rows (values may stay unread)
    virtual void closeSource() { }
    // Drops every compiled statement: the connection they were compiled on
    // is going (the database closes, or the dataset moves to another one).
    // A statement kept past it would run on a freed connection.
    virtual void releaseStatements();
    virtual QString baseTable() const = 0; // table written by edits; empty: read-only
    virtual bool canModify() const { return !baseTable().isEmpty(); }
    // Reads a row's values by its record id (tables and live queries); only
    // the columns listed when given, the others left NULL.
    virtual bool readRow(qint64 rowid, QVector<QVariant> &values, const QVector<int> *only = nullptr) const;
    // A result read as the caller moves on (forward-only queries): m_rows
    // holds the current row alone, and streamNext() reads the next one into
    // it; false at the end of the result.
    bool m_streaming = false;
    virtual bool streamNext() { return false; }
    // Reads several rows at once (tables); rows not found stay unread.
    virtual void readRows(const QList<Row *> &) const { }
    static constexpr int prefetchRows = 64;
    // Record ids, in order, of the base rows passing the filter (tables let
    // SQL evaluate it); nullptr: evaluate in memory.
    virtual bool filterRowids(QSet<qint64> &) const { return false; }
    // Record ids matching fields = values in order (tables ask SQL).
    virtual bool sqlLocate(const QStringList &, const QVariantList &, DbLocateOptions, QList<qint64> &) const
    {
        return false;
    }
    QStringList m_orderFields; // sort order of inserted rows

    QVector<DbFieldDef> m_columns; // result columns
    std::vector<std::shared_ptr<Row>> m_rows; // every row read, in order
    void clearRows();
    // A buffer of size values for a row, kept from a row read before when
    // there is one: its values are that row's, to be overwritten.
    QVector<QVariant> spareValues(int size) const;
    // The texts of the rows read, shared down each column (see DbTextCells).
    class DbTextCells &rowTexts() const;

    DbDatabase *m_database;
    // The name through which the base table's record id is reached.
    QString m_recordId = QStringLiteral("rowid");

    bool m_lazy = false; // rows are read from the store when they become current

    // Helpers for subclasses.
    // A new row. Rows are made in blocks (a year of a table is a hundred
    // thousand of them): one allocation for many, side by side in memory; a
    // block goes when none of its rows is held any more.
    std::shared_ptr<Row> newRow();
    QString qualifiedBaseTable() const; // schema-qualified, quoted
    // A statement compiled once per dataset opening and reused.
    class DbStatement &cachedStatement(const QString &sql) const;
    // Reads the columns of one row through a statement taking its rowid.
    bool fetchRow(
        const QString &sql, qint64 rowid, QVector<QVariant> &values, const QVector<int> *only = nullptr) const;
    static QVector<DbFieldDef> columnsOf(const DbTableDef &def);

private:
    friend class DbField;
    friend class DbDatabase;

    void buildFields();
    void stashFields();
    // Callers go through the same fields in the same order row after row:
    // the field that followed the last one found the time before is the
    // usual answer (at first the next column). Compared in place: field
    // names are short, and this runs for every field of every row.
    DbField *guessedField(const QString &name) const
    {
        const size_t after = size_t(m_lastFoundField + 1); // (0: none found yet)
        DbField *f = after < m_guessAfter.size() ? m_guessAfter[after] : nullptr;
        if (!f)
            return nullptr;
        const QString &known = f->def().name;
        const qsizetype n = name.size();
        if (known.size() != n)
            return nullptr;
        const QChar *a = known.constData(), *b = name.constData();
        if (a != b)
            for (qsizetype k = 0; k < n; ++k)
                if (a[k] != b[k])
                    return nullptr;
        m_lastFoundField = f->index();
        return f;
    }
    // The stored value of a field of the current row when it is at hand
    // (browsing, the row read and in step with the store), as fieldValueRef
    // gives it; nullptr otherwise. Inline: fields are read for every cell.
    const QVariant *storedValueAtHand(const DbField *field) const
    {
        if (m_state != DbState::Browse || !m_visibleAll || m_current < 0 || size_t(m_current) >= m_rows.size())
            return nullptr;
        if (m_storeChanges && m_database->changeStamp() != m_seenStamp)
            return nullptr;
        const int column = m_fieldColumn[field->index()];
        const Row &r = *m_rows[size_t(m_current)];
        if (column < 0 || column >= r.values.size() || isStale(r))
            return nullptr;
        m_lastLoaded = m_current;
        return &r.values[column];
    }
    DbField *findFieldSlowly(const QString &name) const;
    DbField *fieldByNameSlowly(const QString &name) const; // throws when missing
    void resetGuesses();
    void reload(); // lists the rows again, keeping the current one
    // Lazily read tables follow rows the same session changed by other ways
    // (SQL, other datasets) when they are next used in browse state.
    void syncWithStore();
    bool inSyncWithStore() const;
    // Runs a write of this dataset's own rows.
    void stepOwnWrite(class DbStatement &st);
    void followStore() const
    {
        // The usual case, one comparison: nothing was written since.
        if (m_storeChanges && m_state == DbState::Browse && m_database->changeStamp() != m_seenStamp)
            const_cast<DbDataSet *>(this)->catchUpWithStore();
    }
    void catchUpWithStore();
    bool isStale(const Row &row) const
    {
        return m_lazy && row.readAt != m_valuesGeneration && !row.values.isEmpty() && row.status == Row::Unchanged
            && row.rowid != 0;
    }
    void setState(DbState state);
    void rebuildVisible();
    int visibleCount() const;
    int rowAt(int visibleIndex) const;
    int visibleIndexOfRow(int rowIndex) const;
    Row &loadedRow(int rowIndex) const;
    void moveTo(int visibleIndex);
    void forgetCurrentValues();
    QVariant fieldValue(const DbField *field) const;
    // The same without a copy: a reference to the stored value, or to
    // computed (look-up and calculated fields, no current record). Valid
    // until the dataset is used again.
    const QVariant &fieldValueRef(const DbField *field, QVariant &computed) const;
    void setFieldValue(const DbField *field, QVariant value); // value in its stored form
    // The edit buffer's value of a field's column, to be written in its
    // stored form (throws when not editing or the field has no column).
    // Inline: screens set field after field of row after row.
    QVariant &bufferValue(const DbField *field)
    {
        if (m_state != DbState::Edit && m_state != DbState::Insert) [[unlikely]]
            requireEditing();
        const int column = m_fieldColumn.at(field->index());
        if (column < 0) [[unlikely]]
            throwReadOnly(field);
        return m_buffer.data()[column];
    }
    [[noreturn]] static void throwReadOnly(const DbField *field);
    QVariant columnValueOfRow(const Row &row, const QString &name) const;
    bool rowMatches(
        const Row &row, const QStringList &fields, const QVariantList &values, DbLocateOptions options) const;
    int findMatch(const QStringList &fields, const QVariantList &values, DbLocateOptions options) const;
    static constexpr int keyedLocateThreshold = 32;
    static constexpr int keyedMiss = -2; // the keyed locate cannot answer: scan
    int keyedMatch(const QStringList &fields, const QVariantList &values, DbLocateOptions options) const;
    int sortedPosition(const QVector<QVariant> &values) const;
    void insertRowAt(int rowIndex, std::shared_ptr<Row> row);
    void removeRowAt(int rowIndex);
    int rowIndexOf(const Row *row) const;
    void checkRowUnchanged(const Row &row) const;
    qint64 writeInsert(const QVector<QVariant> &values);
    void writeUpdate(qint64 rowid, const QVector<QVariant> &before, const QVector<QVariant> &values);
    void writeDelete(qint64 rowid);
    class EEngineError recordChangedError() const;
    void restoreAfterRollback();
    void requireActive() const;
    void requireEditing() const;
    void requireScrollable() const; // refused while streaming

    struct LookupDef
    {
        QString name;
        DbFieldType type;
        QStringList keyFields;
        DbDataSet *dataSet;
        QStringList lookupKeyFields;
        QString resultField;
        CalcFunction calc = {}; // set: a calculated field
    };

    DbState m_state = DbState::Inactive;
    QStringList m_declaredNames;
    QList<LookupDef> m_lookups;
    std::vector<std::unique_ptr<DbField>> m_fields;
    QVector<int> m_fieldColumn; // column of each field; -1 for look-ups
    QHash<QString, int> m_fieldIndex; // lower-case name -> field index
    QHash<QString, int> m_fieldExact; // name as declared -> field index
    QVector<bool> m_firstOfName; // the field is the first of its exact name
    mutable int m_lastFoundField = -1; // findField() tries the field that followed it last time first
    // Per field (after none first, then after each field): the field asked
    // for after it last time, a hint only; nullptr when none or when that
    // field is not the first of its name.
    mutable std::vector<DbField *> m_guessAfter;
    void noteGuess(int after, int found) const;
    mutable QHash<QString, std::shared_ptr<class DbStatement>> m_statements;
    // The field lists of the last lookup(), split, and its result columns
    // while the column index they were found in is the one in use.
    struct LookupFields
    {
        QString keyText, resultText;
        QStringList keys;
        bool keysSplit = false;
        QVector<int> columns;
        QHash<QString, int> columnIndex;
    };
    mutable LookupFields m_lookupFields;
    bool m_rereadAfterInsert = false; // the store assigns values (auto-increment)
    QVector<int> m_defaultColumns; // columns an inserted record starts with a default in
    std::unique_ptr<class DbStatement> m_insertStatement; // compiled at the first insert of an opening
    QVector<int> m_orderColumns; // columns of m_orderFields
    QHash<QString, int> m_columnIndex; // lower-case column name -> first column
    bool m_visibleAll = true; // every row is visible (no filter, nothing deleted)
    QVector<int> m_visible; // otherwise: indexes into m_rows
    int m_current = -1; // index into the visible rows
    bool m_eof = true;
    bool m_bof = true;
    bool m_streamedPast = false; // a streaming result moved past its first row
    QVector<QVariant> m_buffer; // edit/insert buffer, stored form
    std::shared_ptr<Row> m_editRow; // row being edited
    bool m_editBeganInTransaction = false;
    QString m_filterText;
    std::shared_ptr<DbFilter> m_filterExpr;
    bool m_filtered = false;
    bool m_cachedUpdates = false;
    bool m_copyOnAppend = false;
    bool m_keepRowValues = false;
    // The fields of the last opening, reused when the next has the same
    // columns (dropped when the declared fields change).
    struct FieldCache
    {
        QVector<DbFieldDef> columns;
        QStringList orderFields;
        std::vector<std::unique_ptr<DbField>> fields;
        QVector<int> fieldColumn;
        QHash<QString, int> fieldIndex;
        QHash<QString, int> fieldExact;
        QVector<bool> firstOfName;
        QHash<QString, int> columnIndex;
        QVector<int> orderColumns;
    };
    std::unique_ptr<FieldCache> m_fieldCache;
    QList<qint64> m_heldLocks; // record ids whose lock this dataset holds
    qint64 m_changeSeq = 0; // cached updates: order of the edits
    // Keyed locate of results held in memory: per field list, the first
    // visible row of each key, valid while the rows are as they were.
    quint64 m_rowsGeneration = 0;
    const DbDatabase::TableChanges *m_storeChanges = nullptr;
    quint64 m_seenStamp = 0;
    quint64 m_seenEpoch = 0;
    quint64 m_seenStructural = 0;
    quint64 m_seenUpdates = 0;
    quint64 m_valuesGeneration = 0;
    struct LocateIndex
    {
        quint64 generation = 0;
        QHash<QString, int> first;
    };
    mutable QHash<QString, LocateIndex> m_locateIndexes;
    mutable QHash<qint64, int> m_rowIndex; // record id -> row, for the rows of one generation
    mutable quint64 m_rowIndexGeneration = ~quint64(0);
    mutable int m_lastLoaded = -2; // the row read last: the next one is read ahead with it
    // Writes posted inside the running transaction, undone in memory after a
    // rollback.
    struct Undo
    {
        enum Kind : quint8 { Insert, Update, Delete, Apply } kind;
        bool editBeganBefore = false;
        DbState stateBefore = DbState::Browse;
        int position = -1;
        std::shared_ptr<Row> row;
        // What only some entries need, kept apart: a transaction of many
        // inserts notes little more than the rows.
        struct Saved
        {
            QVector<QVariant> before;
            QVector<QVariant> buffer;
            // Apply: every row as it was before cached updates were applied.
            std::shared_ptr<std::vector<std::pair<std::shared_ptr<Row>, Row>>> applied;
        };
        std::shared_ptr<Saved> saved;
        QVector<QVariant> before() const { return saved ? saved->before : QVector<QVariant>(); }
        QVector<QVariant> buffer() const { return saved ? saved->buffer : QVector<QVariant>(); }
    };
    static Undo undoOf(Undo::Kind kind, std::shared_ptr<Row> row, const QVector<QVariant> &before, int position,
        DbState stateBefore, const QVector<QVariant> &buffer, bool editBeganBefore);
    std::deque<Undo> m_posted;
    static constexpr size_t rowBlockSize = 256;
    std::shared_ptr<std::vector<Row>> m_rowBlock; // where newRow() makes rows
    mutable std::vector<QVector<QVariant>> m_spareValues; // see forgetCurrentValues()
    mutable std::unique_ptr<class DbTextCells> m_rowTexts; // see rowTexts()
};
