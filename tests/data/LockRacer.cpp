// One of several processes that race for the same exclusive-use record on the test server of
// $ZTK_HOME: lock_racer USER ROUNDS. Every round tries to take the record; once held, the record
// is replaced a few times and each time must be the only one on the database, with the level
// just written. It starts when a line comes on standard input. Prints "taken N"; exits 1 when
// another holder or a lost record was seen, 2 on a database error.
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace zelbor::data;

namespace {

const QString raced = QStringLiteral("C30R_競争");

bool soleHolder(qint32 user, const QString& level) {
    const auto locks = ReadAllLocks();
    if (!locks)
        return false;
    int held = 0;
    for (const LockRecord& lock : *locks) {
        if (lock.database != raced)
            continue;
        if (lock.userNumber != user || lock.level != level)
            return false;
        ++held;
    }
    return held == 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    Session& s = session();
    s.serverName = QStringLiteral("(local)");
    s.userNumber = arguments[1].toInt();
    const int rounds = arguments[2].toInt();
    if (!hostUserConnection().open(s.serverName, s.hostUserDatabase()))
        return 2;
    QTextStream(stdin).readLine();
    QTextStream err(stderr);
    int taken = 0;
    for (int round = 0; round < rounds; ++round) {
        const LockOutcome outcome = TakeLockIfFree({raced, lockstatus::importing, QString()},
                                                   LockConflict::heldByOthers(raced, 0));
        if (outcome == LockOutcome::Failed)
            return 2;
        if (outcome == LockOutcome::InUse)
            continue;
        ++taken;
        for (int step = 1; step <= 3; ++step) {
            const QString level = QString::number(step);
            if (!TakeLock(raced, lockstatus::importing, level))
                return 2;
            if (!soleHolder(s.userNumber, level)) {
                err << "user " << s.userNumber << " round " << round << ": not the sole holder"
                    << Qt::endl;
                return 1;
            }
        }
        if (!ReleaseLock(raced, lockstatus::importing))
            return 2;
    }
    QTextStream(stdout) << "taken " << taken << Qt::endl;
    return 0;
}
