#pragma once

#include "platform/Interaction.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QHBoxLayout;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zelbor::ui {
class SpreadGrid;
}

// What the master windows share besides the shared UI services.
namespace zelbor::masters {

// Rows the person reads but does not edit: RGB(255,255,190).
inline QColor readOnlyRowColor() {
    return QColor(255, 255, 190);
}

// The record a master window holds on a database while it is open (status 64, taken when it
// loads), and a name master's record whose release failed during its work: both are given back
// when the window closes, the failures told. With an in-use message the record is taken only
// while no other user holds any record on the database; otherwise the message is shown and the
// window is refused.
class WindowRecord {
public:
    explicit WindowRecord(QString database, const QString& inUseMessage = QString());
    WindowRecord(const WindowRecord&) = delete;
    WindowRecord& operator=(const WindowRecord&) = delete;

    // After an operation: when the release of `status` failed, it is tried again at the close.
    void keepIfUnreleased(qint16 status, bool released);
    // The first call gives everything back; later ones do nothing.
    void release();
    bool refused() const { return refused_; }

private:
    QString database_;
    bool refused_ = false;
    std::optional<qint16> unreleased_;
    bool released_ = false;
};

// "OK" (the default button, doing `ok`) and "ｷｬﾝｾﾙ" (rejecting the dialog) at the right of a row,
// under the object names the window gives them.
struct OkCancelRow {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};
OkCancelRow okCancelRow(QDialog& dialog, const char* okName, const char* cancelName,
                        const std::function<void()>& ok);

// A menu bar at the top of a dialog's layout, as a window with menus has it.
QMenuBar* addMenuBar(QWidget& dialog);

// A window's progress bar that stays hidden until the operation reports its first step, so
// what refuses the work before it starts shows over the window as it was. Use it in place of
// the progress of a ui::ProgressDisplay on the same bar, made after it.
Progress barOnFirstStep(QProgressBar* bar, const Progress& progress);

// The width a grid needs to show its row header, every column that is not hidden and a
// vertical scroll bar.
int gridWidth(const ui::SpreadGrid& grid);

} // namespace zelbor::masters
