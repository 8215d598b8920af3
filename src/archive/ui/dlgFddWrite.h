#pragma once

#include "archive/ui/MasterDiskWindow.h"

class QLabel;

namespace zelbor::archive {

// "ﾏｽﾀｰ保存": saves a master database of the server onto removable disks. The main menu opens it
// only while no other user is logged in and shows itself again when it closes.
class dlgFddWrite : public MasterDiskWindow {
    Q_OBJECT
public:
    explicit dlgFddWrite(QWidget* parent = nullptr);

    // Opens the window modeless; it deletes itself when it closes.
    static dlgFddWrite* Display();

    // The bytes one disk takes (1,400,000 unless told otherwise).
    void setVolumeSize(qint64 bytes) { volumeSize_ = bytes; }

private:
    void onOk() override;

    QLabel* lblMsg_;
    qint64 volumeSize_ = defaultVolumeSize;
};

} // namespace zelbor::archive
