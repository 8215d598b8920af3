/*
 * Binds a caption label and a progress bar to a Progress whose two callbacks set the text or the
 * bar's range and value, then pump the event loop so the change paints; ProgressDialog puts its
 * own label and bar in a small window and hands them to a ProgressDisplay it owns.
 */
#include "ui/ProgressDisplay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace zelbor::ui {

namespace {

void letEventsRun(UserInput input) {
    // Held skips input events, so clicks and keys wait until the step is over while painting still
    // happens.
    QCoreApplication::processEvents(input == UserInput::Held ? QEventLoop::ExcludeUserInputEvents
                                                             : QEventLoop::AllEvents);
}

} // namespace

ProgressDisplay::ProgressDisplay(QProgressBar* bar, QLabel* caption, UserInput input)
    : bar_(bar), caption_(caption) {
    // Operations may keep a copy of the Progress; it must not reach into a gone display.
    progress_.caption = [caption = caption_, input](const QString& text) {
        if (caption)
            caption->setText(text);
        letEventsRun(input);
    };
    progress_.bar = [bar = bar_, input](int value, int maximum) {
        if (bar) {
            // A negative maximum becomes 0 and the value is kept in range: bar(15, 10) shows 10 of
            // 10, and bar(-3, 5) shows 0.
            bar->setRange(0, std::max(maximum, 0));
            bar->setValue(std::clamp(value, 0, std::max(maximum, 0)));
        }
        letEventsRun(input);
    };
    if (bar_) {
        bar_->setRange(0, 1);
        bar_->setValue(0);
        bar_->show();
    }
    if (caption_)
        caption_->show();
}

ProgressDisplay::~ProgressDisplay() {
    if (bar_)
        bar_->hide();
    if (caption_)
        caption_->hide();
}

ProgressDialog::ProgressDialog(const QString& title, QWidget* parent, UserInput input)
    : QDialog(parent) {
    setWindowTitle(title);
    // Without a close button the window cannot be shut while the work runs.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint);
    auto* caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("lblProgress"));
    caption->setMinimumWidth(320);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("barProgress"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(bar);
    display_ = std::make_unique<ProgressDisplay>(bar, caption, input);
    show();
    letEventsRun(input);
}

ProgressDialog::~ProgressDialog() = default;

} // namespace zelbor::ui
