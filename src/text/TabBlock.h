#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Blocks of cells on the clipboard, as spreadsheets exchange them: cells separated by tabs,
// each row ended by a line break, no quoting.
namespace zelbor::text {

// Rows of cells; "\r\n", "\n" and "\r" end a row, and a line break at the very end ends the
// last row rather than adding an empty one. An empty text has no rows.
QList<QStringList> splitTabBlock(const QString& text);

// Each row's cells joined by tabs and ended by "\n".
QString joinTabBlock(const QList<QStringList>& rows);

} // namespace zelbor::text
