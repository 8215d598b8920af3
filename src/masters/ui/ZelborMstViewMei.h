#pragma once

#include "work/RecordSheet.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace zelbor::masters {

// What an editor offers the master reference window: the text of its grid's active cell for
// "名称取込", the name masters its searches keep to, and where "OK" puts the picked entry.
class MasterPickTarget {
public:
    virtual ~MasterPickTarget() = default;
    virtual QString activeCellText() const = 0;
    // The R2_分類コード values the name searches keep to; empty restricts nothing.
    virtual QList<qint32> nameMasterCodes() const = 0;
    // "OK": the picked variant, or none when no variant is picked.
    virtual void applyPickedEntry(const std::optional<work::PickedEntry>& entry) = 0;
};

// "複合単価名称ﾏｽﾀｰ参照": looks up an entry of the name masters and hands it to the editor that
// opened it. One window at a time, modeless and above the other windows.
class ZelborMstViewMei : public QWidget {
    Q_OBJECT
public:
    enum Mode { WorkDataEditor = 0, ConversionMasterEditor = 1 };

    // Opens the window, or refreshes the open one, for the caller. The window calls the target
    // only while `caller` exists.
    static ZelborMstViewMei* Display(Mode mode, QWidget& caller, MasterPickTarget& target);
    // The open window, if any.
    static ZelborMstViewMei* openWindow();
    // Closes the open window; callers do so before an output and when they close.
    static void CloseIfOpen();

    Mode mode() const { return mode_; }

private:
    ZelborMstViewMei();
    void serve(Mode mode, QWidget& caller, MasterPickTarget& target);
    MasterPickTarget* target() const;

    Mode mode_ = WorkDataEditor;
    QPointer<QWidget> caller_;
    MasterPickTarget* target_ = nullptr;
};

} // namespace zelbor::masters
