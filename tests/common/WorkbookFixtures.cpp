/*
 * Provides the list of code-table fixtures and the cell text expected from their first sheets. The
 * expected text is read from a CSV file beside each workbook. shownCells pads or cuts each row to
 * nine columns, then overrides the cells where the readers are meant to differ from that CSV.
 * csvTable is the small CSV parser both rely on.
 */
#include "WorkbookFixtures.h"

#include "TempHome.h"

#include <utility>

namespace zelbor::test {
namespace {

// Columns A to I.
constexpr int shownColumns = 9;
// Row 10 of the tables merges C10:E10; row 12 holds =1=1 and =1=2 in D and E.
constexpr int mergedRow = 9;
constexpr int booleanRow = 11;

} // namespace

QStringList richCodeTables() {
    return {QStringLiteral("xls/codes-rich-libreoffice.xls"),
            QStringLiteral("xls/codes-rich-gnumeric.xls"),
            QStringLiteral("xls/codes-rich-gnumeric-dual.xls"),
            QStringLiteral("xls/codes-rich-libreoffice.xlsx"),
            QStringLiteral("xls/codes-rich-gnumeric.xlsx")};
}

QList<QStringList> shownCells(const QString& codeTable) {
    QList<QStringList> rows = csvTable(readFile(fixturePath(codeTable + QStringLiteral(".csv"))));
    for (QStringList& row : rows) {
        while (row.size() < shownColumns)
            row.append(QString());
        // After padding, a row of 12 values keeps its first nine, and a row of 5 gains four empty
        // ones.
        row = row.first(shownColumns);
    }
    // Rows and columns count from 0 here, so [9][3] and [9][4] are D10 and E10. The CSV must hold
    // at least 12 rows.
    rows[mergedRow][3].clear();
    rows[mergedRow][4].clear();
    rows[booleanRow][3] = QStringLiteral("TRUE");
    rows[booleanRow][4] = QStringLiteral("FALSE");
    return rows;
}

QList<QStringList> csvTable(const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8);
    QList<QStringList> rows;
    QStringList row;
    QString value;
    bool quoted = false;
    // A small state machine over characters. Inside quotes, every character but a quote is kept,
    // and "" gives one quote. Outside quotes, a comma ends a value, and CR, LF or CRLF ends a row.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"')
                value += c;
            else if (i + 1 < text.size() && text[i + 1] == u'"')
                value += text[++i];
            else
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(std::exchange(value, QString()));
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row.append(std::exchange(value, QString()));
            rows.append(std::exchange(row, QStringList()));
        } else {
            value += c;
        }
    }
    // A last line without a line end still becomes a row. A trailing line end leaves value and row
    // empty, so no empty row is added.
    if (!value.isEmpty() || !row.isEmpty()) {
        row.append(value);
        rows.append(row);
    }
    return rows;
}

} // namespace zelbor::test
