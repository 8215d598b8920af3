#pragma once

#include <QDialog>

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::work {

// "変換ﾜｰｸﾃﾞｰﾀ選択": the work databases on the server, newest first; the chosen one opens in
// the work data editor.
class ZelborDataSelect : public QDialog {
    Q_OBJECT
public:
    explicit ZelborDataSelect(QWidget* parent = nullptr);

    // Shows the window modally; on a choice opens the editor on it and returns the editor (which
    // then holds the record), else nullptr.
    static QWidget* Display();

    // The database chosen by OK, with this user's status-65 record on it; empty when none.
    const QString& chosenDatabase() const { return chosen_; }

private:
    void fillList();
    void choose();

    ui::SpreadGrid* vaSpread1_;
    QString chosen_;
};

} // namespace zelbor::work
