/*
 * Shows a small dialog with a busy bar and a message over a caller widget while files are copied.
 * It hands out the open and close actions of a CopyWindow that manage this dialog. Each open first
 * deletes every dlgRepairMsg that is a direct child of the caller, so at most one shows per
 * caller. It then shows the new dialog and processes pending events so that it paints before the
 * copy blocks the thread.
 */
#include "archive/ui/dlgRepairMsg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zelbor::archive {

namespace {

// Only direct children are found, so dialogs that belong to nested widgets are left alone.
void closeAll(QWidget& caller) {
    for (dlgRepairMsg* window : caller.findChildren<dlgRepairMsg*>(Qt::FindDirectChildrenOnly))
        delete window;
}

} // namespace

dlgRepairMsg::dlgRepairMsg(const QString& caption, const QString& message, QWidget* caller)
    : QDialog(caller, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("dlgRepairMsg"));
    setWindowTitle(caption);
    // Closing the copy window must not end the application, even when it is the last visible
    // window.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* lblMsg = new QLabel(message);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    // The copy runs on this thread; a busy bar stands where the file-copy animation played.
    auto* animation = new QProgressBar;
    animation->setObjectName(QStringLiteral("Animation1"));
    // A 0..0 range makes QProgressBar show an endless busy indicator instead of a value.
    animation->setRange(0, 0);
    animation->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(animation);
    layout->addWidget(lblMsg);
    setMinimumWidth(340);
    // The minimum width is set before the size is fixed, so the dialog is at least 340 pixels wide
    // and cannot be resized.
    setFixedSize(sizeHint());
}

CopyWindow dlgRepairMsg::over(QWidget& caller) {
    // QPointer turns null when the caller is destroyed, so after that both actions do nothing
    // instead of touching a deleted widget.
    const QPointer<QWidget> owner(&caller);
    return {[owner](const QString& caption, const QString& message) {
                if (!owner)
                    return;
                closeAll(*owner);
                auto* window = new dlgRepairMsg(caption, message, owner);
                window->show();
                // User input is excluded, so clicks made during the copy are not handled in the
                // middle of the operation.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            [owner] {
                if (owner)
                    closeAll(*owner);
            }};
}

} // namespace zelbor::archive
