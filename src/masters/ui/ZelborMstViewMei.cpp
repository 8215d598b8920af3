/*
 * A single tool window that stays on top and picks a name master entry for a caller. Its three
 * tabs search names by classification, by text or by code pattern, and each tab fills its own name
 * list; the entry active in that list fills the variant list below. Every entry takes three grid
 * rows, and entryIndex maps a grid row back to its index in names_ or variants_. Display reuses a
 * visible window if there is one and points it at the new caller and target through serve, which
 * clears all results. OK hands the selected variant, or none, to the target, and the window closes
 * itself when the caller is destroyed.
 */
#include "masters/ui/ZelborMstViewMei.h"

#include "data/Connections.h"
#include "masters/NameMasters.h"
#include "text/TextUtil.h"
#include "ui/BusyCursor.h"
#include "ui/Fonts.h"
#include "ui/SpreadGrid.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <initializer_list>

namespace zelbor::masters {

namespace {

const QString windowName = QStringLiteral("ZelborMstViewMei");

// The name lists' columns.
namespace namecolumn {
constexpr int name = 1;
constexpr int nameMaster = 2;
constexpr int nameMasterCode = 3;
constexpr int rowInEntry = 4;
// count equals the last column's index because columns are 1-based.
constexpr int count = 4;
} // namespace namecolumn

// The variant list's columns.
namespace variantcolumn {
constexpr int specification = 1;
constexpr int nameMaster = 2;
constexpr int code = 3;
constexpr int name = 4;
constexpr int unit = 5;
constexpr int rowInEntry = 6;
constexpr int count = 6;
} // namespace variantcolumn

// Each found name and each variant fills three consecutive rows, one per name line: rows 1 to 3
// are entry 0 and rows 4 to 6 are entry 1.
constexpr int rowsPerEntry = 3;
// Column widths in characters; the lists widen them with the window.
constexpr double nameWidth = 23.51;
constexpr double nameMasterWidth = 14;
constexpr double specificationWidth = 33.11;
constexpr int codeDigitsLength = 67; // a code has 69 characters; the two boxes before take two

const QString nothingFoundText = QStringLiteral("該当する名称はありません。");

// The code boxes take what the pattern can use, typed or pasted: the code letter box the
// letters B, E, M (lower case raised), "?" and a blank; the digit boxes digits, "?" and a blank.
class CodeKeyValidator : public QValidator {
public:
    enum class Keys { Letter, Digits };
    CodeKeyValidator(Keys keys, QObject* parent) : QValidator(parent), keys_(keys) {}

    // Drops each character that is not accepted instead of rejecting the whole input, and moves
    // the cursor back by one for each character dropped before it. For example, pasting "1a2" into
    // a digit box with the cursor at 3 gives "12" with the cursor at 2. The result is always
    // Acceptable, so the box never refuses an edit outright.
    State validate(QString& input, int& position) const override {
        QString kept;
        int cursor = position;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (const QChar key = accepted(input[i]); !key.isNull())
                kept += key;
            else if (i < position)
                --cursor;
        }
        input = kept;
        position = cursor;
        return Acceptable;
    }

private:
    // Returns a null QChar for a rejected key; lower-case b, e and m come back upper-case.
    QChar accepted(QChar key) const {
        if (key == u'?' || key == u' ')
            return key;
        if (keys_ == Keys::Digits)
            return key >= u'0' && key <= u'9' ? key : QChar();
        const QChar upper = key.toUpper();
        return upper == u'B' || upper == u'E' || upper == u'M' ? upper : QChar();
    }

    Keys keys_;
};

QPushButton* button(const char* name, const QString& text) {
    auto* result = new QPushButton(text);
    result->setObjectName(QLatin1String(name));
    result->setAutoDefault(false);
    return result;
}

QLabel* label(const char* name, const QString& text) {
    auto* result = new QLabel(text);
    result->setObjectName(QLatin1String(name));
    return result;
}

QLabel* note(const char* name) {
    QLabel* result = label(name, QString());
    result->setStyleSheet(QStringLiteral("color: #a03000;"));
    return result;
}

QLineEdit* lineEdit(const char* name) {
    auto* result = new QLineEdit;
    result->setObjectName(QLatin1String(name));
    return result;
}

// A row above a list: its label at the left, a note beside it.
QHBoxLayout* labelRow(QLabel* caption, QLabel* remark) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(caption);
    row->addWidget(remark, 1);
    return row;
}

