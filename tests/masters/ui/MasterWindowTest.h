#pragma once

#include "MastersFixture.h"
#include "WindowTest.h"
#include "data/Users.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QPointer>

namespace zelbor::test {

// The master windows against a test server with the master connections open; every message is
// scripted.
class MasterWindows : public MastersTest {
protected:
    // Every record of LOCKTBL as "user|database|status|level".
    static QStringList locks() {
        QStringList result;
        for (const data::LockRecord& lock :
             data::ReadAllLocks().value_or(QList<data::LockRecord>()))
            result.append(QStringLiteral("%1|%2|%3|%4")
                              .arg(lock.userNumber)
                              .arg(lock.database)
                              .arg(lock.status)
                              .arg(lock.level));
        return result;
    }

    static QString lock(qint32 user, const QString& database, qint16 status,
                        const QString& level = {}) {
        return QStringLiteral("%1|%2|%3|%4").arg(user).arg(database).arg(status).arg(level);
    }

    static void addLock(qint32 user, const QString& database, qint16 status,
                        const QString& level = {}) {
        ASSERT_TRUE(data::hostUserConnection().execute(
            QStringLiteral(
                "INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) VALUES (?, ?, ?, ?)"),
            {user, database, status, level}));
    }

    // The window of that class on screen, as an opener left it; nullptr when there is none.
    template <typename Window> static Window* openWindow() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    // Lets a window that closed itself go (it deletes itself on close).
    static void letClosedWindowsGo() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void expectMessage(const QString& text, MessageIcon icon,
                       MessageAnswer answer = MessageAnswer::Ok) {
        script.expect({text, answer, icon});
    }

    ScriptedPrompter script;
    ui::PrompterOverride use{script};
};

} // namespace zelbor::test
