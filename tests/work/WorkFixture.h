#pragma once

#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"
#include "data/Money.h"
#include "data/Session.h"
#include "platform/Cp932.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace zelbor::test {

// One row of 変換ワークTBL: its own key, its kinds and whatever other columns a test needs.
struct WorkRecord {
    QList<int> path; // 第１階層１, 第２階層１, …; the level code is the number of parts
    QString kind;    // データ種別
    std::optional<QString> childKind = QString(); // 下階層データ種別; nullopt stores null
    QVariantMap columns = {};
};

// Ten-thousandths, as money columns hold them.
inline qint64 money(const char* text) {
    return data::Money::parse(QString::fromUtf8(text)).value_or(data::Money()).units();
}

// A test server with the master connections open and a work database "C30R_テスト工事" made from
// the template pair and open on workConnection, as the work data editor has it.
class WorkDatabaseTest : public ::testing::Test {
protected:
    inline static const QString database = QStringLiteral("C30R_テスト工事");

    WorkDatabaseTest() {
        EXPECT_TRUE(data::OpenMasterConnections());
        const QString dataFolder = server_.root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/");
        for (const char* extension : {".MDF", ".LDF"}) {
            const QString suffix = QString::fromLatin1(extension);
            EXPECT_TRUE(QFile::copy(dataFolder + QStringLiteral("DB/C30R_RIBC変換ワーク") + suffix,
                                    dataFolder + QStringLiteral("DATA/") + database + suffix));
        }
        const QString serverFolder = QStringLiteral("D:\\ZTK3SVUN\\UN\\RIBC\\DATA\\") + database;
        EXPECT_TRUE(data::AttachDatabase(database, serverFolder + QStringLiteral(".MDF"),
                                         serverFolder + QStringLiteral(".LDF")));
        EXPECT_TRUE(data::OpenWorkConnection(database));
    }

    // Native path of a Windows path on drive C:.
    QString onDriveC(const QString& relative) const {
        return server_.home().path() + QStringLiteral("/drives/c/") + relative;
    }

    // Inserts the records in one transaction.
    static void insert(const QList<WorkRecord>& records) {
        data::Connection& work = data::workConnection();
        ASSERT_TRUE(work.transaction());
        for (const WorkRecord& record : records) {
            QVariantMap columns = record.columns;
            columns.insert(QStringLiteral("階層コード１"), record.path.size());
            static const QString digits = QStringLiteral("１２３４５６７８");
            for (qsizetype i = 0; i < record.path.size(); ++i)
                columns.insert(QStringLiteral("第") + digits[i] + QStringLiteral("階層１"),
                               record.path[i]);
            columns.insert(QStringLiteral("データ種別"), record.kind);
            if (record.childKind)
                columns.insert(QStringLiteral("下階層データ種別"), *record.childKind);
            const QStringList names = columns.keys();
            const QString sql = QStringLiteral("INSERT INTO 変換ワークTBL (") +
                                names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                QStringList(names.size(), QStringLiteral("?")).join(u',') + u')';
            ASSERT_TRUE(work.execute(sql, columns.values()))
                << work.errors().value(0).description.toStdString();
        }
        ASSERT_TRUE(work.commit());
    }

    // The lines of a CP932 file with CR LF line ends (none left out, the last one ended too).
    static QStringList csvLines(const QString& nativePath) {
        const QByteArray bytes = readFile(nativePath);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList lines = platform::cp932::decode(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    TestServer server_;
};

} // namespace zelbor::test
