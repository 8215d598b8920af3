#pragma once

#include "data/Breakdown.h"
#include "data/Connection.h"

#include <QSqlQuery>
#include <QStringList>
#include <optional>
#include <vector>

// Reading a project database's breakdown one level at a time and moving up and down its tree.
// The project is never written, except that opening it empties 内訳明細TEMP.
namespace zelbor::data {

// What a position of the current level is, for the walk: a row whose children are summary
// rows, detail rows or separate-sheet rows; a row without children; a row that cannot be
// entered; an empty slot between rows; a position after the last row.
enum class RowKind : char {
    Summary = 'S',
    Detail = 'M',
    SeparateSheet = 'B',
    NoChildren = 'N',
    Refused = 'R',
    EmptySlot = 'X',
    End = 'E',
};

class ProjectHandle {
public:
    static constexpr qint16 lastSlot = 1000;
    static constexpr qint16 summaryLimit = 99; // positions of summary levels and the top level
    static constexpr qint16 detailLimit = 999; // positions of detail and separate-sheet levels
    static constexpr int deepest = 6;          // depth below which nothing is entered

    ProjectHandle();
    ~ProjectHandle();
    ProjectHandle(const ProjectHandle&) = delete;
    ProjectHandle& operator=(const ProjectHandle&) = delete;

    // Connects to the project database on the session's server, empties 内訳明細TEMP and opens
    // the sibling tables and the host's Ｓ番号 and Ｓシステム. A failed open leaves the handle
    // closed; database errors have been shown through the error report, except a failure to
    // connect, which stays in connection().errors().
    bool openProject(const QString& database);
    void closeProject();
    bool isOpen() const { return open_; }

    // Reads only these columns of 内訳明細 besides the keys and 出力順, which are always read;
    // the others keep their defaults. Empty (as at first): every column.
    void readOnlyColumns(const QStringList& columns);

    // Loads the top level (depth -1).
    bool goToTop();

    std::optional<qint16> firstRow() const;
    std::optional<qint16> nextRow(qint16 position) const;
    RowKind rowKind(qint16 position) const;

    // The row at `position` becomes the current parent and its children are loaded.
    bool descend(qint16 position);
    // Back to the level above; the position of the row that was left.
    std::optional<qint16> ascend();

    // Slot 0 is the current parent; slots above lastPosition() hold stale rows.
    const BreakdownRow& row(qint16 position) const;

    int depth() const { return depth_; }
    qint16 lastPosition() const { return lastPosition_; }
    bool levelHasRows() const { return levelHasRows_; }

    // The rows of 内訳明細, for a progress display; nullopt when they cannot be counted.
    std::optional<qint64> countRows();

    Connection& connection() { return connection_; }
    // What the last failed operation met, in words; empty after a success.
    const QString& failure() const { return failure_; }

private:
    bool fail(const QString& why);
    bool openTable(Connection& connection, const QString& table);
    void makeTopRow();
    // Runs one of the two statements of the walk, prepared once per open, with the key bound.
    QSqlQuery* selectRows(std::optional<QSqlQuery>& statement, const QString& sql,
                          const QVariantList& key);
    bool loadLevel(const HierarchyKey& parentKey, qint16 limit);
    bool readRowByKey(const HierarchyKey& ownKey);
    bool readBreakdownRow(const QSqlQuery& query, BreakdownRow& target);
    bool isRead(qsizetype column) const;
    QString selectList() const;
    bool columnsExist();
    bool resolveColumns(const QSqlQuery& query);
    bool reportRowError(const QString& description, const QString& sqlState, qint32 native);
    bool reportUnreadable(qsizetype column);

    Connection connection_;
    bool open_ = false;
    QStringList openTables_;     // the sibling tables of the project
    QStringList openHostTables_; // Ｓ番号, Ｓシステム on the host management table connection
    std::vector<BreakdownRow> slots_;
    static constexpr int unreadColumn = -2;
    QStringList readColumns_;
    std::vector<int> columnIndex_; // result column of each breakdown column, once per open
    std::optional<QSqlQuery> levelQuery_;
    std::optional<QSqlQuery> rowQuery_;
    // The levels above the current one, kept at each descent so that an ascent need not load
    // them again; and level buffers no longer in use, for the next descent.
    struct KeptLevel {
        std::vector<BreakdownRow> buffer;
        qint16 lastPosition = 0;
        bool hasRows = false;
    };
    std::vector<KeptLevel> levelsAbove_;
    std::vector<std::vector<BreakdownRow>> spareBuffers_;
    qint16 lastPosition_ = 0;
    bool levelHasRows_ = false;
    int depth_ = -1;
    QString failure_;
};

} // namespace zelbor::data
