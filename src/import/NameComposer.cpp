/*
 * Composes the RIBC names of a row. Each part is first prepared by the blank setting, then cut
 * into lines of a fixed byte width. The name type then lays the lines out: each part on its own
 * lines, the part name apart from the joined upper and lower names, or all three joined. Only the
 * first six detail lines are kept. Summary names take one of three layouts over at most three
 * lines.
 */
#include "import/NameComposer.h"

#include "text/TextUtil.h"

namespace zelbor::import {
namespace {

enum class Blanks { TrailingOnly, RemoveAll };

// RemoveAll trims and then removes every space inside; TrailingOnly strips only trailing blanks
// and leaves leading ones.
QString prepared(const QString& part, Blanks blanks) {
    return blanks == Blanks::RemoveAll ? text::RemoveSpaces(text::TrimSpaces(part))
                                       : text::trimTrailingBlanks(part);
}

struct Parts {
    QString partName;
    QString upper;
    QString lower;
};

Parts preparedParts(const QString& partName, const QString& upper, const QString& lower,
                    Blanks blanks) {
    return {prepared(partName, blanks), prepared(upper, blanks), prepared(lower, blanks)};
}

// Each part starts a new line. For example, a 4-byte part name, a 20-byte upper name and an empty
// lower name give 1 + 2 + 0 = 3 lines.
QStringList apart(const Parts& parts) {
    return cutIntoLines(parts.partName, detailLineWidth) +
           cutIntoLines(parts.upper, detailLineWidth) + cutIntoLines(parts.lower, detailLineWidth);
}

QStringList partNameApart(const Parts& parts) {
    return cutIntoLines(parts.partName, detailLineWidth) +
           cutIntoLines(parts.upper + parts.lower, detailLineWidth);
}

QStringList joined(const Parts& parts) {
    return cutIntoLines(parts.partName + parts.upper + parts.lower, detailLineWidth);
}

// Lines beyond six are dropped, and missing ones stay empty.
DetailName firstSix(const QStringList& lines) {
    DetailName name;
    for (qsizetype i = 0; i < qsizetype(name.size()) && i < lines.size(); ++i)
        name[i] = lines[i];
    return name;
}

} // namespace

QStringList cutIntoLines(const QString& text, int width) {
    QStringList lines;
    QString rest = text;
    QString head;
    QString tail;
    // Loops for as long as SplitAnsiAt makes a cut. A remaining empty text adds no line, so an
    // empty input gives an empty list.
    while (text::SplitAnsiAt(rest, static_cast<qint16>(width), head, tail)) {
        lines.append(head);
        rest = tail;
    }
    if (!rest.isEmpty())
        lines.append(rest);
    return lines;
}

DetailName composeDetailName(const QString& partName, const QString& upperName,
                             const QString& lowerName, const NameImportSettings& settings) {
    // Only blanks 1 removes spaces here; 0 and 2 both strip trailing blanks only.
    const Blanks blanks = settings.blanks == 1 ? Blanks::RemoveAll : Blanks::TrailingOnly;
    const Parts parts = preparedParts(partName, upperName, lowerName, blanks);
    switch (settings.nameType) {
    case 1:
        return firstSix(apart(parts));
    case 2:
        return firstSix(partNameApart(parts));
    case 3:
        return firstSix(joined(parts));
    default:
        break;
    }
    // Joined only when the name would not fit the three lines of a RIBC detail name.
    const QStringList lines = settings.nameType2 == 1 ? apart(parts) : partNameApart(parts);
    if (lines.size() <= 3)
        return firstSix(lines);
    const Blanks longBlanks = settings.blanks == 0 ? Blanks::TrailingOnly : Blanks::RemoveAll;
    return firstSix(joined(preparedParts(partName, upperName, lowerName, longBlanks)));
}

SummaryName composeSummaryName(const QString& partName, const QString& specification,
                               const NameImportSettings& settings) {
    const Blanks blanks = settings.summaryBlanks == 1 ? Blanks::RemoveAll : Blanks::TrailingOnly;
    const QString part = prepared(partName, blanks);
    const QString spec = prepared(specification, blanks);
    SummaryName name;
    switch (settings.summaryName) {
    case 1:
        // With an empty part name the specification moves up to the first line.
        if (part.isEmpty()) {
            name[0] = spec;
        } else {
            name[0] = part;
            name[1] = spec;
        }
        return name;
    case 2:
        // When the joined text needs no cut, it all goes to the first line.
        if (!text::SplitAnsiAt(part + spec, summaryLineWidth, name[0], name[1]))
            name[0] = part + spec;
        return name;
    default:
        // Any other setting uses the part name alone and drops the specification.
        name[0] = part;
        return name;
    }
}

} // namespace zelbor::import
