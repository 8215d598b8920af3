#pragma once

#include <QDialog>

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::work {

// "変換ﾜｰｸﾃﾞｰﾀ削除": the work databases on the server; OK deletes the chosen one after asking.
// Stays open for further deletions.
class ZelborDataDelete : public QDialog {
    Q_OBJECT
public:
    explicit ZelborDataDelete(QWidget* parent = nullptr);

    // Opens the window (not modal; it deletes itself when closed) and returns it.
    static ZelborDataDelete* Display();

private:
    void deleteChosen();

    ui::SpreadGrid* vaSpread1_;
};

} // namespace zelbor::work
