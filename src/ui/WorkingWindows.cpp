/*
 * Creates one follower object per followed window, and every follower listens to one shared
 * hand-over signal. handOver broadcasts the pair of windows, and each follower watching `from`
 * switches to `to`. When a followed window is destroyed without a hand-over, its follower runs
 * `done` and deletes itself. Until then, its QEventLoopLocker keeps the event loop from quitting.
 */
#include "ui/WorkingWindows.h"

#include <QEventLoopLocker>
#include <QPointer>
#include <QWidget>

namespace zelbor::ui {

namespace {

class HandOvers : public QObject {
    Q_OBJECT
signals:
    void handedOver(QWidget* from, QWidget* to);
};

HandOvers& handOvers() {
    static HandOvers instance;
    return instance;
}

class Follower : public QObject {
public:
    Follower(QWidget& window, QObject& context, std::function<void()> done)
        : QObject(&context), done_(std::move(done)) {
        connect(&handOvers(), &HandOvers::handedOver, this, &Follower::takeOver);
        follow(window);
    }

private:
    void follow(QWidget& window) {
        // Drops the watch on the previous window, so that window's later destruction does not
        // finish the follower.
        disconnect(destroyed_);
        window_ = &window;
        destroyed_ = connect(&window, &QObject::destroyed, this, &Follower::finish);
    }

    void takeOver(QWidget* from, QWidget* to) {
        if (from == window_ && to)
            follow(*to);
    }

    void finish() {
        disconnect(destroyed_);
        deleteLater();
        if (done_)
            done_();
    }

    std::function<void()> done_;
    QPointer<QWidget> window_;
    QMetaObject::Connection destroyed_;
    // Held for the follower's whole life and released when deleteLater completes.
    QEventLoopLocker keepRunning_;
};

} // namespace

void handOver(QWidget& from, QWidget& to) {
    emit handOvers().handedOver(&from, &to);
}

void followWorkingWindow(QWidget& window, QObject& context, std::function<void()> done) {
    new Follower(window, context, std::move(done));
}

} // namespace zelbor::ui

#include "WorkingWindows.moc"