// Each list is fully locked and protected and selects a single row, because its results are only
// read, never typed into.
ui::SpreadGrid* readOnlyList(int columns) {
    auto* grid = new ui::SpreadGrid;
    grid->setFont(ui::gothicFont(9));
    grid->setColumnCount(columns);
    grid->setRowHeadersVisible(false);
    grid->setLocked(ui::CellBlock::everything(), true);
    grid->setProtected(true);
    grid->setSelectionStyle(ui::SelectionStyle::SingleRow);
    return grid;
}

// The line under the entry that starts at `firstRow`, across all columns.
void separate(ui::SpreadGrid& grid, int firstRow) {
    const int last = firstRow + rowsPerEntry - 1;
    // Draws the border under the last of the entry's three rows: for firstRow 4 it goes under row
    // 6.
    grid.setBorders({last, 1, last, grid.columnCount()}, ui::Border::Bottom);
}

int entryIndex(int row) {
    // Row 0 (no active row) gives -1; row 5 gives (5-1)/3 = 1, the second entry.
    return row > 0 ? (row - 1) / rowsPerEntry : -1;
}

struct ColumnShare {
    int column;
    double characters; // the column's own width, and its share of the room left
};

// The lists' text columns share the room the list has beyond all columns' own widths, leaving
// space for a vertical scroll bar, so long names show whole in a wider window.
void shareWidth(ui::SpreadGrid& grid, std::initializer_list<ColumnShare> shares) {
    const QTableView* view = grid.view();
    // fixed starts with both frame sides and a scroll bar's width, whether or not a bar is shown,
    // then adds every visible column that is not shared.
    int fixed = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    for (int column = 1; column <= grid.columnCount(); ++column) {
        const bool shared = std::any_of(shares.begin(), shares.end(),
                                        [column](const auto& s) { return s.column == column; });
        if (!shared && !grid.isColumnHidden(column))
            fixed += view->columnWidth(column - 1);
    }
    double characters = 0;
    for (const ColumnShare& share : shares)
        characters += share.characters;
    // Widths are counted in characters, each the advance of '0' in the grid font.
    const double digit = QFontMetricsF(grid.font()).horizontalAdvance(QLatin1Char('0'));
    // Eight pixels per shared column come off the room before it is shared.
    const int margins = 8 * int(shares.size());
    const double room = (grid.width() - fixed - margins) / digit;
    // The scale never drops below 1, so shared columns only grow beyond their own widths. Example:
    // shares of 23.51 and 14 characters (37.51 in all) with room for 75 characters give a scale
    // near 2, so the columns become about 47 and 28 characters wide.
    const double scale = std::max(1.0, room / characters);
    for (const ColumnShare& share : shares)
        grid.setColumnWidth(share.column, share.characters * scale);
}

// Sizes the layout computes never go below one pixel, however small the window is made.
int atLeastOne(int pixels) {
    return std::max(1, pixels);
}

} // namespace

ZelborMstViewMei* ZelborMstViewMei::openWindow() {
    // Finds the window by object name among the top-level widgets. Only a visible instance counts;
    // a hidden one is not reused.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == windowName && window->isVisible())
            return qobject_cast<ZelborMstViewMei*>(window);
    }
    return nullptr;
}

void ZelborMstViewMei::CloseIfOpen() {
    if (auto* window = openWindow())
        window->close();
}

ZelborMstViewMei* ZelborMstViewMei::Display(Mode mode, QWidget& caller, MasterPickTarget& target) {
    auto* window = openWindow();
    if (!window)
        window = new ZelborMstViewMei;
    // serve runs before show, so a reused window is already reset for the new caller when it
    // appears.
    window->serve(mode, caller, target);
    window->show();
    window->raise();
    // serve cleared every list, so changeTab is run again to enable only the current tab's
    // controls.
    window->changeTab(window->ssTab1_->currentIndex());
    return window;
}

