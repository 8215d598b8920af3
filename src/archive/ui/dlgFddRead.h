#pragma once

#include "archive/ui/MasterDiskWindow.h"

namespace zelbor::archive {

// "ﾏｽﾀｰ読込": loads a master database saved on removable disks in place of the server's database
// of that name. The main menu opens it only while no other user is logged in and shows itself
// again when it closes.
class dlgFddRead : public MasterDiskWindow {
    Q_OBJECT
public:
    explicit dlgFddRead(QWidget* parent = nullptr);

    // Opens the window modeless; it deletes itself when it closes.
    static dlgFddRead* Display();

private:
    void onOk() override;
    void readFirstVolumes();
};

} // namespace zelbor::archive
