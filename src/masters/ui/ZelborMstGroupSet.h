#pragma once

#include <QDialog>
#include <functional>
#include <optional>

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::masters {

enum class ChooserMode {
    Classification = 0, // 複合単価名称ﾏｽﾀｰ分類設定: the choice opens the classification settings
    Editing = 1, // 複合単価名称ﾏｽﾀｰ編集: the choice opens the conversion master editor
    Renaming = 2, // 複合単価名称ﾏｽﾀｰ名称変更: the names are edited here
};

// The name master chooser: a list of the name masters, to choose one from (modes 0 and 1) or to
// rename them (mode 2). Modal.
class ZelborMstGroupSet : public QDialog {
    Q_OBJECT
public:
    // Opens the conversion master editor on the name master chosen in mode 1 (also the one
    // entry of the session's chosenNameMasters) and returns its window, which deletes itself
    // when it closes; nullptr when nothing stays open.
    using EditorOpener = std::function<QWidget*(qint16 masterCode)>;

    explicit ZelborMstGroupSet(ChooserMode mode, QWidget* parent = nullptr);

    // Shows the chooser modally, then what a choice leads to: the classification settings (mode
    // 0) or what `editor` opens (mode 1). Returns the window left open, or nullptr when the
    // main menu is to show again (no choice, or mode 2).
    static QWidget* Display(ChooserMode mode, const EditorOpener& editor = {});

    ChooserMode mode() const { return mode_; }
    // The name master chosen; none after ｷｬﾝｾﾙ, a refusal or in mode 2.
    std::optional<qint16> choice() const { return choice_; }

public slots:
    // Mode 2 closes only after the names passed the check and were written.
    void done(int result) override;

private:
    void choose();
    bool rename();

    ChooserMode mode_;
    ui::SpreadGrid* grid_;
    std::optional<qint16> choice_;
};

} // namespace zelbor::masters
