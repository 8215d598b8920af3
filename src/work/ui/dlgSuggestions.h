#pragma once

#include "work/WorkSuggestions.h"

#include <QDialog>

class QDoubleSpinBox;

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::work {

// "ｺｰﾄﾞ候補の一括表示": the best candidate of every uncoded line of the view, one line a row. The
// person ticks the lines to take their candidate — one by one or every line scoring at least a
// value — and may choose another candidate of a line; nothing is ticked at first, so nothing is
// applied without the person's word.
class dlgSuggestions : public QDialog {
    Q_OBJECT
public:
    explicit dlgSuggestions(QList<LineCandidates> lines, QWidget* parent = nullptr);

    // The ticked lines with the candidate each shows.
    QList<AcceptedSuggestion> accepted() const;

    // Ticks every line whose shown candidate scores at least `score`; the others lose the tick.
    void tickFrom(double score);
    // Shows the line's candidate of that rank (from 0).
    void chooseCandidate(int line, int rank);

private:
    void fill();
    void showCandidate(int line);
    void offerCandidates(int row, const QPoint& globalPosition);

    QList<LineCandidates> lines_;
    QList<int> chosenRanks_;
    ui::SpreadGrid* vaSpread1_;
    QDoubleSpinBox* minimumScore_;
};

} // namespace zelbor::work
