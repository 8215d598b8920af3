#pragma once

#include "masters/ui/MasterWindowSupport.h"

#include <QMainWindow>

namespace zelbor::ui {
class RowEditMenu;
class SpreadGrid;
} // namespace zelbor::ui

namespace zelbor::masters {

// "単位ﾏｽﾀｰ編集": the pairs of a QUELMAR unit and a RIBC unit, edited as one list and saved whole
// when the window closes. Holds status 64 on the management master database while open.
class ZelborTaniMstEdit : public QMainWindow {
    Q_OBJECT
public:
    // Loads the window: takes its record and reads the pairs and both lists of units. Deletes
    // itself when it closes.
    explicit ZelborTaniMstEdit(QWidget* parent = nullptr);

    // Shows the window; nullptr when the units could not be read (told, the record given back
    // and the window gone: a list that was never read is never written back).
    static ZelborTaniMstEdit* Display();

    bool isLoaded() const { return loaded_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool load();
    bool checkAndSave();

    WindowRecord record_;
    ui::SpreadGrid* grid_;
    ui::RowEditMenu* rowMenu_;
    bool loaded_ = false;
    bool closed_ = false; // saved and given back: a later close event saves nothing again
};

} // namespace zelbor::masters