// Top-level with no parent: a tool window that stays on top and has only a title and a close
// button.
ZelborMstViewMei::ZelborMstViewMei()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(windowName);
    setWindowTitle(QStringLiteral("複合単価名称ﾏｽﾀｰ参照"));
    setAttribute(Qt::WA_DeleteOnClose);

    ssTab1_ = new QTabWidget(this);
    ssTab1_->setObjectName(QStringLiteral("SSTab1"));
    ssTab1_->addTab(buildClassificationTab(), QStringLiteral("分類検索"));
    ssTab1_->addTab(buildTextTab(), QStringLiteral("細目検索"));
    ssTab1_->addTab(buildCodeTab(), QStringLiteral("ｺｰﾄﾞ検索"));
    connect(ssTab1_, &QTabWidget::currentChanged, this, &ZelborMstViewMei::changeTab);

    label3_ = label("Label3", QStringLiteral("摘要"));
    // The label, note, variant list and buttons are placed by layOut rather than by a layout, so
    // here they are only given this window as parent.
    label3_->setParent(this);
    moreVariants_ = note("lblMoreVariants");
    moreVariants_->setParent(this);
    buildVariantList();

    ok_ = button("Command1(0)", QStringLiteral("OK"));
    ok_->setParent(this);
    connect(ok_, &QPushButton::clicked, this, &ZelborMstViewMei::ok);
    cancel_ = button("Command1(1)", QStringLiteral("ｷｬﾝｾﾙ"));
    cancel_->setParent(this);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);

    setMinimumSize(360, 120);
    resize(ui::pixelsFromTwips(7800), ui::pixelsFromTwips(9000));
}

QWidget* ZelborMstViewMei::buildClassificationTab() {
    combo1_ = new QComboBox;
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo1_->setMinimumContentsLength(16);
    // activated fires only on a user's choice, not when fillClassifications sets the index, so
    // refilling the combo starts no search.
    connect(combo1_, &QComboBox::activated, this, [this] { listClassification(); });
    QLabel* label1 = label("Label1", QStringLiteral("分類"));
    label1->setBuddy(combo1_);
    nameLists_[ClassificationTab] =
        makeNameList(ClassificationTab, "vaSpread1", QStringLiteral("分類ｺｰﾄﾞ"));
    nothingFound_[ClassificationTab] = note("lblNothingFound1");
    // tabControls_ lists what changeTab enables on the current tab and disables on the others.
    tabControls_[ClassificationTab] = {combo1_, nameLists_[ClassificationTab]};

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(label1);
    top->addWidget(combo1_, 1);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(
        labelRow(label("Label2", QStringLiteral("名称")), nothingFound_[ClassificationTab]));
    layout->addWidget(nameLists_[ClassificationTab], 1);
    return page;
}

QWidget* ZelborMstViewMei::buildTextTab() {
    imText1_ = lineEdit("imText1");
    connect(imText1_, &QLineEdit::returnPressed, this, &ZelborMstViewMei::searchText);
    QLabel* label4 = label("Label4", QStringLiteral("検索文字"));
    label4->setBuddy(imText1_);
    QPushButton* command2 = button("Command2", QStringLiteral("検索"));
    connect(command2, &QPushButton::clicked, this, &ZelborMstViewMei::searchText);
    QPushButton* command4 = button("Command4", QStringLiteral("名称取込"));
    connect(command4, &QPushButton::clicked, this, &ZelborMstViewMei::takeActiveCellText);
    nameLists_[TextTab] = makeNameList(TextTab, "vaSpread2", QStringLiteral("分類コード"));
    nothingFound_[TextTab] = note("lblNothingFound2");
    tabControls_[TextTab] = {imText1_, command2, nameLists_[TextTab]};

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(label4);
    top->addWidget(imText1_, 1);
    top->addWidget(command2);
    top->addWidget(command4);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(labelRow(label("Label5", QStringLiteral("名称")), nothingFound_[TextTab]));
    layout->addWidget(nameLists_[TextTab], 1);
    return page;
}

