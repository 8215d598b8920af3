/*
 * A modal dialog for picking a QUELMAR project by name. The constructor builds the controls, gets
 * the loader version, lists the data locations in the drop-down and chooses the current one.
 * Choosing a location applies it and refills the grid from readProjectList(). Moving the active
 * cell copies that row's name into txtName_, and OK or a double-click accepts with that name.
 * Display() runs the dialog with exec() and returns chosenName() afterwards.
 */
#include "import/ui/dlgCpDataSelect.h"

#include "data/Session.h"
#include "ui/BusyCursor.h"
#include "ui/Controls.h"
#include "ui/GridSizing.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zelbor::import {

namespace {

// The grid always has at least this many rows; those below the projects stay blank.
constexpr int minimumRows = 100;
constexpr int nameColumn = 1;
constexpr int dateColumn = 2;
// Item data role holding a location's depth below its parent folder.
constexpr int indentRole = Qt::UserRole + 1;
constexpr int indentPixels = 16;

// The drop-down of data locations shows each folder below its parent.
class IndentedItems : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Shifts the item right by its depth times 16 pixels; for example, depth 2 starts 32 pixels
    // in.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(index.data(indentRole).toInt() * indentPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Widens the hint by the same amount so an indented name is not cut off.
        size.rwidth() += index.data(indentRole).toInt() * indentPixels;
        return size;
    }
};

// State 1 sorts ascending; any other state sorts descending.
ui::SortKey key(int column, int state) {
    return {column, state == 1 ? Qt::AscendingOrder : Qt::DescendingOrder};
}

} // namespace

dlgCpDataSelect::dlgCpDataSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgCpDataSelect"));
    setWindowTitle(QStringLiteral("QUELMAR物件選択"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    buildControls();

    // The busy cursor stays until the constructor returns, covering the loader version, the
    // location list and the first project list.
    ui::BusyCursor busy;
    loaderVersion_ = hostLoaderVersion(ui::messages());
    fillDataLocations();
    // chooseDataLocation() ignores an index outside the list, leaving the grid with its blank
    // rows.
    chooseDataLocation(int(currentDataLocation(locations_)));
}

QString dlgCpDataSelect::Display(QWidget* parent) {
    dlgCpDataSelect window(parent);
    window.exec();
    return window.chosenName();
}

void dlgCpDataSelect::buildControls() {
    imCombo_ = new QComboBox;
    imCombo_->setObjectName(QStringLiteral("ImCombo"));
    imCombo_->setItemDelegate(new IndentedItems(imCombo_));
    imCombo_->setMinimumWidth(260);
    // activated is emitted for the user's picks, not for setCurrentIndex(), so
    // chooseDataLocation() does not call itself.
    connect(imCombo_, &QComboBox::activated, this, &dlgCpDataSelect::chooseDataLocation);
    lblDataFullPath_ = new QLabel;
    lblDataFullPath_->setObjectName(QStringLiteral("Lbl_DataFullPath"));
    lblDataFullPath_->setFrameShape(QFrame::StyledPanel);
    lblDataFullPath_->setFrameShadow(QFrame::Sunken);
    lblDataFullPath_->setMinimumWidth(260);
    // An ignored horizontal size lets a long path be cut off instead of widening the dialog; the
    // tooltip shows it whole.
    lblDataFullPath_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    txtName_ = new QLineEdit;
    txtName_->setObjectName(QStringLiteral("txtName"));
    // Filled from the list only: a typed name would reach the import unchecked.
    txtName_->setReadOnly(true);
    auto* lblLogin = new QLabel(data::session().userName);
    lblLogin->setObjectName(QStringLiteral("lblLogin"));
    lblLogin->setMinimumWidth(120);

    optSortName_ = new QRadioButton(QStringLiteral("工事名称順"));
    optSortName_->setObjectName(QStringLiteral("optSort(0)"));
    optSortDate_ = new QRadioButton(QStringLiteral("更新日付順"));
    optSortDate_->setObjectName(QStringLiteral("optSort(1)"));
    // Date order is checked by default, to match the sort refreshProjectList() applies.
    optSortDate_->setChecked(true);
    auto* optSort = new QButtonGroup(this);
    optSort->addButton(optSortName_, 0);
    optSort->addButton(optSortDate_, 1);
    connect(optSort, &QButtonGroup::idClicked, this, &dlgCpDataSelect::sortByOption);

    vaSpread1_ = new ui::SpreadGrid;
    vaSpread1_->setObjectName(QStringLiteral("vaSpread1"));
    vaSpread1_->setColumnCount(3);
    vaSpread1_->setColumnHeader(1, QStringLiteral("工　　事　　名　　称"));
    vaSpread1_->setColumnHeader(2, QStringLiteral("更新日付"));
    vaSpread1_->setColumnHeader(3, QStringLiteral("編集状況"));
    vaSpread1_->setColumnWidth(1, 58);
    vaSpread1_->setColumnWidth(2, 11);
    vaSpread1_->setColumnWidth(3, 24);
    // Every cell is locked, so the grid is only for choosing.
    vaSpread1_->setLocked(ui::CellBlock::everything(), true);
    vaSpread1_->setSelectionStyle(ui::SelectionStyle::SingleRow);
    vaSpread1_->setRowCount(minimumRows);
    vaSpread1_->setMinimumSize(ui::widthForColumns(*vaSpread1_), 360);
    connect(vaSpread1_, &ui::SpreadGrid::activeCellChanged, this,
            &dlgCpDataSelect::showActiveRowName);
    connect(vaSpread1_, &ui::SpreadGrid::headerClicked, this, &dlgCpDataSelect::sortByHeader);
    connect(vaSpread1_, &ui::SpreadGrid::doubleClicked, this, &dlgCpDataSelect::choose);

    auto* cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &dlgCpDataSelect::choose);
    auto* cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->addWidget(ui::buddyLabel(QStringLiteral("データ場所"), imCombo_), 0, 0);
    fields->addWidget(imCombo_, 0, 1);
    fields->addWidget(lblDataFullPath_, 0, 2, 1, 3);
    fields->addWidget(ui::buddyLabel(QStringLiteral("工 事 名 称"), txtName_), 1, 0);
    fields->addWidget(txtName_, 1, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("LOGIN：")), 1, 3, Qt::AlignRight);
    fields->addWidget(lblLogin, 1, 4);
    fields->setColumnStretch(2, 1);

    auto* sorting = new QHBoxLayout;
    sorting->addWidget(new QLabel(QStringLiteral("表示順")));
    sorting->addSpacing(8);
    sorting->addWidget(optSortName_);
    sorting->addWidget(optSortDate_);
    sorting->addStretch(1);
    sorting->addWidget(cmdOK);
    sorting->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addLayout(fields);
    layout->addLayout(sorting);
    layout->addWidget(vaSpread1_, 1);
}

