/*
 * Builds the error entries a connection collects and lays them out as the fixed text report. Qt
 * SQL errors from SQLite and PostgreSQL are mapped onto three classes: duplicate keys, broken
 * connections and other failed commands. Each class carries fixed numbers and SQL states.
 */
#include "data/DbError.h"

namespace zelbor::data {

bool DbError::isDuplicateKey() const {
    // Both codes must match. A duplicate key is a command error carrying the duplicate-key native
    // error.
    return number == dberror::commandError && nativeError == dberror::duplicateKey;
}

namespace dberror {

QString source() {
    return QStringLiteral("ZTK Folder Server (SQLite)");
}

// The help file stays empty and the help context 0, so the report of any error made here shows its
// no-help line.
DbError make(qint32 number, qint32 nativeError, const QString& sqlState,
             const QString& description) {
    DbError error;
    error.number = number;
    error.nativeError = nativeError;
    error.sqlState = sqlState;
    error.description = description;
    error.source = source();
    return error;
}

namespace {

// PostgreSQL's states of a connection that is gone (or going) and the client's own words for it.
bool isBrokenConnection(const QString& state, const QString& text) {
    // SQLSTATE class 08 covers connection exceptions, and 57P covers server shutdowns and similar.
    // The text tests catch a client failure that carries no state.
    return state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) ||
           text.contains(QLatin1String("server closed the connection")) ||
           text.contains(QLatin1String("no connection to the server"));
}

} // namespace

// PostgreSQL's "ERROR:  what\nCONTEXT: …\n(SQLSTATE)" as its first line, the message itself.
QString withoutSeverityAndState(QString text, const QString& state) {
    // Only a five-character SQLSTATE triggers the stripping. For example, "ERROR:  duplicate
    // key\n(23505)" with state "23505" loses its prefix and then its "(23505)" suffix. The first
    // line left is "duplicate key".
    if (state.size() != 5)
        return text;
    if (text.startsWith(QLatin1String("ERROR:")))
        text = text.mid(6).trimmed();
    const QString suffix = QLatin1Char('(') + state + QLatin1Char(')');
    if (text.endsWith(suffix))
        text.chop(suffix.size());
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

DbError fromSql(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    const QString text = withoutSeverityAndState(
        error.databaseText().isEmpty() ? error.text() : error.databaseText(), state);
    // SQLite's uniqueness text and PostgreSQL's state 23505 both become one duplicate-key error
    // with state 23000, which isDuplicateKey recognises.
    if (text.contains(QLatin1String("UNIQUE constraint failed")) || state == QLatin1String("23505"))
        return make(commandError, duplicateKey, QStringLiteral("23000"), text);
    if (isBrokenConnection(state, text))
        return make(providerError, connectionBroken, QStringLiteral("08S01"), text);
    bool ok = false;
    // SQLite's native codes are numbers and are kept. A PostgreSQL state such as "42P01" is not a
    // number and gives 0.
    const qint32 native = error.nativeErrorCode().toInt(&ok);
    return make(commandError, ok ? native : 0, QStringLiteral("42000"), text);
}

} // namespace dberror

QString formatErrorReport(const QList<DbError>& errors) {
    QString report;
    for (const DbError& error : errors) {
        // Lines end in a bare carriage return, and a further "\r\r" closes each block.
        report += QStringLiteral("Error #") + QString::number(error.number) + QLatin1Char('\r');
        report += QStringLiteral("   ") + error.description + QLatin1Char('\r');
        report += QStringLiteral("   (Source: ") + error.source + QStringLiteral(")\r");
        report += QStringLiteral("   (SQL State: ") + error.sqlState + QStringLiteral(")\r");
        report += QStringLiteral("   (NativeError: ") + QString::number(error.nativeError) +
                  QStringLiteral(")\r");
        // The no-help line has no carriage return of its own; the closing "\r\r" ends it.
        if (error.helpFile.isEmpty()) {
            report += QStringLiteral("   No Help file available");
        } else {
            report += QStringLiteral("   (HelpFile: ") + error.helpFile + QStringLiteral(")\r");
            report += QStringLiteral("   (HelpContext: ") + QString::number(error.helpContext) +
                      QLatin1Char(')');
        }
        report += QStringLiteral("\r\r");
    }
    return report;
}

QString errorReportMessage(const QList<DbError>& errors) {
    // The heading gives the error count and is followed by the full report.
    return QStringLiteral("データベースにエラーが発生しました。(エラー数=") +
           QString::number(errors.size()) + QStringLiteral(")\r") + formatErrorReport(errors);
}

} // namespace zelbor::data
