/*
 * Pieces shared by the master windows. WindowRecord holds a window's record on its database and
 * gives it back once; its release must be called when the window closes. That release first
 * retries any name master record kept by keepIfUnreleased, then gives back the window's own
 * record. The remaining helpers build the OK/Cancel row and the menu bar, delay showing a progress
 * bar, and measure a grid's width.
 */
#include "masters/ui/MasterWindowSupport.h"

#include "masters/MasterLocks.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

namespace zelbor::masters {

WindowRecord::WindowRecord(QString database, const QString& inUseMessage)
    : database_(std::move(database)) {
    // Without an in-use message the lock is taken unconditionally, and the window is never
    // refused.
    if (inUseMessage.isEmpty()) {
        TakeWindowLock(database_, ui::messages());
        return;
    }
    refused_ =
        TakeWindowLockIfFree(database_, inUseMessage, ui::messages()) == data::LockOutcome::InUse;
    // A refused window holds nothing, so it is marked released; release then never gives back a
    // record it did not take.
    released_ = refused_;
}

void WindowRecord::keepIfUnreleased(qint16 status, bool released) {
    if (!released)
        unreleased_ = status;
}

void WindowRecord::release() {
    if (released_)
        return;
    // The flag is set before the releases, so a second call does nothing even when a release
    // fails.
    released_ = true;
    if (unreleased_)
        ReleaseNameMasterLock(*unreleased_, ui::messages());
    ReleaseWindowLock(database_, ui::messages());
}

OkCancelRow okCancelRow(QDialog& dialog, const char* okName, const char* cancelName,
                        const std::function<void()>& ok) {
    OkCancelRow buttons{new QPushButton(QStringLiteral("OK")),
                        new QPushButton(QStringLiteral("ｷｬﾝｾﾙ")), new QHBoxLayout};
    buttons.ok->setObjectName(QLatin1String(okName));
    buttons.ok->setDefault(true);
    QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, ok);
    buttons.cancel->setObjectName(QLatin1String(cancelName));
    buttons.cancel->setAutoDefault(false);
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons.row->addStretch(1);
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}

QMenuBar* addMenuBar(QWidget& dialog) {
    auto* bar = new QMenuBar(&dialog);
    if (dialog.layout())
        dialog.layout()->setMenuBar(bar);
    return bar;
}

Progress barOnFirstStep(QProgressBar* bar, const Progress& progress) {
    bar->hide();
    Progress shown = progress;
    // The bar is held through a QPointer, so a step reported after the bar is gone is still
    // forwarded to the wrapped progress. Showing the bar only on the first call keeps messages
    // raised before any step over the window as it was.
    shown.bar = [bar = QPointer<QProgressBar>(bar), progress](int value, int maximum) {
        if (bar && bar->isHidden())
            bar->show();
        progress.setValue(value, maximum);
    };
    return shown;
}

int gridWidth(const ui::SpreadGrid& grid) {
    const QTableView* view = grid.view();
    // Both frame edges and a scroll bar's extent are counted, whether or not the scroll bar shows.
    int width = view->verticalHeader()->width() + 2 * view->frameWidth() +
                view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (!view->isColumnHidden(column))
            width += view->columnWidth(column);
    }
    return width;
}

} // namespace zelbor::masters
