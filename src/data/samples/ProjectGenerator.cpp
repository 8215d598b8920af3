/*
 * Generates a random project of about the requested number of rows, using a std::mt19937 seeded
 * from the options, so the same seed and item texts repeat the same rows. generateProject checks
 * the options, creates and opens the project database, runs Generator inside one transaction and
 * then lists the project. Generator writes rows straight through BreakdownWriter as it goes, with
 * no BreakdownTree: it walks works, then accounts, then summaries, writing the detail rows of each
 * summary first and the summary rows after their children. ok_ and result_.rows are the state that
 * stops generation: the first failed write, or reaching the row target, ends it.
 */
#include "data/samples/ProjectGenerator.h"

#include "data/Session.h"
#include "data/samples/SampleProjects.h"

#include <QSet>
#include <random>

namespace zelbor::data::samples {
namespace {

using Amounts = std::array<Money, 3>;

constexpr qint16 lastDetailPosition = 950; // leaves room below the 999 limit for totals

// The literals are UTF-8 source text, decoded here to QString.
QStringList utf8List(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// These lists feed pick(), and the first eight works take workNames() in order.
const QStringList& workNames() {
    static const QStringList names =
        utf8List({"建築工事", "電気設備工事", "機械設備工事", "昇降機設備工事", "外構工事",
                  "解体工事", "植栽工事", "給排水衛生設備工事"});
    return names;
}
const QStringList& accountNames() {
    static const QStringList names = utf8List(
        {"直接仮設工事", "土工事", "地業工事", "鉄筋工事", "コンクリート工事", "型枠工事",
         "鉄骨工事", "防水工事", "石工事", "タイル工事", "木工事", "屋根及びとい工事", "金属工事",
         "左官工事", "建具工事", "塗装工事", "内装工事", "ユニット及びその他工事"});
    return names;
}
const QStringList& summaryNames() {
    static const QStringList names = utf8List(
        {"基礎", "地下１階", "１階", "２階", "３階", "屋上", "外部", "共用部", "塔屋", "外構"});
    return names;
}
const QStringList& itemNames() {
    static const QStringList names = utf8List({"コンクリート打設",
                                               "型枠組立",
                                               "鉄筋加工組立",
                                               "墨出し",
                                               "ｱﾝｶｰﾎﾞﾙﾄ",
                                               "ウレタン塗膜防水",
                                               "軽量鉄骨天井下地",
                                               "軽量鉄骨壁下地",
                                               "石膏ボード張り",
                                               "合成樹脂エマルション塗装",
                                               "ﾀﾞｸﾄ",
                                               "冷媒配管",
                                               "ケーブルラック",
                                               "照明器具取付",
                                               "外部足場",
                                               "仮囲い",
                                               "養生",
                                               "清掃片付け",
                                               "産業廃棄物運搬処分",
                                               "長尺塩ビシート張り",
                                               "システム天井",
                                               "間仕切壁",
                                               "アルミニウム製建具",
                                               "ステンレス製手摺",
                                               "押出成形セメント板",
                                               "ﾌﾛｱｰﾀｲﾙ"});
    return names;
}
const QStringList& lowerNames() {
    static const QStringList names =
        utf8List({"既製品", "現場加工", "ｺﾝｸﾘｰﾄ面", "ＡＬＣ面", "見切共", "材工共"});
    return names;
}
const QStringList& partNames() {
    static const QStringList names =
        utf8List({"１階", "２階", "屋上", "地下１階機械室天井", "共用廊下", "外部", "階段室"});
    return names;
}
const QStringList& units() {
    static const QStringList names = utf8List(
        {"ｍ", "ｍ2", "ｍ3", "ｔ", "kg", "本", "箇所", "式", "台", "個", "枚", "人", "日"});
    return names;
}

// QString::number yields ASCII digits, and each becomes its full-width form from U+FF10 on, so 12
// gives "１２". A minus sign is left as it is.
QString fullWidthNumber(qint64 number) {
    QString text = QString::number(number);
    for (QChar& c : text) {
        if (c.isDigit())
            c = QChar(c.unicode() - u'0' + 0xFF10);
    }
    return text;
}

Amounts amountsOf(const BreakdownRow& row) {
    return {row.sets[0].amount, row.sets[1].amount, row.sets[2].amount};
}

void add(Amounts& sum, const Amounts& more) {
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] = sum[i] + more[i];
}

// The largest unit price the import's check lets pass is one below this.
const Money priceLimit = Money::fromInteger(1'000'000'000);

// Both bounds are strict in each of the three sets: 999999999 passes, and 1000000000 or
// -1000000000 fails.
bool withinPriceLimit(const Amounts& amounts) {
    return std::all_of(amounts.begin(), amounts.end(), [](const Money& amount) {
        return amount < priceLimit && -amount < priceLimit;
    });
}

// Only the amounts change; quantity and unit price stay as the row had them.
void setTotal(BreakdownRow& row, const Amounts& amounts) {
    for (std::size_t i = 0; i < row.sets.size(); ++i)
        row.sets[i].amount = amounts[i];
}

// One generation run. The random sequence, the row counter and the sticky ok_ flag are shared by
// every step, so the order of the random calls decides the rows produced.
class Generator {
public:
    Generator(const GeneratorOptions& options, QList<ItemText> masters, BreakdownWriter& writer)
        : options_(options), masters_(std::move(masters)), writer_(writer), random_(options.seed) {
        // The mean number of detail iterations per summary: 100000 rows gives 60, and 5000 rows
        // gives 3, which is clamped up to 10.
        meanDetails_ = std::clamp<qint64>(options.rows / 1650, 10, 600);
    }

    bool run() {
        const HierarchyKey top;
        // full() is tested only at the start of each loop. A detail level once started is
        // finished, and the summary rows above it are still written, so the final count can pass
        // options_.rows.
        for (qint16 work = 1; work <= 99 && !full(); ++work) {
            const HierarchyKey key = top.child(work);
            Amounts sum{};
            // Each work has 3 to 8 accounts, and each account has 2 to 6 summaries.
            const int accounts = 3 + below(6);
            for (qint16 account = 1; account <= accounts && !full(); ++account) {
                const HierarchyKey accountKey = key.child(account);
                Amounts accountSum{};
                const int summaries = 2 + below(5);
                for (qint16 summary = 1; summary <= summaries && !full(); ++summary) {
                    const HierarchyKey summaryKey = accountKey.child(summary);
                    const Amounts level = detailLevel(summaryKey);
                    if (!writeSummary(summaryKey, summary, summaryName(), level))
                        return false;
                    add(accountSum, level);
                }
                if (!writeSummary(accountKey, account, pick(accountNames()), accountSum))
                    return false;
                add(sum, accountSum);
            }
            // Works past the named ones reuse a random name with the full-width work number, for
            // example work 12 gives the name followed by "（１２工区）".
            const QString name = work <= workNames().size()
                                     ? workNames()[work - 1]
                                     : pick(workNames()) + QStringLiteral("（") +
                                           fullWidthNumber(work) + QStringLiteral("工区）");
            if (!writeSummary(key, work, name, sum))
                return false;
        }
        return ok_;
    }

    const GeneratedProject& result() const { return result_; }

private:
    // n must be positive; the result is 0 to n − 1.
    int below(int n) { return static_cast<int>(random_() % static_cast<quint32>(n)); }
    // A percent of 0 is never true, and 100 is always true.
    bool chance(int percent) { return below(100) < percent; }
    const QString& pick(const QStringList& list) {
        return list[below(static_cast<int>(list.size()))];
    }
    bool full() const { return !ok_ || result_.rows >= options_.rows; }

    QString summaryName() {
        return chance(70) ? pick(summaryNames())
                          : pick(summaryNames()) + QStringLiteral("・") + pick(summaryNames());
    }

    // The parent key is the own key with its own level's entry zeroed, so path (2, 3, 5) at level
    // 3 has parent key (2, 3, 0). ownKey.level must be at least 1.
    bool write(BreakdownRow& row, const HierarchyKey& ownKey, qint16 position) {
        row.ownKey = ownKey;
        row.parentKey = ownKey;
        row.parentKey.path[ownKey.level - 1] = 0;
        row.setPosition(position);
        // After a failure the writer is no longer called, but rows are still counted.
        ok_ = ok_ && writer_.write(row);
        ++result_.rows;
        return ok_;
    }

    bool writeSummary(const HierarchyKey& key, qint16 position, const QString& name,
                      const Amounts& amounts) {
        // The code is the position padded to 2 digits at level 1 and 3 digits below that, so
        // position 7 gives "07" for a work and "007" for an account.
        const QString code =
            QString::number(position).rightJustified(key.level == 1 ? 2 : 3, QLatin1Char('0'));
        BreakdownRow row = summaryRow(key.level, name, code);
        row.childLevel = static_cast<quint8>(key.level + 1);
        // Works and accounts have summary rows below them, and level 3 summaries have detail rows.
        row.childKind = key.level < 3 ? QStringLiteral("S") : QStringLiteral("M");
        setLumpSum(row, amounts);
        return write(row, key, position);
    }

    // A synthetic item, or one of the masters' texts.
    ItemText itemText(bool& fromMasters) {
        // The share roll happens only when masters exist, so an empty master list also changes the
        // later random sequence.
        fromMasters = !masters_.isEmpty() && chance(options_.masterSharePercent);
        if (fromMasters) {
            ++result_.fromMasters;
            return masters_[below(static_cast<int>(masters_.size()))];
        }
        ItemText text;
        // Synthetic texts always have 名称上 and a unit. 名称下 appears 25 % of the time, 部位名 15 %, and
        // one of three 摘要 forms three times in four. specThird stays empty.
        text.nameUpper = pick(itemNames());
        if (chance(25))
            text.nameLower = pick(lowerNames());
        if (chance(15))
            text.partName = pick(partNames());
        switch (below(4)) {
        case 0:
            // Thickness runs 5 to 204; W runs 300 to 2200 and H 600 to 3000 in steps of 100; φ
            // runs 15 to 310 in steps of 5.
            text.specUpper =
                QStringLiteral("厚さ") + fullWidthNumber(5 + below(200)) + QStringLiteral("ｍｍ");
            break;
        case 1:
            text.specUpper = QStringLiteral("Ｗ") + fullWidthNumber(300 + 100 * below(20)) +
                             QStringLiteral("×Ｈ") + fullWidthNumber(600 + 100 * below(25));
            break;
        case 2:
            text.specUpper = QStringLiteral("φ") + fullWidthNumber(15 + 5 * below(60));
            text.specLower = chance(50) ? QStringLiteral("ＳＵＳ３０４") : QStringLiteral("ＳＧＰ");
            break;
        default:
            break;
        }
        text.unit = pick(units());
        return text;
    }

    Money quantity(quint8& decimals) {
        const int roll = below(10);
        // Half the quantities have no decimals, 20 % have one, 20 % two and 10 % three.
        decimals = roll < 5 ? 0 : roll < 7 ? 1 : roll < 9 ? 2 : 3;
        qint64 step = 1; // ten-thousandths of the last decimal place
        for (int i = decimals; i < 4; ++i)
            step *= 10;
        // step is 10^(4 − decimals) Money units, and the quantity is a multiple of step from one
        // step up to 2000.
        return Money::fromUnits((1 + below(2000 * static_cast<int>(Money::scale / step))) * step);
    }

    BreakdownRow itemRow(const ItemText& text) {
        quint8 decimals = 0;
        const Money amount = quantity(decimals);
        ++result_.details;
        // Prices are normally 100 to 200000 in hundreds. With outOfRangePrices, about one row in
        // 200 gets a price of priceLimit up to priceLimit + 999999, which withinPriceLimit
        // rejects. The two chance rolls are spent only when the option is on.
        const Money price = options_.outOfRangePrices && chance(1) && chance(50)
                                ? priceLimit + Money::fromInteger(below(1000000))
                                : Money::fromInteger(100 * (1 + below(2000)));
        return detailRow(text, amount, decimals, price);
    }

    // A row continuing the 摘要 lines of a synthetic item now and then.
    std::optional<BreakdownRow> continuation(const ItemText& text, bool fromMasters) {
        // A master text's third line always produces a continuation row. Other master texts never
        // do, and synthetic texts do 10 % of the time.
        if (!text.specThird.isEmpty())
            return specificationRow(text.specThird);
        if (fromMasters || !chance(10))
            return std::nullopt;
        return chance(50)
                   ? specificationRow(QStringLiteral("材工共"))
                   : specificationRow(QStringLiteral("ｺｰｷﾝｸﾞ共"), QStringLiteral("搬入費別途"));
    }

    // Writes the detail rows below a summary row; the sum of their amounts.
    Amounts detailLevel(const HierarchyKey& parent) {
        Amounts whole{};
        Amounts sinceSubtotal{};
        qint16 number = 0;
        qint16 position = 0;
        auto next = [&](BreakdownRow row) {
            ++position;
            write(row, parent.child(++number), position);
        };
        // The count of iterations runs from meanDetails_/2 to meanDetails_/2 + meanDetails_ − 1,
        // so a mean of 60 gives 30 to 89. Blank rows, subtotals and continuations each use up
        // positions.
        const int count =
            static_cast<int>(meanDetails_ / 2 + below(static_cast<int>(meanDetails_)));
        for (int i = 0; i < count && position < lastDetailPosition && ok_; ++i) {
            if (chance(8))
                position = static_cast<qint16>(position + 1 + below(2)); // a gap in 出力順
            // Rolls 0–2 give a blank row and 3–4 a subtotal, except on the first iteration. Below
            // 8 the row is a separate-sheet parent, including rolls 3–4 on the first iteration,
            // and the rest are plain items.
            const int roll = below(100);
            if (roll < 3) {
                next(blankRow());
                continue;
            }
            if (roll < 5 && i > 0) {
                BreakdownRow subtotal = totalRow(QStringLiteral("S"), QStringLiteral("小計"));
                setTotal(subtotal, sinceSubtotal);
                sinceSubtotal = Amounts{};
                next(std::move(subtotal));
                continue;
            }
            bool fromMasters = false;
            ItemText text;
            BreakdownRow row =
                roll < 8 ? separateSheetParent(parent.child(number + 1), text, fromMasters)
                         : itemRow(text = itemText(fromMasters));
            add(whole, amountsOf(row));
            add(sinceSubtotal, amountsOf(row));
            next(std::move(row));
            if (auto more = continuation(text, fromMasters))
                next(std::move(*more));
        }
        // Every detail level ends with a "T" total of all its rows' amounts, which is also what
        // the summary above receives.
        BreakdownRow total = totalRow(QStringLiteral("T"), QStringLiteral("計"));
        setTotal(total, whole);
        next(std::move(total));
        return whole;
    }

    // A detail row of one 式 whose separate sheet is written below it at once.
    BreakdownRow separateSheetParent(const HierarchyKey& key, ItemText& text, bool& fromMasters) {
        Amounts sum{};
        // Each sheet has 2 to 8 rows. Continuation rows go through next as well, so they also get
        // kind "B".
        const int count = 2 + below(7);
        qint16 number = 0;
        auto next = [&](BreakdownRow& row) {
            row.kind = QStringLiteral("B");
            ++number;
            write(row, key.child(number), number);
        };
        for (int i = 0; i < count && ok_; ++i) {
            bool sheetFromMasters = false;
            const ItemText sheetText = itemText(sheetFromMasters);
            BreakdownRow row = itemRow(sheetText);
            // The parent's unit price is the sheet's sum; a user could not have entered more.
            Amounts withRow = sum;
            add(withRow, amountsOf(row));
            // The first sheet row is always kept. A later row that would push any set's sum to the
            // limit ends the sheet, unless out-of-range prices are wanted.
            if (i > 0 && !options_.outOfRangePrices && !withinPriceLimit(withRow))
                break;
            sum = withRow;
            next(row);
            if (auto more = continuation(sheetText, sheetFromMasters))
                next(*more);
        }
        text = itemText(fromMasters);
        text.unit = QStringLiteral("式");
        // The parent is drawn after its sheet, so its texts follow the sheet's in the random
        // sequence. setLumpSum replaces its random quantity and prices but keeps the decimals
        // drawn for them.
        BreakdownRow parent = itemRow(text);
        parent.childLevel = static_cast<quint8>(key.level + 1);
        parent.childKind = QStringLiteral("B");
        parent.sheetTitle = text.nameUpper;
        setLumpSum(parent, sum);
        return parent;
    }

    const GeneratorOptions& options_;
    QList<ItemText> masters_;
    BreakdownWriter& writer_;
    std::mt19937 random_;
    qint64 meanDetails_ = 10;
    GeneratedProject result_;
    bool ok_ = true;
};

} // namespace

QList<ItemText> conversionMasterTexts() {
    Connection master;
    QList<ItemText> texts;
    if (master.open(session().serverName, names::conversionMaster)) {
        auto query = master.select(QStringLiteral(
            "SELECT R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR摘要1, "
            "R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位 FROM 変換TBL "
            "ORDER BY R3_分類コード, R3_RIBCコード, R3_QUELMAR名称12, R3_QUELMAR名称22, "
            "R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2"));
        QSet<QString> seen;
        while (query && query->next()) {
            ItemText text{query->value(0).toString(), query->value(1).toString(),
                          query->value(2).toString(), query->value(3).toString(),
                          query->value(4).toString(), query->value(5).toString(),
                          query->value(6).toString()};
            // The seven texts are joined with the control character U+001F, so different splits of
            // the same characters do not collide. Only the first of each set of equal texts is
            // kept, in query order.
            const QString key =
                QStringList{text.partName,  text.nameUpper, text.nameLower, text.specUpper,
                            text.specLower, text.specThird, text.unit}
                    .join(QChar(0x1F));
            if (!seen.contains(key)) {
                seen.insert(key);
                texts.append(text);
            }
        }
    }
    // A failed open, a failed query or an empty table all fall back to sampleMasterTexts().
    return texts.isEmpty() ? sampleMasterTexts() : texts;
}

std::optional<GeneratedProject> generateProject(const GeneratorOptions& options, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<GeneratedProject> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The options are checked before anything is created on the server.
    if (options.rows < 1 || options.rows > maximumGeneratedRows)
        return fail(QStringLiteral("the number of rows must be 1 to %1").arg(maximumGeneratedRows));
    if (options.masterSharePercent < 0 || options.masterSharePercent > 100)
        return fail(QStringLiteral("the master share must be 0 to 100 percent"));
    const auto folder = dataFolderFor(options.subfolder);
    if (!folder)
        return fail(QStringLiteral("not a folder name below the data folder: ") +
                    options.subfolder);
    QString why;
    // The database must exist before it can be opened for writing rows.
    if (!createProjectDatabase(options.name, *folder, &why))
        return fail(why);
    Connection project;
    if (!project.open(session().serverName, session().projectDatabase(options.name)))
        return fail(project.errors().isEmpty() ? QString() : project.errors().first().description);

    BreakdownWriter writer(project);
    Generator generator(options, options.masterTexts.value_or(conversionMasterTexts()), writer);
    // When the transaction does not start, the generator never runs. A failed row or a failed
    // commit rolls back every row written.
    if (!project.transaction() || !generator.run() || !project.commit()) {
        const QString failure = writer.error();
        project.rollback();
        return fail(failure);
    }
    const QDateTime updated =
        options.updated.isValid() ? options.updated : QDateTime::currentDateTime();
    // The project is listed only after its rows are committed.
    if (!listProject(options.name, updated, *folder, &why))
        return fail(why);
    return generator.result();
}

} // namespace zelbor::data::samples
