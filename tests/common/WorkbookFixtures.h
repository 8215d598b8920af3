#pragma once

#include <QList>
#include <QStringList>

// The code tables of tests/fixtures/xls, written by spreadsheet programs from one source
// (tests/fixtures/xls/make.py), and the cells a spreadsheet shows for their first sheets.
namespace zelbor::test {

// Paths below tests/fixtures: LibreOffice's and Gnumeric's .xls and .xlsx (Gnumeric's .xls
// also with a BIFF7 twin beside the BIFF8 stream).
QStringList richCodeTables();

// Rows of the first sheet, columns A to I, as the spreadsheet shows them: LibreOffice's CSV
// export of the file (FILE.csv), except where the readers keep to what the host's spreadsheet
// shows: the covered cells of a merged area are empty (LibreOffice exports the values they
// still hold), and booleans from formulas show TRUE or FALSE (LibreOffice shows those of an
// .xls as 1 and 0).
QList<QStringList> shownCells(const QString& codeTable);

// The rows of a UTF-8 CSV text as a spreadsheet exports it: commas, double quotes around values
// that hold commas, quotes or line ends ("" for a quote), a line end after every row.
QList<QStringList> csvTable(const QByteArray& utf8);

} // namespace zelbor::test
