#pragma once

#include "platform/Interaction.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QProgressBar;

namespace zelbor::ui {

// Whether the person can act on the windows while a long step reports progress. Everything
// runs on one thread, so input taken in the middle of a step may start it again.
enum class UserInput { Held, Handled };

// Shows a window's progress caption and bar for as long as it lives (hidden again afterwards)
// and hands operations a Progress that moves them. Every report lets pending events run, so
// the bar repaints.
class ProgressDisplay {
public:
    ProgressDisplay(QProgressBar* bar, QLabel* caption = nullptr,
                    UserInput input = UserInput::Held);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    const Progress& progress() const { return progress_; }

private:
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> caption_;
    Progress progress_;
};

// A small window with a caption and a bar, for work started where no window of its own shows
// progress. It is shown when made and goes away with the object.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(const QString& title, QWidget* parent = nullptr,
                            UserInput input = UserInput::Held);
    ~ProgressDialog() override;

    const Progress& progress() const { return display_->progress(); }

private:
    std::unique_ptr<ProgressDisplay> display_;
};

} // namespace zelbor::ui
