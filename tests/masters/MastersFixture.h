#pragma once

#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "masters/RibcImport.h"
#include "platform/Cp932.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

namespace zelbor::test {

// A test server with the master connections open, as the main menu has them.
class MastersTest : public ::testing::Test {
protected:
    MastersTest() { EXPECT_TRUE(data::OpenMasterConnections()); }

    // Every row of the query, its columns joined with "|".
    static QStringList rows(const QString& sql, const QVariantList& values = {}) {
        QStringList result;
        auto query = data::masterConnection().select(sql, values);
        EXPECT_TRUE(query.has_value())
            << sql.toStdString() << " "
            << data::masterConnection().errors().value(0).description.toStdString();
        while (query && query->next()) {
            QStringList columns;
            for (int i = 0; i < query->record().count(); ++i)
                columns.append(query->value(i).toString());
            result.append(columns.join(u'|'));
        }
        return result;
    }

    static int count(const QString& table, const QString& where = {}) {
        return data::masterConnection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                    (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .value_or(-1)
            .toInt();
    }

    // A CP932 code table of the given lines (CR LF after each) in the test's home.
    QString writeCsv(const QStringList& lines, const QString& name = QStringLiteral("codes.csv")) {
        const QString path = server_.home().path() + QLatin1Char('/') + name;
        writeFile(path, platform::cp932::encode(lines.join(QStringLiteral("\r\n")) +
                                                QStringLiteral("\r\n")));
        return path;
    }

    // Imports into a new name master and expects no message.
    masters::RibcImportResult importNew(const QString& path, const QString& name) {
        ScriptedPrompter quiet;
        return masters::ImportRibcFile(masters::RibcImportRequest::intoNewMaster(path, name),
                                       quiet);
    }

    static void actAs(qint32 user) { data::session().userNumber = user; }

    TestServer server_;
};

// A 69-character RIBC code: the 14-digit prefix and a serial.
inline QString ribcCode(const QString& prefix, int serial) {
    return prefix + QStringLiteral("%1").arg(serial, 55, 10, QLatin1Char('0'));
}

// One CSV line of a code table.
inline QString csvLine(const QString& code, const QStringList& details,
                       const QStringList& specifications, const QString& unit) {
    QStringList fields{QStringLiteral("1"), code};
    for (int i = 0; i < 3; ++i)
        fields.append(details.value(i));
    for (int i = 0; i < 3; ++i)
        fields.append(specifications.value(i));
    fields.append(unit);
    return fields.join(u',');
}

} // namespace zelbor::test
