/*
 * Modal dialog with one grid row per entry of lines_. chosenRanks_ holds, for each line, the rank
 * of the candidate that line shows, and every line starts at rank 0. Right-click or double-click
 * opens a menu of that line's ranked candidates; picking one updates chosenRanks_, redraws the row
 * and ticks it. accepted reads the ticks and chosenRanks_ together and returns each ticked line's
 * first row with the entry it shows.
 */
#include "work/ui/dlgSuggestions.h"

#include "ui/SpreadGrid.h"

#include <QCursor>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelbor::work {

namespace {

// Grid columns counted from 1; grid row n shows lines_[n - 1].
constexpr int tickColumn = 1;
constexpr int lineColumn = 2;
constexpr int unitColumn = 3;
constexpr int scoreColumn = 4;
constexpr int candidateColumn = 5;
constexpr int candidateUnitColumn = 6;
constexpr int codeColumn = 7;

QPushButton* button(const char* name, const QString& caption) {
    auto* pushButton = new QPushButton(caption);
    pushButton->setObjectName(QString::fromLatin1(name));
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

dlgSuggestions::dlgSuggestions(QList<LineCandidates> lines, QWidget* parent)
    : QDialog(parent), lines_(std::move(lines)), chosenRanks_(lines_.size(), 0) {
    setObjectName(QStringLiteral("dlgSuggestions"));
    setWindowTitle(QStringLiteral("ｺｰﾄﾞ候補の一括表示"));
    setModal(true);

    vaSpread1_ = new ui::SpreadGrid;
    vaSpread1_->setObjectName(QStringLiteral("vaSpread1"));
    const struct {
        QString header;
        double width;
    } columns[] = {{QStringLiteral("適用"), 4},
                   {QStringLiteral("QUELMAR 名称／摘要"), 34},
                   {QStringLiteral("単位"), 5},
                   {QStringLiteral("ｽｺｱ"), 6},
                   {QStringLiteral("RIBC 候補（右ｸﾘｯｸで他の候補）"), 40},
                   {QStringLiteral("単位"), 5},
                   {QStringLiteral("ｺｰﾄﾞ"), 30}};
    vaSpread1_->setColumnCount(int(std::size(columns)));
    // Grid columns start at 1 while the table starts at 0, hence columns[column - 1].
    for (int column = 1; column <= int(std::size(columns)); ++column) {
        vaSpread1_->setColumnHeader(column, columns[column - 1].header);
        vaSpread1_->setColumnWidth(column, columns[column - 1].width);
    }
    vaSpread1_->setColumnType(tickColumn, ui::CellType::CheckBox);
    vaSpread1_->setSelectionStyle(ui::SelectionStyle::Rows);
    // A right-click brings its own position; a double-click has none, so the menu opens at the
    // mouse cursor.
    connect(vaSpread1_, &ui::SpreadGrid::rightClicked, this,
            [this](int row, int, const QPoint& position) { offerCandidates(row, position); });
    connect(vaSpread1_, &ui::SpreadGrid::doubleClicked, this,
            [this](int row, int) { offerCandidates(row, QCursor::pos()); });

    minimumScore_ = new QDoubleSpinBox;
    minimumScore_->setObjectName(QStringLiteral("spnScore"));
    minimumScore_->setRange(0, 1);
    minimumScore_->setDecimals(2);
    minimumScore_->setSingleStep(0.05);
    minimumScore_->setValue(0.9);
    auto* tickAbove = button("cmdSelectAbove", QStringLiteral("以上を選択"));
    connect(tickAbove, &QPushButton::clicked, this, [this] { tickFrom(minimumScore_->value()); });
    auto* untick = button("cmdClear", QStringLiteral("選択解除"));
    // tickFrom(2) keeps a tick only on a score of 2 or more, so every score inside the spin box's
    // 0–1 range loses its tick.
    connect(untick, &QPushButton::clicked, this, [this] { tickFrom(2); });

    auto* apply = button("cmdApply", QStringLiteral("適用"));
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = button("cmdCancel", QStringLiteral("ｷｬﾝｾﾙ"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* scoreRow = new QHBoxLayout;
    scoreRow->addWidget(new QLabel(QStringLiteral("ｽｺｱ")));
    scoreRow->addWidget(minimumScore_);
    scoreRow->addWidget(tickAbove);
    scoreRow->addWidget(untick);
    scoreRow->addStretch(1);
    scoreRow->addWidget(apply);
    scoreRow->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    // The count is lines_.size(), which is also the number of grid rows.
    layout->addWidget(new QLabel(
        QStringLiteral("ｺｰﾄﾞのない明細 %1 件に候補があります。適用する明細にﾁｪｯｸを付けて下さい。")
            .arg(lines_.size())));
    layout->addWidget(vaSpread1_, 1);
    layout->addLayout(scoreRow);
    fill();
    resize(1180, 520);
}

void dlgSuggestions::fill() {
    // Redraw is switched off while the rows are written, so the grid repaints once at the end.
    vaSpread1_->setRedraw(false);
    vaSpread1_->setRowCount(int(lines_.size()));
    for (int line = 0; line < lines_.size(); ++line) {
        const int row = line + 1;
        // Every row starts unticked.
        vaSpread1_->setChecked(row, tickColumn, false);
        vaSpread1_->setText(row, lineColumn, quelmarTexts(lines_[line].line));
        vaSpread1_->setText(row, unitColumn, lines_[line].line.texts.unit.trimmed());
        showCandidate(line);
    }
    // Locking every column from lineColumn to codeColumn leaves only the tick column editable.
    vaSpread1_->setLocked(ui::CellBlock::columns(lineColumn, codeColumn), true);
    vaSpread1_->setRedraw(true);
}

void dlgSuggestions::showCandidate(int line) {
    const suggest::RankedEntry& candidate = lines_[line].ranked[chosenRanks_[line]];
    // The score is shown with three decimals; for example, 0.9 is shown as "0.900".
    vaSpread1_->setText(line + 1, scoreColumn, QString::number(candidate.score, 'f', 3));
    vaSpread1_->setText(line + 1, candidateColumn, ribcTexts(candidate.entry));
    vaSpread1_->setText(line + 1, candidateUnitColumn, candidate.entry.unit.trimmed());
    vaSpread1_->setText(line + 1, codeColumn, candidate.entry.code);
}

void dlgSuggestions::chooseCandidate(int line, int rank) {
    // An out-of-range line or rank is ignored, and the row keeps what it shows.
    if (line < 0 || line >= lines_.size() || rank < 0 || rank >= lines_[line].ranked.size())
        return;
    chosenRanks_[line] = rank;
    showCandidate(line);
}

void dlgSuggestions::tickFrom(double score) {
    // The comparison uses the candidate each row currently shows, not the top one. With a
    // threshold of 0.9, a line whose rank 0 scores 0.95 but which shows rank 2 at 0.6 loses its
    // tick.
    for (int line = 0; line < lines_.size(); ++line)
        vaSpread1_->setChecked(line + 1, tickColumn,
                               lines_[line].ranked[chosenRanks_[line]].score >= score);
}

void dlgSuggestions::offerCandidates(int row, const QPoint& globalPosition) {
    const int line = row - 1;
    if (line < 0 || line >= lines_.size())
        return;
    QMenu menu(this);
    const auto& ranked = lines_[line].ranked;
    for (int rank = 0; rank < ranked.size(); ++rank) {
        QAction* action = menu.addAction(describeCandidate(ranked[rank]));
        action->setCheckable(true);
        // The rank the row shows now appears checked in the menu.
        action->setChecked(rank == chosenRanks_[line]);
        // Picking a candidate also ticks its row, so the choice is applied without a second step.
        connect(action, &QAction::triggered, this, [this, line, rank] {
            chooseCandidate(line, rank);
            vaSpread1_->setChecked(line + 1, tickColumn, true);
        });
    }
    // exec blocks until a candidate is picked or the menu is dismissed; the menu is local, so it
    // and its actions are gone when this returns.
    menu.exec(globalPosition);
}

QList<AcceptedSuggestion> dlgSuggestions::accepted() const {
    // The result follows the order of lines_; firstRow tells the caller which record each entry is
    // for.
    QList<AcceptedSuggestion> ticked;
    for (int line = 0; line < lines_.size(); ++line)
        if (vaSpread1_->isChecked(line + 1, tickColumn))
            ticked.append(
                {lines_[line].line.firstRow, lines_[line].ranked[chosenRanks_[line]].entry});
    return ticked;
}

} // namespace zelbor::work
