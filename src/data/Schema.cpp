/*
 * Describes the tables of each database kind and creates SQLite files holding them. The column
 * lists of the two wide tables are built once, on first use, into function-local statics.
 * createTable turns them into CREATE TABLE text. The primary keys and indexes choose their columns
 * by position in those lists, so their order is part of the schema. createDatabaseFile runs a
 * kind's statements in one transaction and deletes the file when any of them fails.
 */
#include "data/Schema.h"

#include "data/FolderServer.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace zelbor::data {
namespace {

// The full-width digits one to eight, used as the number suffixes in column names. They also cap
// how many path levels or sets a name can take.
const QStringList fullWidthDigits{QStringLiteral("１"), QStringLiteral("２"), QStringLiteral("３"),
                                  QStringLiteral("４"), QStringLiteral("５"), QStringLiteral("６"),
                                  QStringLiteral("７"), QStringLiteral("８")};

ColumnDef text(const QString& name, int width = 0) {
    return {name, ColumnType::Text, width};
}
ColumnDef tiny(const QString& name) {
    return {name, ColumnType::TinyInt, 0};
}
ColumnDef small(const QString& name) {
    return {name, ColumnType::SmallInt, 0};
}
ColumnDef integer(const QString& name) {
    return {name, ColumnType::Integer, 0};
}
ColumnDef money(const QString& name) {
    return {name, ColumnType::Money, 0};
}

// 第１階層<suffix> … 第<count>階層<suffix>
void appendPath(QList<ColumnDef>& columns, int count, const QString& suffix) {
    // count must be at most 8, the size of fullWidthDigits. Each name is 第, the digit, 階層, then
    // the suffix, all small integers.
    for (int i = 0; i < count; ++i)
        columns.append(
            small(QStringLiteral("第") + fullWidthDigits[i] + QStringLiteral("階層") + suffix));
}

// One set of sixteen columns, each name ending in the set's digit n. Three sets add 48 columns.
void appendPriceSet(QList<ColumnDef>& columns, const QString& n) {
    columns << money(QStringLiteral("数量") + n) << tiny(QStringLiteral("小数表現") + n)
            << tiny(QStringLiteral("単位コード") + n) << text(QStringLiteral("単位") + n, 4)
            << text(QStringLiteral("単価上") + n, 13) << money(QStringLiteral("単価") + n)
            << text(QStringLiteral("金額上") + n, 15) << money(QStringLiteral("金額") + n)
            << text(QStringLiteral("単種目") + n, 2) << text(QStringLiteral("単科目") + n, 3)
            << text(QStringLiteral("単部位") + n, 3) << text(QStringLiteral("単材料") + n, 3)
            << text(QStringLiteral("単摘要") + n, 3) << tiny(QStringLiteral("採用単区分") + n)
            << text(QStringLiteral("掲載年月") + n, 6) << text(QStringLiteral("掲載頁") + n, 4);
}

// The order here is the order of a breakdown row's values. The first nine columns (階層コード１ and
// eight path levels) form the primary key, and the next nine (階層コード２, seven path levels, 出力順) form
// the parent-key index, so inserting a column before 出力順 moves both keys.
QList<ColumnDef> makeBreakdownColumns() {
    QList<ColumnDef> c;
    c << tiny(QStringLiteral("階層コード１"));
    appendPath(c, 8, QStringLiteral("１"));
    c << tiny(QStringLiteral("階層コード２"));
    appendPath(c, 7, QStringLiteral("２"));
    c << small(QStringLiteral("出力順")) << tiny(QStringLiteral("下階層区分"))
      << text(QStringLiteral("下階層データ種別"), 1) << text(QStringLiteral("データ種別"), 1)
      << text(QStringLiteral("レコード属性"), 1) << text(QStringLiteral("改頁属性"), 1)
      << text(QStringLiteral("番無属性"), 1) << tiny(QStringLiteral("明細タイプ"))
      << tiny(QStringLiteral("番号コード")) << text(QStringLiteral("部位名"), 32)
      << text(QStringLiteral("名称上"), 32) << text(QStringLiteral("名称下"), 32)
      << text(QStringLiteral("摘要上"), 32) << text(QStringLiteral("摘要下"), 32);
    // Price sets one to three, with names ending １, ２, ３.
    for (int set = 0; set < 3; ++set)
        appendPriceSet(c, fullWidthDigits[set]);
    c << text(QStringLiteral("備考上"), 20) << text(QStringLiteral("備考下"), 20)
      << text(QStringLiteral("計表現前"), 32) << text(QStringLiteral("計表現後"), 32)
      << tiny(QStringLiteral("従属行数")) << money(QStringLiteral("別紙分母"))
      << tiny(QStringLiteral("別紙分母小数"));
    // Two kinds times three sets times three columns adds eighteen columns. All the 単価 columns
    // come before the 数量 ones.
    for (const QString& kind : {QStringLiteral("単価"), QStringLiteral("数量")}) {
        for (int set = 0; set < 3; ++set) {
            const QString& n = fullWidthDigits[set];
            c << tiny(QStringLiteral("Ｓ") + kind + QStringLiteral("対象") + n)
              << tiny(QStringLiteral("Ｓ元") + kind + n)
              << money(QStringLiteral("Ｓ") + kind + QStringLiteral("掛率") + n);
        }
    }
    // 均等割 is the only nullable column of the breakdown table, so it alone is created without NOT
    // NULL.
    c << text(QStringLiteral("種目コード"), 2) << text(QStringLiteral("科目コード"), 3)
      << text(QStringLiteral("部位コード"), 3) << text(QStringLiteral("材料コード"), 3)
      << text(QStringLiteral("摘要コード"), 3) << text(QStringLiteral("集計コード"), 3)
      << text(QStringLiteral("内外区分"), 1) << text(QStringLiteral("リストコード"), 6)
      << text(QStringLiteral("Ｕコード１"), 4) << text(QStringLiteral("Ｕコード２"), 4)
      << text(QStringLiteral("Ｕコード３"), 4) << text(QStringLiteral("部材大コード"), 2)
      << text(QStringLiteral("部材中コード"), 2) << text(QStringLiteral("部材小コード"), 2)
      << text(QStringLiteral("部材細コード"), 4) << text(QStringLiteral("部材枝コード"), 1)
      << tiny(QStringLiteral("計算パターン")) << tiny(QStringLiteral("費目コード"))
      << money(QStringLiteral("基準人工数量")) << money(QStringLiteral("人工数量１"))
      << money(QStringLiteral("人工数量２")) << money(QStringLiteral("人工数量３"))
      << small(QStringLiteral("開始行")) << small(QStringLiteral("終了行"))
      << money(QStringLiteral("行掛率１")) << money(QStringLiteral("行掛率２"))
      << money(QStringLiteral("行掛率３")) << small(QStringLiteral("査定コード"))
      << money(QStringLiteral("基準人工単価１")) << money(QStringLiteral("基準人工単価２"))
      << money(QStringLiteral("基準人工単価３")) << small(QStringLiteral("業者コード１"))
      << small(QStringLiteral("業者コード２")) << small(QStringLiteral("業者コード３"))
      << ColumnDef{QStringLiteral("均等割"), ColumnType::TinyInt, 0, true}
      << tiny(QStringLiteral("ゼロ印字")) << tiny(QStringLiteral("別紙タイトル種別"))
      << text(QStringLiteral("別紙タイトル"), 32);
    return c;
}

// Starts with the same nine key columns as the breakdown table, so the work table index can use
// keyList(columns, 0, 9). Its texts have no width.
QList<ColumnDef> makeWorkTableColumns() {
    QList<ColumnDef> c;
    c << tiny(QStringLiteral("階層コード１"));
    appendPath(c, 8, QStringLiteral("１"));
    c << tiny(QStringLiteral("階層コード２"));
    appendPath(c, 7, QStringLiteral("２"));
    c << small(QStringLiteral("出力順")) << text(QStringLiteral("データ種別"))
      << text(QStringLiteral("下階層データ種別")) << tiny(QStringLiteral("下階層区分"))
      << tiny(QStringLiteral("明細タイプ")) << tiny(QStringLiteral("小数表現"))
      << tiny(QStringLiteral("単位コード")) << tiny(QStringLiteral("採用単区分"))
      << text(QStringLiteral("レコード属性")) << integer(QStringLiteral("行数"))
      << text(QStringLiteral("部位名")) << text(QStringLiteral("名称１"))
      << text(QStringLiteral("名称２")) << text(QStringLiteral("摘要１"))
      << text(QStringLiteral("摘要２")) << text(QStringLiteral("摘要３"))
      << text(QStringLiteral("単位")) << money(QStringLiteral("数量"))
      << money(QStringLiteral("単価")) << money(QStringLiteral("金額"));
    // Plain text columns, created in the order listed.
    for (const char* name :
         {"単価上", "金額上", "単種目", "単科目", "単部位", "単材料", "単摘要", "掲載年月",
          "掲載頁", "備考１", "備考２", "種目コード", "科目コード", "集計コード"})
        c << text(QString::fromUtf8(name));
    // For each level the base name followed by its three numbered forms, four columns per level
    // and twelve in all.
    for (const char* level : {"種目", "科目", "集計"}) {
        const QString base = QString::fromUtf8(level) + QStringLiteral("名称");
        c << text(base);
        for (int i = 0; i < 3; ++i)
            c << text(base + fullWidthDigits[i]);
    }
    for (const char* name : {"部位名２", "名称１２", "名称２２", "摘要１２", "摘要２２", "摘要３２",
                             "単位２", "名称検索用", "摘要検索用", "単位検索用", "RIBCコード",
                             "RIBC細目名称１", "RIBC細目名称２", "RIBC細目名称３", "RIBC摘要名称１",
                             "RIBC摘要名称２", "RIBC摘要名称３", "RIBC単位名称"})
        c << text(QString::fromUtf8(name));
    c << integer(QStringLiteral("RIBC分類コード")) << integer(QStringLiteral("従属行数"));
    return c;
}

// The SQL type ignores width and the size of an integer type. Every number is INTEGER, and NOT
// NULL unless it is nullable.
QString sqlType(const ColumnDef& column) {
    // A nullable number still defaults to 0 but accepts NULL. A nullable text is plain TEXT like
    // any other.
    if (column.nullable && column.type != ColumnType::Text)
        return QStringLiteral("INTEGER DEFAULT 0");
    switch (column.type) {
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::Money:
        return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case ColumnType::TinyInt:
    case ColumnType::SmallInt:
    case ColumnType::Integer:
        break;
    }
    return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
}

// tail goes after the column definitions as a table constraint, such as the PRIMARY KEY clause.
QString createTable(const QString& table, const QList<ColumnDef>& columns,
                    const QString& tail = {}) {
    QStringList parts;
    for (const ColumnDef& column : columns)
        parts.append(quoteIdentifier(column.name) + QLatin1Char(' ') + sqlType(column));
    if (!tail.isEmpty())
        parts.append(tail);
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(table) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Quoted names of count columns starting at position first. The range must lie inside columns.
QString keyList(const QList<ColumnDef>& columns, qsizetype first, qsizetype count) {
    QStringList names;
    for (qsizetype i = first; i < first + count; ++i)
        names.append(quoteIdentifier(columns[i].name));
    return names.join(QStringLiteral(", "));
}

// 内訳明細TEMP has the same columns but no key or index, so it can hold rows that duplicate a key. The
// index comes after its table because it needs that table.
QStringList projectStatements() {
    const QList<ColumnDef>& columns = breakdownColumns();
    QStringList statements;
    // Own key: 階層コード１ and 第１階層１ … 第８階層１; parent key: 階層コード２ … 出力順.
    statements << createTable(QStringLiteral("内訳明細"), columns,
                              QStringLiteral("PRIMARY KEY (") + keyList(columns, 0, 9) +
                                  QLatin1Char(')'))
               << QStringLiteral("CREATE INDEX 内訳明細_親キー ON 内訳明細 (") +
                      keyList(columns, 9, 9) + QLatin1Char(')')
               << createTable(QStringLiteral("内訳明細TEMP"), columns);
    // Seven tables of the same shape, each keyed by an integer with one text column.
    for (const char* sibling : {"鑑１", "鑑２", "鑑３", "要項書", "オプション", "単位", "条件"})
        statements << QStringLiteral("CREATE TABLE ") +
                          quoteIdentifier(QString::fromUtf8(sibling)) +
                          QStringLiteral(" (キー INTEGER PRIMARY KEY, 内容 TEXT)");
    return statements;
}

QStringList workStatements() {
    const QList<ColumnDef>& columns = workTableColumns();
    return {
        createTable(QStringLiteral("変換ワークTBL"), columns),
        QStringLiteral("CREATE INDEX 変換ワークTBL_キー ON 変換ワークTBL (") +
            keyList(columns, 0, 9) + QLatin1Char(')'),
        QStringLiteral(
            "CREATE TABLE エラーTBL (連番 INTEGER, 種目名称 TEXT, 科目名称 TEXT, 集計名称 TEXT, "
            "別紙親明細_部位名 TEXT, 別紙親明細_名称 TEXT, 別紙親明細_摘要 TEXT, 行番号 TEXT, "
            "部位名 TEXT, 名称上 TEXT, 名称下 TEXT, 摘要上 TEXT, 摘要下 TEXT, "
            "数量 INTEGER, 単価 INTEGER, 金額 INTEGER, 単位 TEXT, 備考上 TEXT, 備考下 TEXT, "
            "エラーコード１ TEXT, エラーコード２ TEXT, エラー項目 TEXT, エラーメッセージ TEXT)"),
        QStringLiteral("CREATE TABLE 分類設定TBL (分類コード INTEGER)"),
    };
}

// The last statement gives every new conversion master the row 9999. It must come after グループTBL is
// created. The search index comes from conversionSearchIndexStatement, so new files and later
// imports create the same index.
QStringList conversionMasterStatements() {
    return {
        QStringLiteral("CREATE TABLE グループTBL (R1_コード INTEGER PRIMARY KEY, R1_名称 TEXT)"),
        QStringLiteral("CREATE TABLE 分類TBL (R4_コード INTEGER PRIMARY KEY, R4_名称 TEXT, "
                       "R4_出力順 INTEGER, R4_区分 TEXT)"),
        QStringLiteral(
            "CREATE TABLE 名称TBL (R2_RIBCコード TEXT NOT NULL, R2_細目名称1 TEXT, "
            "R2_細目名称2 TEXT, R2_細目名称3 TEXT, R2_摘要名称1 TEXT, R2_摘要名称2 TEXT, "
            "R2_摘要名称3 TEXT, R2_単位名称 TEXT, R2_グループコード INTEGER, "
            "R2_分類コード INTEGER NOT NULL, UNIQUE (R2_分類コード, R2_RIBCコード))"),
        QStringLiteral("CREATE TABLE 変換TBL (R3_QUELMAR部位名 TEXT, R3_QUELMAR名称1 TEXT, "
                       "R3_QUELMAR名称2 TEXT, R3_QUELMAR摘要1 TEXT, R3_QUELMAR摘要2 TEXT, "
                       "R3_QUELMAR摘要3 TEXT, R3_QUELMAR単位 TEXT, R3_QUELMAR部位名2 TEXT, "
                       "R3_QUELMAR名称12 TEXT, R3_QUELMAR名称22 TEXT, R3_QUELMAR摘要12 TEXT, "
                       "R3_QUELMAR摘要22 TEXT, R3_QUELMAR摘要32 TEXT, R3_QUELMAR単位2 TEXT, "
                       "R3_分類コード INTEGER, R3_RIBCコード TEXT, R3_グループコード INTEGER, "
                       "R3_出力順 INTEGER)"),
        QStringLiteral("CREATE INDEX 変換TBL_キー ON 変換TBL (R3_分類コード, R3_QUELMAR部位名2, "
                       "R3_QUELMAR名称12, R3_QUELMAR名称22, R3_QUELMAR摘要12, R3_QUELMAR摘要22, "
                       "R3_QUELMAR摘要32, R3_QUELMAR単位2)"),
        conversionSearchIndexStatement(),
        QStringLiteral(
            "CREATE TABLE 単位TBL (コード INTEGER, QUELMAR_単位名 TEXT, RIBC_単位名 TEXT)"),
        QStringLiteral("CREATE TABLE RIBC単位TBL (コード INTEGER, RIBC_単位名 TEXT)"),
        QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (9999, '分類未設定')"),
    };
}

// The inserted row holds the default input conditions under key 1.
QStringList managementStatements() {
    return {
        QStringLiteral(
            "CREATE TABLE ＲＩＢＣ出力フォルダ (キー INTEGER PRIMARY KEY, フォルダ名 TEXT)"),
        QStringLiteral(
            "CREATE TABLE 細目名称入力条件 (キー INTEGER PRIMARY KEY, 集計名称 INTEGER, "
            "集計空白文字 INTEGER, 名称タイプ INTEGER, 名称タイプ２ INTEGER, 空白文字 INTEGER)"),
        QStringLiteral(
            "INSERT INTO 細目名称入力条件 (キー, 集計名称, 集計空白文字, 名称タイプ, 名称タイプ２, "
            "空白文字) VALUES (1, 0, 0, 4, 1, 2)"),
    };
}

// Tables of a host user database. LOCKTBL has no key, so one user may hold several records, and it
// is indexed by user number.
QStringList hostUserStatements() {
    return {
        QStringLiteral(
            "CREATE TABLE USERTBL (NO INTEGER PRIMARY KEY, USERNAME TEXT, PASSWORD TEXT, "
            "AUTHORITY TEXT)"),
        QStringLiteral(
            "CREATE TABLE LOCKTBL (使用者NO INTEGER NOT NULL, 使用DB TEXT NOT NULL DEFAULT '', "
            "使用状況 INTEGER NOT NULL, 編集階層 TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX LOCKTBL_使用者 ON LOCKTBL (使用者NO)"),
        QStringLiteral("CREATE TABLE BASETBL (キー INTEGER PRIMARY KEY, ServerDrive TEXT)"),
        QStringLiteral(
            "CREATE TABLE DATATBL (物件名 TEXT NOT NULL, 更新日付 TEXT, 物件フォルダ TEXT)"),
    };
}

QStringList hostManagementStatements() {
    return {
        QStringLiteral("CREATE TABLE Ｓ単位 (単位コード INTEGER PRIMARY KEY, 単位名称 TEXT)"),
        QStringLiteral("CREATE TABLE Ｓ番号 (キー INTEGER PRIMARY KEY, 番号 INTEGER)"),
        QStringLiteral("CREATE TABLE Ｓシステム (キー INTEGER PRIMARY KEY, 設定 TEXT)"),
    };
}

} // namespace

// Built on first call and kept for the life of the process. Callers get a reference to the same
// list.
const QList<ColumnDef>& breakdownColumns() {
    static const QList<ColumnDef> columns = makeBreakdownColumns();
    return columns;
}

const QList<ColumnDef>& workTableColumns() {
    static const QList<ColumnDef> columns = makeWorkTableColumns();
    return columns;
}

QString conversionSearchIndexStatement() {
    return QStringLiteral(
        "CREATE INDEX IF NOT EXISTS 変換TBL_検索用 ON 変換TBL ("
        "CAST(R3_QUELMAR部位名2 || R3_QUELMAR名称12 || R3_QUELMAR名称22 AS TEXT), "
        "CAST(R3_QUELMAR摘要12 || R3_QUELMAR摘要22 || R3_QUELMAR摘要32 AS TEXT), R3_QUELMAR単位2, "
        "R3_分類コード)");
}

// SQLite's implicit row number, which the tables created here keep because none is WITHOUT ROWID.
QString rowIdColumn() {
    return QStringLiteral("rowid");
}

QStringList schemaStatements(DatabaseKind kind) {
    switch (kind) {
    case DatabaseKind::ConversionMaster:
        return conversionMasterStatements();
    case DatabaseKind::Management:
        return managementStatements();
    case DatabaseKind::Work:
        return workStatements();
    case DatabaseKind::HostUser:
        return hostUserStatements();
    case DatabaseKind::HostManagement:
        return hostManagementStatements();
    case DatabaseKind::Project:
        // Project, and any value not listed above, gets the project tables.
        break;
    }
    return projectStatements();
}

// Refuses an existing file rather than adding tables to it, so a file is only ever made from
// nothing.
bool createDatabaseFile(const QString& dataFile, DatabaseKind kind, QString* error) {
    if (QFileInfo::exists(dataFile)) {
        if (error)
            *error = QStringLiteral("file exists: ") + dataFile;
        return false;
    }
    // A unique connection name keeps this connection apart from every other connection registered
    // with Qt, including other calls of this function.
    const QString connectionName = QStringLiteral("ztk-create-") + QUuid::createUuid().toString();
    bool ok = true;
    {
        // The inner scope destroys db and query before removeDatabase, so the connection is no
        // longer in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(dataFile);
        // Opening creates the file. All the statements then run in one transaction.
        ok = db.open() && db.transaction();
        QSqlQuery query(db);
        // Stops at the first statement that fails. ok then stays false, so the commit is skipped.
        for (const QString& statement : schemaStatements(kind)) {
            if (!ok)
                break;
            ok = query.exec(statement);
        }
        ok = ok && db.commit();
        if (!ok && error)
            *error = query.lastError().text() + db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (!ok)
        QFile::remove(dataFile);
    return ok;
}

} // namespace zelbor::data
