#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The tables of every database the program touches, in one place for provisioning and tests.
// One spelling per column. Money columns hold integers in ten-thousandths (see Money).
namespace zelbor::data {

enum class DatabaseKind {
    ConversionMaster, // C30R_RIBC変換マスター
    Management,       // C30R_RIBC管理情報マスター
    Work,             // C30R_RIBC変換ワーク and every work database copied from it
    HostUser,         // C30_QUEL_USER
    HostManagement,   // C30_管理情報
    Project,          // C30_ + project name
};

enum class ColumnType { TinyInt, SmallInt, Integer, Money, Text };

struct ColumnDef {
    QString name;
    ColumnType type;
    int width = 0;         // bytes of a text column in the host's table; 0 when not fixed
    bool nullable = false; // numbers only: texts may always be NULL
};

// Every column of the host's breakdown table 内訳明細, in the order a breakdown row holds them.
const QList<ColumnDef>& breakdownColumns();

// Every column of 変換ワークTBL, in order.
const QList<ColumnDef>& workTableColumns();

QStringList schemaStatements(DatabaseKind kind);

// The index that lets the code assignment find 変換TBL entries by the joined search keys the
// work rows carry (名称検索用, 摘要検索用, 単位検索用). Conversion master databases made before it
// existed get it when an import first needs it, so the statement creates it only when missing.
QString conversionSearchIndexStatement();

// The pseudo-column that numbers the rows of a table: statements that update the rows a join
// found, or go through a table in steps, name rows by it.
QString rowIdColumn();

// Creates a database file with the kind's tables (and the rows every installation has).
// False with a description when the file exists or cannot be written.
bool createDatabaseFile(const QString& dataFile, DatabaseKind kind, QString* error = nullptr);

} // namespace zelbor::data
