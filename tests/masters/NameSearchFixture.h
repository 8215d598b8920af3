/*
 * Fills the master database with two classifications, three name masters and seven name rows for
 * the name search tests to read back. NameSearchTest calls addNames from its constructor, so the
 * rows in the table below exist before each test body runs. Tests derived from it can call addName
 * and run to add more rows. Each statement goes through run, which records a non-fatal failure on
 * error and lets setup go on.
 */
#pragma once

#include "MastersFixture.h"

#include <QVariant>

namespace zelbor::test {

// Three name masters (1 "基本", 2 "別", 3 "追加") and two classifications (1 "躯体", 2 "外構").
//
// | master | code       | class | names                          | variants                |
// | 1      | 1210000001 | 1     | 普通コンクリート / ポンプ打設 | Ｆｃ＝２１ / ｽﾗﾝﾌﾟ18    |
// | 1      | 1210000002 | 1     | the same, line 3 empty not null | Ｆｃ＝２４            |
// | 1      | 1214300001 | 1     | 型枠 / 普通合板                 | 基礎部                  |
// | 1      | 2100000001 | 2     | タイル張り                      | 外壁                    |
// | 1      | 3100000001 | 1     | アンカー'ボルト                 | Ｍ１６                  |
// | 2      | 1210000001 | 1     | 普通コンクリート / 特殊         |                         |
// | 3      | 1214390001 | 1     | 型枠 / 化粧合板                 | 打放し                  |
class NameSearchNames {
public:
    static void addNames() {
        run(QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (1, '躯体'), "
                           "(2, '外構')"));
        run(QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES "
                           "(1, '基本', 1), (2, '別', 2), (3, '追加', 3)"));
        // A default QVariant, passed for every absent line. The second row passes QString() for
        // its third line instead, and the variant test expects it to group with the first row.
        const QVariant null;
        addName(1, QStringLiteral("1210000001"), 1,
                {QStringLiteral("普通コンクリート"), QStringLiteral("ポンプ打設"), null},
                {QStringLiteral("Ｆｃ＝２１"), QStringLiteral("ｽﾗﾝﾌﾟ18"), null},
                QStringLiteral("m3"));
        addName(1, QStringLiteral("1210000002"), 1,
                {QStringLiteral("普通コンクリート"), QStringLiteral("ポンプ打設"), QString()},
                {QStringLiteral("Ｆｃ＝２４"), null, null}, QStringLiteral("m3"));
        addName(1, QStringLiteral("1214300001"), 1,
                {QStringLiteral("型枠"), QStringLiteral("普通合板"), null},
                {QStringLiteral("基礎部"), null, null}, QStringLiteral("m2"));
        addName(1, QStringLiteral("2100000001"), 2, {QStringLiteral("タイル張り"), null, null},
                {QStringLiteral("外壁"), null, null}, QStringLiteral("m2"));
        addName(1, QStringLiteral("3100000001"), 1, {QStringLiteral("アンカー'ボルト"), null, null},
                {QStringLiteral("Ｍ１６"), null, null}, QStringLiteral("本"));
        addName(2, QStringLiteral("1210000001"), 1,
                {QStringLiteral("普通コンクリート"), QStringLiteral("特殊"), null},
                {null, null, null}, QStringLiteral("m3"));
        addName(3, QStringLiteral("1214390001"), 1,
                {QStringLiteral("型枠"), QStringLiteral("化粧合板"), null},
                {QStringLiteral("打放し"), null, null}, QStringLiteral("m2"));
    }

    // Binds values to the ? marks in order. On failure the message adds the connection's first
    // error; errors().value(0) gives a default entry when the list is empty, so it never reads
    // past the end.
    static void run(const QString& sql, const QVariantList& values = {}) {
        EXPECT_TRUE(data::masterConnection().execute(sql, values))
            << sql.toStdString() << " "
            << data::masterConnection().errors().value(0).description.toStdString();
    }

    // The ten placeholders take master, code and classification, then three names, three
    // specifications and the unit, in that order. names and specifications must hold exactly three
    // values each, or later values shift into the wrong columns.
    static void addName(qint32 master, const QString& code, qint32 classification,
                        const QVariantList& names, const QVariantList& specifications,
                        const QString& unit) {
        run(QStringLiteral("INSERT INTO 名称TBL (R2_分類コード, R2_RIBCコード, R2_グループコード, "
                           "R2_細目名称1, R2_細目名称2, R2_細目名称3, R2_摘要名称1, R2_摘要名称2, "
                           "R2_摘要名称3, R2_単位名称) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            QVariantList{master, code, classification} + names + specifications +
                QVariantList{unit});
    }
};

class NameSearchTest : public MastersTest, protected NameSearchNames {
protected:
    // MastersTest is constructed before this body runs, so the rows are written after its
    // construction and before each test body.
    NameSearchTest() { addNames(); }
};

} // namespace zelbor::test
