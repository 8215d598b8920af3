/*
 * A dialog that collects what a QUELMAR project import needs, runs the import and hands over to
 * the work data editor. The constructor builds the controls and fills the grid of name masters
 * from the master database. request() reads the fields back into an ImportRequest, with the grid's
 * row order as the masters' priority. runImport() runs importProject synchronously between
 * setRunning(true) and setRunning(false). While running_ is set, reject() and closeEvent() refuse
 * to close the window. After a finished import the editor opens and this window closes, deleting
 * itself.
 */
#include "import/ui/ZelborConvDataMain.h"

#include "data/Connections.h"
#include "import/ui/ZelborInput.h"
#include "import/ui/dlgCpDataSelect.h"
#include "text/TextUtil.h"
#include "ui/BusyCursor.h"
#include "ui/Colors.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"
#include "ui/SpreadGrid.h"
#include "ui/WorkingWindows.h"
#include "work/ui/ZelborDataEdit.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelbor::import {

namespace {

// Grid columns are numbered from 1; the code column is hidden and only carries the master's code
// for request().
constexpr int tickColumn = 1;
constexpr int codeColumn = 2;
constexpr int nameColumn = 3;
constexpr int projectNameLength = 80;

// Radio buttons get ids 0, 1, … in the order of texts and are named "name(i)". chosen must be one
// of those ids, because button(chosen) is used without a check.
QButtonGroup* options(QWidget* owner, QGroupBox* frame, const QString& name,
                      const QStringList& texts, int chosen) {
    auto* group = new QButtonGroup(owner);
    auto* layout = new QVBoxLayout(frame);
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i]);
        button->setObjectName(name + QStringLiteral("(%1)").arg(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    group->button(chosen)->setChecked(true);
    return group;
}

QPushButton* button(const QString& name, const QString& text) {
    auto* created = new QPushButton(text);
    created->setObjectName(name);
    // Without auto-default, Enter does not press whichever of these buttons has focus.
    created->setAutoDefault(false);
    return created;
}

void keepPlaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->hide();
}

} // namespace

ZelborConvDataMain::ZelborConvDataMain(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZelborConvDataMain"));
    setWindowTitle(QStringLiteral("QUELMARﾃﾞｰﾀ取込"));
    // CustomizeWindowHint limits the title bar to the hints listed, so there is a close button but
    // no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Paired with Display(), which creates the window with new and keeps no owner.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ui::gothicFont(11.25));
    buildControls();
    fillMasterList();
    setFixedSize(sizeHint());
}

