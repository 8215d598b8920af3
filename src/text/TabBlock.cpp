/*
 * Converts between tab-separated text and rows of cells, accepting CR LF, CR or LF as line ends.
 */
#include "text/TabBlock.h"

namespace zelbor::text {

QList<QStringList> splitTabBlock(const QString& text) {
    QList<QStringList> rows;
    if (text.isEmpty())
        return rows;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // joinTabBlock ends every row with a newline; dropping one here keeps that newline from adding
    // an empty last row, so cells without tabs or line breaks round-trip.
    if (normalised.endsWith(QLatin1Char('\n')))
        normalised.chop(1);
    for (const QString& line : normalised.split(QLatin1Char('\n')))
        rows.append(line.split(QLatin1Char('\t')));
    return rows;
}

QString joinTabBlock(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        text += row.join(QLatin1Char('\t'));
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace zelbor::text