QWidget* ZelborMstViewMei::buildCodeTab() {
    imText3_ = lineEdit("imText3");
    // The letter box and the first digit box hold one character each; the remaining digits go into
    // imText2_.
    imText3_->setMaxLength(1);
    imText3_->setValidator(new CodeKeyValidator(CodeKeyValidator::Keys::Letter, imText3_));
    imText4_ = lineEdit("imText4");
    imText4_->setMaxLength(1);
    imText4_->setValidator(new CodeKeyValidator(CodeKeyValidator::Keys::Digits, imText4_));
    imText2_ = lineEdit("imText2");
    imText2_->setMaxLength(codeDigitsLength);
    imText2_->setValidator(new CodeKeyValidator(CodeKeyValidator::Keys::Digits, imText2_));
    // Both one-character boxes get the width of an 'M' plus 14 pixels.
    const int oneCharacter = imText3_->fontMetrics().horizontalAdvance(QLatin1Char('M')) + 14;
    imText3_->setFixedWidth(oneCharacter);
    imText4_->setFixedWidth(oneCharacter);
    for (QLineEdit* box : {imText3_, imText4_, imText2_})
        connect(box, &QLineEdit::returnPressed, this, &ZelborMstViewMei::searchCode);
    QLabel* label6 = label("Label6", QStringLiteral("細目ｺｰﾄﾞ"));
    label6->setBuddy(imText3_);
    QPushButton* command3 = button("Command3", QStringLiteral("検索"));
    connect(command3, &QPushButton::clicked, this, &ZelborMstViewMei::searchCode);
    nameLists_[CodeTab] = makeNameList(CodeTab, "vaSpread3", QStringLiteral("分類ｺｰﾄﾞ"));
    nothingFound_[CodeTab] = note("lblNothingFound3");
    tabControls_[CodeTab] = {imText3_, imText4_, imText2_, command3, nameLists_[CodeTab]};

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(label6);
    top->addSpacing(4);
    top->addWidget(imText3_);
    top->addWidget(label("Label8", QStringLiteral("－")));
    top->addWidget(imText4_);
    top->addWidget(label("Label9", QStringLiteral("－")));
    top->addWidget(imText2_, 1);
    top->addSpacing(4);
    top->addWidget(command3);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(labelRow(label("Label7", QStringLiteral("名称")), nothingFound_[CodeTab]));
    layout->addWidget(nameLists_[CodeTab], 1);
    return page;
}

ui::SpreadGrid* ZelborMstViewMei::makeNameList(Tab tab, const char* name,
                                               const QString& classificationHeader) {
    using namespace namecolumn;
    ui::SpreadGrid* list = readOnlyList(count);
    list->setObjectName(QLatin1String(name));
    list->setColumnHeader(namecolumn::name, QStringLiteral("名称"));
    list->setColumnWidth(namecolumn::name, nameWidth);
    list->setColumnHeader(nameMaster, QStringLiteral("複合単価名称ﾏｽﾀｰ"));
    list->setColumnWidth(nameMaster, nameMasterWidth);
    list->setColumnHeader(nameMasterCode, classificationHeader);
    list->setColumnHidden(nameMasterCode, true);
    list->setColumnHeader(rowInEntry, QStringLiteral("行数"));
    list->setColumnHidden(rowInEntry, true);
    // A click and a key release both re-read the active row, so moving through the list with the
    // arrow keys also updates the variants.
    connect(list, &ui::SpreadGrid::clicked, this, [this, tab] { listVariants(tab); });
    connect(list, &ui::SpreadGrid::keyReleased, this, [this, tab] { listVariants(tab); });
    // The window's eventFilter widens the columns again whenever this list is resized.
    list->installEventFilter(this);
    return list;
}

