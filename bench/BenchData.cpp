/*
 * Generates benchmark input: a CP932-encoded RIBC code table as CSV text, and an in-place cap on
 * the unit prices of a project database. The table cycles through fixed word lists by record
 * index, so the same record count always yields the same bytes.
 */
#include "BenchData.h"

#include "data/Connection.h"
#include "data/Money.h"
#include "data/Session.h"
#include "platform/Cp932.h"

#include <QStringList>

namespace zelbor::bench {
namespace {

// Each list is indexed by the record number modulo its size, so the values repeat in a fixed
// cycle.
const QStringList details = {
    QStringLiteral("普通ｺﾝｸﾘｰﾄ"), QStringLiteral("鉄筋"),           QStringLiteral("型枠"),
    QStringLiteral("ＲＣ造　壁"), QStringLiteral("基礎部・地中梁"), QStringLiteral("打放し"),
    QStringLiteral("ポンプ圧送"), QStringLiteral("異形鉄筋"),       QStringLiteral("鉄骨加工組立"),
};
const QStringList specifications = {
    QStringLiteral("Ｆｃ＝２１　Ｓ１８"),      QStringLiteral("ＳＤ２９５Ａ　Ｄ１０～Ｄ１６"),
    QStringLiteral("厚さ１２．５ｍｍ"),        QStringLiteral("H'=1100"),
    QStringLiteral("ＳＳ４００,ＳＮ４９０Ｂ"),
};
const QStringList units = {QStringLiteral("ｍ2"), QStringLiteral("ｍ3"), QStringLiteral("箇所"),
                           QStringLiteral("ｔ"),  QStringLiteral("㎡"),  QStringLiteral("掛ｍ2"),
                           QStringLiteral("本"),  QStringLiteral("式")};

// Wraps a value that contains a comma in double quotes so that it stays one CSV field. Any other
// value is returned unchanged.
QString csvValue(const QString& value) {
    return value.contains(u',') ? u'"' + value + u'"' : value;
}

} // namespace

// One record a line; detail names use one, two or three lines as real tables do.
QByteArray ribcCodeTable(int recordCount) {
    QString text;
    // Reserves about 160 characters per record so that appending lines rarely reallocates.
    text.reserve(recordCount * 160);
    for (int i = 0; i < recordCount; ++i) {
        // The code is a 14-digit zero-padded number shared by four consecutive records, followed
        // by the record index zero-padded to 55 digits, 69 characters in all. For i = 5, i/4 = 1
        // gives 1010100101 padded to 14 digits, then 5 padded to 55 digits.
        const QString code =
            QStringLiteral("%1").arg(qint64(i / 4) * 100 + 1010100001, 14, 10, QLatin1Char('0')) +
            QStringLiteral("%1").arg(i, 55, 10, QLatin1Char('0'));
        // lines = 0 fills only the first detail name, 1 adds a second, and 2 adds a third. For
        // example, i = 5 gives three detail lines.
        const int lines = i % 3;
        QStringList fields{QString::number(i + 1), code,
                           details[i % details.size()] + QString::number(i % 997)};
        // The row has nine fields: number, code, three detail names, specification, 材工共 on odd
        // records, an always-empty field, and unit.
        fields << (lines >= 1 ? details[(i / 3) % details.size()] : QString())
               << (lines == 2 ? details[(i / 7) % details.size()] : QString())
               << csvValue(specifications[i % specifications.size()])
               << (i % 2 ? QStringLiteral("材工共") : QString()) << QString()
               << units[i % units.size()];
        // Each record ends in CRLF.
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return platform::cp932::encode(text);
}

bool capUnitPrices(const QString& projectDatabase) {
    data::Connection project;
    // Opens the named database on the current session's server. The function returns false if the
    // open or any of the three updates fails.
    if (!project.open(data::session().serverName, projectDatabase))
        return false;
    // The cap is 999,999,999 expressed in Money's scaled integer units.
    const qint64 highest = 999'999'999LL * data::Money::scale;
    for (const char* column : {"単価１", "単価２", "単価３"}) {
        const QString name = QString::fromUtf8(column);
        // Column names cannot be bound, so the name is placed in the SQL text. The cap is bound
        // twice: as the new value and as the threshold that ABS is compared against.
        if (!project.execute(
                QStringLiteral("UPDATE 内訳明細 SET %1 = ? WHERE ABS(%1) > ?").arg(name),
                {highest, highest}))
            return false;
    }
    return true;
}

} // namespace zelbor::bench