void dlgCpDataSelect::fillDataLocations() {
    locations_ = readDataLocations();
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    imCombo_->clear();
    for (const DataLocation& location : locations_) {
        imCombo_->addItem(closed, location.text, location.key);
        // The depth goes under indentRole, where IndentedItems reads it when painting and sizing.
        imCombo_->setItemData(imCombo_->count() - 1, location.indent, indentRole);
    }
}

void dlgCpDataSelect::chooseDataLocation(int index) {
    if (index < 0 || index >= locations_.size())
        return;
    // Only the shown location has the open folder icon; the one shown before gets the closed icon
    // back.
    if (shownLocation_ >= 0)
        imCombo_->setItemIcon(shownLocation_, style()->standardIcon(QStyle::SP_DirClosedIcon));
    imCombo_->setItemIcon(index, style()->standardIcon(QStyle::SP_DirOpenIcon));
    imCombo_->setCurrentIndex(index);
    shownLocation_ = index;
    const DataLocation& location = locations_[index];
    lblDataFullPath_->setText(location.key);
    lblDataFullPath_->setToolTip(location.key);
    // readProjectList() is given no location, so the location is applied before the list is read.
    applyDataLocation(location);
    refreshProjectList();
}

void dlgCpDataSelect::refreshProjectList() {
    ui::BusyCursor busy;
    vaSpread1_->setRedraw(false);
    // Clears the rows of the location shown before.
    vaSpread1_->clearBlock(ui::CellBlock::everything());
    const auto projects = readProjectList(loaderVersion_, ui::messages());
    // A list that cannot be read shows as no projects.
    const QList<ProjectListEntry> rows = projects.value_or(QList<ProjectListEntry>());
    vaSpread1_->setRowCount(qMax(minimumRows, int(rows.size())));
    for (int row = 1; row <= int(rows.size()); ++row) {
        vaSpread1_->setText(row, nameColumn, rows[row - 1].name);
        vaSpread1_->setText(row, dateColumn, rows[row - 1].updated);
        vaSpread1_->setText(row, 3, rows[row - 1].status);
    }
    // Each refresh sorts newest date first, and by name within the same date.
    vaSpread1_->sort({{dateColumn, Qt::DescendingOrder}, {nameColumn, Qt::AscendingOrder}});
    vaSpread1_->setRedraw(true);
    vaSpread1_->setActiveCell(1, nameColumn);
    showActiveRowName();
}

void dlgCpDataSelect::sortByOption() {
    if (optSortName_->isChecked())
        vaSpread1_->sort({{nameColumn, Qt::AscendingOrder}, {dateColumn, Qt::DescendingOrder}});
    else
        vaSpread1_->sort({{dateColumn, Qt::DescendingOrder}, {nameColumn, Qt::AscendingOrder}});
    // After an option sort, a header click on the name column sorts it descending and one on the
    // date column sorts it ascending. The third column's state is left as it was.
    sortStates_[0] = 1;
    sortStates_[1] = 2;
    showActiveRowName();
}

void dlgCpDataSelect::sortByHeader(int column) {
    if (column < 1 || column > 3)
        return;
    int& state = sortStates_[column - 1];
    // Toggles between 1 and 2, and any other value becomes 1, so ascending.
    state = state == 1 ? 2 : 1;
    vaSpread1_->sort({key(column, state)});
    showActiveRowName();
}

void dlgCpDataSelect::showActiveRowName() {
    // A blank row gives an empty name, which choose() refuses.
    txtName_->setText(vaSpread1_->text(vaSpread1_->activeRow(), nameColumn));
}

void dlgCpDataSelect::choose() {
    // Without an active row or with a blank name, the dialog stays open and chosenName_ is
    // unchanged.
    if (vaSpread1_->activeRow() < 1 || txtName_->text().isEmpty())
        return;
    chosenName_ = txtName_->text();
    accept();
}

} // namespace zelbor::import