void ZelborMstViewMei::buildVariantList() {
    using namespace variantcolumn;
    vaSpread4_ = readOnlyList(count);
    vaSpread4_->setParent(this);
    vaSpread4_->setObjectName(QStringLiteral("vaSpread4"));
    vaSpread4_->setColumnHeader(specification, QStringLiteral("摘要名称"));
    vaSpread4_->setColumnWidth(specification, specificationWidth);
    vaSpread4_->setColumnHeader(nameMaster, QStringLiteral("分類ｺｰﾄﾞ"));
    vaSpread4_->setColumnHeader(code, QStringLiteral("RIBCコード"));
    vaSpread4_->setColumnHeader(name, QStringLiteral("細目名称"));
    vaSpread4_->setColumnHeader(unit, QStringLiteral("単位"));
    vaSpread4_->setColumnWidth(unit, 4.87);
    vaSpread4_->setColumnHeader(rowInEntry, QStringLiteral("行数"));
    // Only the specification and unit columns stay visible.
    for (const int hidden : {nameMaster, code, name, rowInEntry})
        vaSpread4_->setColumnHidden(hidden, true);
    // Double-clicking a variant acts as OK.
    connect(vaSpread4_, &ui::SpreadGrid::doubleClicked, this, &ZelborMstViewMei::ok);
    vaSpread4_->installEventFilter(this);
    label3_->setBuddy(vaSpread4_);
}

void ZelborMstViewMei::serve(Mode mode, QWidget& caller, MasterPickTarget& target) {
    mode_ = mode;
    // Drops the previous caller's destroyed connection, so only the current caller's destruction
    // closes the window.
    disconnect(callerGone_);
    caller_ = &caller;
    target_ = &target;
    // A window that serves nobody has nothing to do.
    callerGone_ = connect(&caller, &QObject::destroyed, this, &QWidget::close);
    // filter_ limits every later search to the target's name master codes.
    filter_ = target.nameMasterCodes();
    fillClassifications();
    for (ui::SpreadGrid* list : nameLists_)
        list->setRowCount(0);
    for (QList<NameEntry>& names : names_)
        names.clear();
    for (QLabel* remark : nothingFound_)
        remark->clear();
    emptyVariants();
}

MasterPickTarget* ZelborMstViewMei::target() const {
    // The target is handed out only while caller_ is set; otherwise this returns nullptr.
    return caller_ ? target_ : nullptr;
}

void ZelborMstViewMei::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Placement runs on the first show only, so a reused window stays where it was moved.
    if (!placed_)
        placeOnScreen();
    placed_ = true;
}

void ZelborMstViewMei::placeOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int margin = ui::pixelsFromTwips(150);
    const QRect frame = frameGeometry();
    // The difference between frame and client height is the title bar and borders; it is
    // subtracted so the whole frame fits the area.
    const int frameHeight = frame.height() - height();
    // The height fills the available area less 600 twips and the frame height.
    resize(width(), atLeastOne(area.height() - ui::pixelsFromTwips(600) - frameHeight));
    int left = area.left() + margin;
    // The window is right-aligned with the margin when the area is wider than the frame plus 100
    // twips; otherwise it stays at the left margin.
    if (area.width() > frame.width() + ui::pixelsFromTwips(100))
        left = area.right() + 1 - (frame.width() + margin);
    move(left, area.top() + margin);
}

bool ZelborMstViewMei::eventFilter(QObject* watched, QEvent* event) {
    // Resizing any name list or the variant list shares out its column widths again. Every event
    // still goes on to the base filter.
    if (event->type() == QEvent::Resize) {
        if (watched == vaSpread4_)
            shareWidth(*vaSpread4_, {{variantcolumn::specification, specificationWidth}});
        else if (auto* list = qobject_cast<ui::SpreadGrid*>(watched))
            shareWidth(*list,
                       {{namecolumn::name, nameWidth}, {namecolumn::nameMaster, nameMasterWidth}});
    }
    return QWidget::eventFilter(watched, event);
}

