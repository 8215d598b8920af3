#pragma once

#include "MastersFixture.h"
#include "masters/ConversionRecords.h"
#include "text/TextUtil.h"

namespace zelbor::test {

// Two name masters (1 "基本", 2 "別") and two classifications (1 "躯体", 2 "外構"). Name master 1
// has the codes C1 and C2 in 躯体 and C3 in 外構; its conversion rows: 基礎 / コンクリート (C1)
// and a two-line part name with 型枠 (C2) in 躯体, 外構 / タイル (C3) in 外構, and one in 躯体
// whose code is not in 名称TBL. Name master 2 has one row in 躯体.
class ConversionMasterTest : public MastersTest {
protected:
    static inline const QString longPartName = QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ"); // 20 bytes

    ConversionMasterTest() {
        data::session().chosenNameMasters = {1};
        run(QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (1, '躯体'), "
                           "(2, '外構')"));
        run(QStringLiteral(
            "INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES (1, '基本', 1), "
            "(2, '別', 2)"));
        run(QStringLiteral(
            "INSERT INTO 名称TBL (R2_分類コード, R2_RIBCコード, R2_グループコード, R2_細目名称1, "
            "R2_細目名称2, R2_摘要名称1, R2_単位名称) VALUES "
            "(1, 'C1', 1, '普通コンクリート', 'ポンプ打設', 'Ｆｃ＝２１', 'm3'), "
            "(1, 'C2', 1, '型枠', NULL, '普通合板', 'm2'), "
            "(1, 'C3', 2, 'タイル張り', NULL, NULL, 'm2'), "
            "(2, 'C1', 1, '別物', NULL, NULL, NULL)"));
        addConversion(1, 1, QStringLiteral("C1"),
                      {QStringLiteral("基礎"), QStringLiteral("コンクリート"), QString(),
                       QStringLiteral("Fc21"), QString(), QString(), QStringLiteral("ｍ3")});
        addConversion(1, 1, QStringLiteral("C2"),
                      {longPartName, QStringLiteral("型枠"), QStringLiteral("合板"), QString(),
                       QString(), QString(), QStringLiteral("ｍ2")});
        addConversion(1, 1, QStringLiteral("NONE"),
                      {QStringLiteral("幽霊"), QString(), QString(), QString(), QString(),
                       QString(), QString()});
        addConversion(1, 2, QStringLiteral("C3"),
                      {QStringLiteral("外構"), QStringLiteral("タイル"), QString(), QString(),
                       QString(), QString(), QStringLiteral("ｍ2")});
        addConversion(2, 1, QStringLiteral("C1"),
                      {QStringLiteral("別マスタ"), QString(), QString(), QString(), QString(),
                       QString(), QString()});
    }

    static void run(const QString& sql, const QVariantList& values = {}) {
        EXPECT_TRUE(data::masterConnection().execute(sql, values))
            << sql.toStdString() << " "
            << data::masterConnection().errors().value(0).description.toStdString();
    }

    // A conversion row with the search keys of its texts.
    static void addConversion(qint16 master, qint32 classification, const QString& code,
                              const masters::ConversionTexts& texts) {
        QVariantList values;
        for (const QString& key : masters::searchKeys(texts))
            values.append(key);
        for (const QString& text : texts)
            values.append(text);
        values << master << code << classification;
        run(QStringLiteral(
                "INSERT INTO 変換TBL (R3_QUELMAR部位名2, R3_QUELMAR名称12, R3_QUELMAR名称22, "
                "R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2, "
                "R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR摘要1, "
                "R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位, R3_分類コード, R3_RIBCコード, "
                "R3_グループコード, R3_出力順) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, 0)"),
            values);
    }

    // Every conversion row of a name master: classification, code, the seven texts, the seven
    // keys and the output order, by texts.
    static QStringList conversions(qint16 master = 1) {
        return rows(
            QStringLiteral(
                "SELECT R3_グループコード, R3_RIBCコード, R3_QUELMAR部位名, R3_QUELMAR名称1, "
                "R3_QUELMAR名称2, R3_QUELMAR摘要1, R3_QUELMAR摘要2, R3_QUELMAR摘要3, "
                "R3_QUELMAR単位, R3_QUELMAR部位名2, R3_QUELMAR名称12, R3_QUELMAR名称22, "
                "R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2, "
                "R3_出力順 FROM 変換TBL WHERE R3_分類コード = ? ORDER BY R3_グループコード, "
                "R3_RIBCコード, R3_QUELMAR部位名, R3_QUELMAR名称1"),
            {master});
    }
};

} // namespace zelbor::test
