#pragma once

#include "masters/NameSearch.h"
#include "work/RecordSheet.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zelbor::ui {
class SpreadGrid;
}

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

    enum Tab { ClassificationTab = 0, TextTab = 1, CodeTab = 2 };

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZelborMstViewMei();
    void serve(Mode mode, QWidget& caller, MasterPickTarget& target);
    MasterPickTarget* target() const;

    QWidget* buildClassificationTab();
    QWidget* buildTextTab();
    QWidget* buildCodeTab();
    ui::SpreadGrid* makeNameList(Tab tab, const char* name, const QString& classificationHeader);
    void buildVariantList();
    void placeOnScreen();
    void layOut();

    void fillClassifications();
    void changeTab(int tab);
    void listClassification();
    void searchText();
    void searchCode();
    void showNames(Tab tab, const std::optional<QList<NameEntry>>& found);
    void listVariants(Tab tab);
    void emptyVariants();
    void takeActiveCellText();
    void ok();

    Mode mode_ = WorkDataEditor;
    QPointer<QWidget> caller_;
    MasterPickTarget* target_ = nullptr;
    QMetaObject::Connection callerGone_;
    NameMasterFilter filter_;
    bool placed_ = false;

    QTabWidget* ssTab1_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QLineEdit* imText1_ = nullptr;
    QLineEdit* imText3_ = nullptr;
    QLineEdit* imText4_ = nullptr;
    QLineEdit* imText2_ = nullptr;
    QList<QWidget*> tabControls_[3];
    ui::SpreadGrid* nameLists_[3] = {};
    QLabel* nothingFound_[3] = {};
    QList<NameEntry> names_[3]; // what each name list shows, one entry per three rows
    QLabel* label3_ = nullptr;
    QLabel* moreVariants_ = nullptr;
    ui::SpreadGrid* vaSpread4_ = nullptr;
    QList<work::PickedEntry> variants_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace zelbor::masters