void ZelborMstViewMei::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void ZelborMstViewMei::layOut() {
    const int margin = 8;
    const int innerWidth = atLeastOne(width() - 2 * margin);
    // The tabs take the top half of the window; the label, the variant list and the buttons share
    // the rest.
    const int tabHeight = atLeastOne(height() / 2);
    ssTab1_->setGeometry(margin, margin, innerWidth, tabHeight);
    const int labelTop = margin + tabHeight + ui::pixelsFromTwips(75);
    const int labelHeight = label3_->sizeHint().height();
    label3_->setGeometry(margin, labelTop, label3_->sizeHint().width(), labelHeight);
    moreVariants_->setGeometry(margin + label3_->sizeHint().width() + 12, labelTop,
                               atLeastOne(innerWidth - label3_->sizeHint().width() - 12),
                               labelHeight);
    const int buttonHeight = ok_->sizeHint().height();
    const int buttonWidth = std::max(ok_->sizeHint().width(), 88);
    const int buttonTop = height() - margin - buttonHeight;
    const int listTop = labelTop + labelHeight + 2;
    // The variant list fills the space from under the label down to the button row.
    vaSpread4_->setGeometry(margin, listTop, innerWidth, atLeastOne(buttonTop - margin - listTop));
    cancel_->setGeometry(width() - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    // OK sits left of Cancel with an 8-pixel gap, and both are right-aligned.
    ok_->setGeometry(width() - margin - 2 * buttonWidth - 8, buttonTop, buttonWidth, buttonHeight);
}

void ZelborMstViewMei::fillClassifications() {
    combo1_->clear();
    const auto classifications = ReadClassifications();
    if (!classifications) {
        data::ReportDatabaseErrors(data::masterConnection());
        return;
    }
    for (const Classification& classification : *classifications)
        combo1_->addItem(classification.name, qint32(classification.code.value_or(0)));
    // No item is left selected, so the classification tab lists nothing until the user chooses
    // one.
    combo1_->setCurrentIndex(-1);
}

void ZelborMstViewMei::changeTab(int tab) {
    // Results of the other tabs are discarded, so only the current tab's list feeds the variants;
    // 3 is the number of tabs.
    for (int other = 0; other < 3; ++other) {
        const bool current = other == tab;
        if (!current) {
            nameLists_[other]->setRowCount(0);
            names_[other].clear();
            nothingFound_[other]->clear();
        }
        for (QWidget* control : tabControls_[other])
            control->setEnabled(current);
    }
    emptyVariants();
    // Coming back to the classification tab lists the chosen classification again, since its
    // results were cleared when it was left.
    if (tab == ClassificationTab && combo1_->currentIndex() >= 0)
        listClassification();
}

void ZelborMstViewMei::listClassification() {
    nameLists_[ClassificationTab]->setRowCount(0);
    names_[ClassificationTab].clear();
    nothingFound_[ClassificationTab]->clear();
    emptyVariants();
    if (combo1_->currentIndex() < 0)
        return;
    ui::BusyCursor busy;
    showNames(ClassificationTab, ListClassificationNames(combo1_->currentData().toInt(), filter_));
}

void ZelborMstViewMei::searchText() {
    nameLists_[TextTab]->setRowCount(0);
    names_[TextTab].clear();
    nothingFound_[TextTab]->clear();
    emptyVariants();
    // Empty search text lists nothing and shows no note.
    if (imText1_->text().isEmpty())
        return;
    ui::BusyCursor busy;
    showNames(TextTab, SearchNamesByText(imText1_->text(), filter_));
}

void ZelborMstViewMei::searchCode() {
    nameLists_[CodeTab]->setRowCount(0);
    names_[CodeTab].clear();
    nothingFound_[CodeTab]->clear();
    emptyVariants();
    // Unlike the text search, this runs even when all three boxes are empty. codePattern builds
    // the pattern from the letter box, the single digit box and the remaining digits.
    ui::BusyCursor busy;
    showNames(CodeTab,
              SearchNamesByCode(codePattern(imText3_->text(), imText4_->text(), imText2_->text()),
                                filter_));
}

void ZelborMstViewMei::showNames(Tab tab, const std::optional<QList<NameEntry>>& found) {
    // A failed read is reported and leaves the already cleared list empty.
    if (!found) {
        data::ReportDatabaseErrors(data::masterConnection());
        return;
    }
    using namespace namecolumn;
    ui::SpreadGrid& list = *nameLists_[tab];
    // names_ is set even when the result is empty, so listVariants finds no entry.
    names_[tab] = *found;
    if (found->isEmpty()) {
        nothingFound_[tab]->setText(nothingFoundText);
        return;
    }
    list.setRedraw(false);
    list.setRowCount(int(found->size()) * rowsPerEntry);
    int row = 1;
    for (const NameEntry& entry : *found) {
        for (int line = 0; line < rowsPerEntry; ++line) {
            // Each of the three name lines gets its own row; the master name and code go on the
            // first row only.
            list.setText(row + line, name, entry.names[line]);
            list.setText(row + line, rowInEntry, QString::number(line + 1));
        }
        list.setText(row, nameMaster, entry.nameMasterName);
        list.setText(row, nameMasterCode, QString::number(entry.nameMaster));
        separate(list, row);
        row += rowsPerEntry;
    }
    list.setRedraw(true);
    // Activates the first entry so its variants show at once.
    list.setActiveCell(1, name);
    listVariants(tab);
}

void ZelborMstViewMei::emptyVariants() {
    vaSpread4_->setRowCount(0);
    variants_.clear();
    moreVariants_->clear();
}

void ZelborMstViewMei::listVariants(Tab tab) {
    emptyVariants();
    const int index = entryIndex(nameLists_[tab]->activeRow());
    // With no active row, or a row past the stored entries, the variant list stays empty.
    if (index < 0 || index >= names_[tab].size())
        return;
    std::optional<qint32> classification;
    // Only the classification tab narrows the variants to the combo's classification; the other
    // tabs pass none.
    if (tab == ClassificationTab) {
        if (combo1_->currentIndex() < 0)
            return;
        classification = combo1_->currentData().toInt();
    }
    const auto listed = ListVariants(names_[tab][index], classification);
    if (!listed) {
        data::ReportDatabaseErrors(data::masterConnection());
        return;
    }
    using namespace variantcolumn;
    variants_ = listed->variants;
    vaSpread4_->setRedraw(false);
    vaSpread4_->setRowCount(int(variants_.size()) * rowsPerEntry);
    int row = 1;
    for (const work::PickedEntry& variant : variants_) {
        for (int line = 0; line < rowsPerEntry; ++line) {
            vaSpread4_->setText(row + line, specification, variant.specifications[line]);
            vaSpread4_->setText(row + line, name, variant.names[line]);
            vaSpread4_->setText(row + line, rowInEntry, QString::number(line + 1));
        }
        vaSpread4_->setText(row, unit, variant.unit);
        vaSpread4_->setText(row, nameMaster, variant.nameMaster);
        vaSpread4_->setText(row, code, variant.code);
        separate(*vaSpread4_, row);
        row += rowsPerEntry;
    }
    vaSpread4_->setRedraw(true);
    // more means the list was cut at maxListedVariants, and the note tells the user so.
    if (listed->more)
        moreVariants_->setText(QStringLiteral("摘要が多いため、先頭の%1件だけを表示しています。")
                                   .arg(maxListedVariants));
}

void ZelborMstViewMei::takeActiveCellText() {
    if (MasterPickTarget* caller = target())
        imText1_->setText(text::TrimSpaces(caller->activeCellText()));
}

void ZelborMstViewMei::ok() {
    MasterPickTarget* caller = target();
    if (!caller)
        return;
    const int index = entryIndex(vaSpread4_->activeRow());
    std::optional<work::PickedEntry> entry;
    // Without a valid variant row an empty optional is passed, so the target is still called.
    if (index >= 0 && index < variants_.size())
        entry = variants_[index];
    caller->applyPickedEntry(entry);
}

} // namespace zelbor::masters