ZelborConvDataMain* ZelborConvDataMain::Display() {
    auto* window = new ZelborConvDataMain;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void ZelborConvDataMain::buildControls() {
    imText1_ = new QLineEdit;
    imText1_->setObjectName(QStringLiteral("ImText1"));
    imText1_->setReadOnly(true);
    // Filled only by chooseProject() from the selection dialog, never typed.
    imText1_->setFocusPolicy(Qt::NoFocus);
    imText1_->setMaxLength(projectNameLength);
    QPalette yellow = imText1_->palette();
    yellow.setColor(QPalette::Base, ui::colorFromBgr(ui::kLightYellowBgr));
    imText1_->setPalette(yellow);
    auto* command1 = button(QStringLiteral("Command1"), QStringLiteral("参照"));
    connect(command1, &QPushButton::clicked, this, &ZelborConvDataMain::chooseProject);
    imText2_ = new QLineEdit;
    imText2_->setObjectName(QStringLiteral("imText2"));

    auto* frame1 = new QGroupBox(QStringLiteral("数量・単位・単価"));
    frame1->setObjectName(QStringLiteral("Frame1"));
    // Ids 0 to 2 here become quantity sets 1 to 3 in request().
    optselunit1_ =
        options(this, frame1, QStringLiteral("optselunit1"),
                {QStringLiteral("数量１・単位１・単価１"), QStringLiteral("数量２・単位２・単価２"),
                 QStringLiteral("数量３・単位３・単価３")},
                0);
    auto* frame2 = new QGroupBox(QStringLiteral("数量小数桁 丸め方法"));
    frame2->setObjectName(QStringLiteral("Frame2"));
    // 四捨五入 (id 1) is chosen by default; the id plus one becomes the QuantityRounding value.
    optselSuu1_ = options(
        this, frame2, QStringLiteral("optselSuu1"),
        {QStringLiteral("切り捨て"), QStringLiteral("四捨五入"), QStringLiteral("切り上げ")}, 1);

    auto* frame7 = new QGroupBox(QStringLiteral("複合単価名称ﾏｽﾀｰ"));
    frame7->setObjectName(QStringLiteral("Frame7"));
    sprd_ = new ui::SpreadGrid;
    sprd_->setObjectName(QStringLiteral("Sprd"));
    sprd_->setColumnCount(3);
    sprd_->setColumnHeader(tickColumn, QStringLiteral("設定"));
    sprd_->setColumnHeader(codeColumn, QStringLiteral("ｺｰﾄﾞ"));
    sprd_->setColumnHeader(nameColumn, QStringLiteral("複合単価名称ﾏｽﾀｰ"));
    sprd_->setColumnType(tickColumn, ui::CellType::CheckBox);
    sprd_->setColumnWidth(tickColumn, 4.5);
    sprd_->setColumnHidden(codeColumn, true);
    sprd_->setColumnWidth(nameColumn, 30);
    // Only the tick column stays editable; names and codes change place only through moveMaster().
    sprd_->setLocked(ui::CellBlock::columns(codeColumn, nameColumn), true);
    sprd_->setSelectionStyle(ui::SelectionStyle::SingleRow);
    sprd_->setMinimumSize(340, 150);
    auto* up = button(QStringLiteral("cmdPriority(0)"), QStringLiteral("↑"));
    auto* down = button(QStringLiteral("cmdPriority(1)"), QStringLiteral("↓"));
    connect(up, &QPushButton::clicked, this, [this] { moveMaster(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveMaster(1); });
    auto* priority = new QVBoxLayout;
    priority->addStretch(1);
    priority->addWidget(up);
    auto* label2 = new QLabel(QStringLiteral("優先順位"));
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setAlignment(Qt::AlignCenter);
    priority->addWidget(label2);
    priority->addWidget(down);
    priority->addStretch(1);
    auto* masters = new QHBoxLayout(frame7);
    masters->addWidget(sprd_, 1);
    masters->addLayout(priority);

    auto* command5 = button(QStringLiteral("Command5"), QStringLiteral("細目名称 取込設定"));
    connect(command5, &QPushButton::clicked, this, &ZelborConvDataMain::editNameSettings);
    auto* command3 = button(QStringLiteral("Command3"), QStringLiteral("OK"));
    connect(command3, &QPushButton::clicked, this, &ZelborConvDataMain::runImport);
    auto* command4 = button(QStringLiteral("Command4"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(command4, &QPushButton::clicked, this, &ZelborConvDataMain::reject);
    for (QPushButton* wide : {command3, command4})
        wide->setMinimumWidth(110);

    pgMsg_ = new QLabel;
    pgMsg_->setObjectName(QStringLiteral("PgMsg"));
    pgBar_ = new QProgressBar;
    pgBar_->setObjectName(QStringLiteral("PgBar"));
    pgBar_->setTextVisible(false);
    // Both start hidden but keep their room in the layout, so the fixed size set in the
    // constructor already allows for them.
    keepPlaceWhenHidden(pgMsg_);
    keepPlaceWhenHidden(pgBar_);

    auto* names = new QGridLayout;
    names->setHorizontalSpacing(10);
    auto* label0 = ui::buddyLabel(QStringLiteral("物件ﾌｧｲﾙ"), command1);
    label0->setObjectName(QStringLiteral("Label1(0)"));
    auto* label1 = ui::buddyLabel(QStringLiteral("変換ﾜｰｸﾌｧｲﾙ"), imText2_);
    label1->setObjectName(QStringLiteral("Label1(1)"));
    names->addWidget(label0, 0, 0);
    names->addWidget(imText1_, 0, 1);
    names->addWidget(command1, 0, 2);
    names->addWidget(label1, 1, 0);
    names->addWidget(imText2_, 1, 1);
    names->setColumnStretch(1, 1);
    names->setColumnMinimumWidth(1, 420);

    auto* left = new QVBoxLayout;
    left->addWidget(frame1);
    left->addWidget(frame2);
    left->addStretch(1);
    left->addWidget(command5);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addWidget(frame7, 1);

    controls_ = new QWidget;
    auto* controlsLayout = new QVBoxLayout(controls_);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(10);
    controlsLayout->addLayout(names);
    controlsLayout->addLayout(middle, 1);

    // The progress takes the room beside the buttons while an import runs.
    auto* progress = new QVBoxLayout;
    progress->setSpacing(2);
    progress->addWidget(pgMsg_);
    progress->addWidget(pgBar_);
    buttonRow_ = new QWidget;
    auto* bottom = new QHBoxLayout(buttonRow_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addLayout(progress, 1);
    bottom->addSpacing(12);
    bottom->addWidget(command3, 0, Qt::AlignBottom);
    bottom->addWidget(command4, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(controls_, 1);
    layout->addWidget(buttonRow_);
}

void ZelborConvDataMain::fillMasterList() {
    const auto masters = readMasterList();
    // When the masters cannot be read, the database errors are shown and the grid stays without
    // rows.
    if (!masters) {
        data::ReportDatabaseErrors(data::masterConnection());
        return;
    }
    sprd_->setRowCount(int(masters->size()));
    // Grid rows start at 1 and the list at 0, hence the row - 1.
    for (int row = 1; row <= int(masters->size()); ++row) {
        const MasterListEntry& master = (*masters)[row - 1];
        sprd_->setChecked(row, tickColumn, master.ticked);
        sprd_->setText(row, codeColumn, QString::number(master.code));
        sprd_->setText(row, nameColumn, master.name);
    }
    // An empty list leaves no active cell, and moveMaster() then does nothing.
    if (!masters->isEmpty())
        sprd_->setActiveCell(1, tickColumn);
}

ImportRequest ZelborConvDataMain::request() const {
    ImportRequest request;
    request.projectName = imText1_->text();
    request.workName = imText2_->text();
    // Rows are read top to bottom, so an order changed with ↑ and ↓ is the priority handed to the
    // import. A code that does not parse gives 0 from toShort().
    for (int row = 1; row <= sprd_->lastDataRow(); ++row)
        request.masters.append(
            {sprd_->text(row, codeColumn).toShort(), sprd_->isChecked(row, tickColumn)});
    request.quantitySet = optselunit1_->checkedId() + 1;
    request.rounding = QuantityRounding(optselSuu1_->checkedId() + 1);
    return request;
}

void ZelborConvDataMain::chooseProject() {
    const QString name = dlgCpDataSelect::Display(this);
    // A blank name means the selection dialog chose nothing, so both fields stay as they were.
    if (text::isBlank(name))
        return;
    imText1_->setText(name);
    // The work name follows the project name only while it is blank, so a name already typed is
    // kept.
    if (text::isBlank(imText2_->text()))
        imText2_->setText(name);
}

// Swaps the text of all three columns between the active row and its neighbour, then moves the
// active cell along. For example, with row 2 active, ↑ swaps rows 2 and 1 and makes row 1 active.
// From row 1, ↑ gives other = 0 and nothing happens; the same holds past the last data row.
void ZelborConvDataMain::moveMaster(int step) {
    const int row = sprd_->activeRow();
    const int other = row + step;
    if (row < 1 || other < 1 || other > sprd_->lastDataRow())
        return;
    for (int column = tickColumn; column <= nameColumn; ++column) {
        const QString text = sprd_->text(row, column);
        sprd_->setText(row, column, sprd_->text(other, column));
        sprd_->setText(other, column, text);
    }
    sprd_->setActiveCell(other, sprd_->activeColumn());
}

void ZelborConvDataMain::editNameSettings() {
    ZelborInput settings(this);
    settings.exec();
}

void ZelborConvDataMain::runImport() {
    ImportOutcome outcome;
    {
        // Set before the import so a close attempt during the run is refused.
        setRunning(true);
        // The braces end the busy cursor and the progress display before the editor opens.
        ui::BusyCursor busy;
        ui::ProgressDisplay display(pgBar_, pgMsg_);
        outcome = importProject(request(), ui::messages(), display.progress());
        setRunning(false);
    }
    // An import that did not finish leaves the dialog open with its settings for another try.
    if (!outcome.finished)
        return;
    // The conversion is done even when the project's record could not be given back: the editor
    // takes the work database's record over, or gives it back when it cannot open.
    if (work::ZelborDataEdit* editor = work::ZelborDataEdit::Display(outcome.workDatabase))
        ui::handOver(*this, *editor);
    // running_ is false again here, so the close goes through and WA_DeleteOnClose deletes the
    // window.
    close();
}

void ZelborConvDataMain::setRunning(bool running) {
    running_ = running;
    controls_->setEnabled(!running);
    // Only the OK and Cancel row is walked; every other control is disabled at once through
    // controls_.
    for (QPushButton* button : buttonRow_->findChildren<QPushButton*>())
        button->setEnabled(!running);
}

// Cancel and Escape both come here and are ignored while the import runs.
void ZelborConvDataMain::reject() {
    if (!running_)
        QDialog::reject();
}

void ZelborConvDataMain::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Ignoring the event keeps the window open when its close button is pressed during an
        // import.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace zelbor::import
