/*
 * Builds a synthetic name master and the detail lines an estimator might type, for suggestion
 * benchmarks. generateMaster picks a category from categories(), draws a part, a base, an optional
 * operation, one to three specification words and a unit, and rejects combinations it has already
 * made. It stores the RIBC texts in full-width form together with one or two QUELMAR-style
 * conversions. generateLines starts each line from an entry's RIBC texts or from one of its
 * conversions, then applies one to three random perturbations. All randomness comes from the
 * caller's mt19937, so a seed reproduces the data with the same standard library.
 */
#include "SuggestData.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace zelbor::bench {
namespace {

// Each entry of specSlots is a list of alternatives for one specification line. An entry uses at
// most three slots, and picks one word from each.
struct Category {
    QStringList parts; // may be empty
    QStringList bases;
    QStringList operations; // may be empty
    std::vector<QStringList> specSlots;
    QStringList units;
};

// Splits on ASCII spaces and skips empty parts, so doubled spaces inside the literals add no empty
// words.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The range includes both ends. For example, sizes("Fc=", 18, 42, 3, "") yields Fc=18, Fc=21, … up
// to Fc=42, nine values.
QStringList sizes(const char* prefix, int from, int to, int step, const char* suffix) {
    QStringList list;
    for (int value = from; value <= to; value += step)
        list.append(QString::fromUtf8(prefix) + QString::number(value) + QString::fromUtf8(suffix));
    return list;
}

// 11 widths (600 to 3600) times 7 heights (600 to 2400) give 77 opening sizes.
QStringList openings() {
    QStringList list;
    for (int w = 600; w <= 3600; w += 300)
        for (int h = 600; h <= 2400; h += 300)
            list.append(QStringLiteral("W%1xH%2").arg(w).arg(h));
    return list;
}

const std::vector<Category>& categories() {
    // The static list is built once, on the first call, and shared by every later call.
    static const std::vector<Category> list = {
        {words("基礎 地中梁 柱 梁 壁 スラブ 階段 土間"),
         words("普通コンクリート 軽量コンクリート 土間コンクリート 捨てコンクリート "
               "高流動コンクリート"),
         words("打設 ポンプ打設 打込み"),
         {sizes("Fc=", 18, 42, 3, ""), words("スランプ15 スランプ18 スランプ21"),
          words("普通ポルトランドセメント 高炉セメントB種 早強ポルトランドセメント"),
          words("粗骨材20mm 粗骨材25mm 粗骨材40mm")},
         words("ｍ3")},
        {words("基礎 柱 梁 壁 スラブ 階段"),
         words("異形鉄筋 鉄筋 溶接金網 スパイラル筋"),
         words("加工組立 加工 組立 運搬 圧接"),
         {words("SD295A SD345 SD390 SD490"), words("D10 D13 D16 D19 D22 D25 D29 D32 D35"),
          words("ガス圧接 機械式継手 重ね継手")},
         words("ｔ 箇所")},
        {words("基礎 地中梁 柱 梁 壁 スラブ 階段 庇 パラペット"),
         words("普通合板型枠 打放し型枠 化粧打放し型枠 ラス型枠 デッキプレート型枠"),
         words("組立 解体 転用"),
         {words("コンパネ12mm 塗装合板 合板15mm"), words("階高3.5m以下 階高4.5m以下 階高5.5m以下"),
          words("面木共 セパ共 剥離剤共")},
         words("ｍ2")},
        {words("屋根 屋上 バルコニー 庇 地下外壁 浴室"),
         words("アスファルト防水 改質アスファルト防水 シート防水 ウレタン塗膜防水 FRP防水"),
         words("密着工法 絶縁工法 断熱工法"),
         {words("A-1 A-2 B-1 B-2 C-1 D-1 E-1 S-1 X-1 X-2"), sizes("厚", 1, 5, 1, "mm"),
          words("露出仕上 保護仕上 押えコンクリート共 脱気装置共")},
         words("ｍ2 ｍ")},
        {words("外壁 内壁 天井 鉄骨 鋼製建具 木部 手摺"),
         words("合成樹脂エマルションペイント塗り アクリル樹脂塗料塗り 錆止め塗装 "
               "フッ素樹脂塗料塗り オイルステイン塗り 多彩模様塗装"),
         {},
         {words("EP AEP SOP DP UE NAD"), words("2回塗り 3回塗り 下塗り1回"),
          words("素地ごしらえ共 パテかい共 ケレン3種 ケレン4種")},
         words("ｍ2 ｍ")},
        {words("床 壁 天井 腰壁 階段 巾木"),
         words("モルタル塗り 床モルタル金ごて セメントモルタル刷毛引き プラスター塗り 薄塗り仕上"),
         {},
         {sizes("厚", 5, 40, 5, "mm"), words("下地調整共 金ごて仕上 木ごて仕上 刷毛引き仕上"),
          words("防水剤入り 繊維入り")},
         words("ｍ2 ｍ")},
        {words("外壁 内壁 床 浴室 玄関 階段"),
         words("磁器質タイル張り せっ器質タイル張り 陶器質タイル張り モザイクタイル張り"),
         words("改良圧着張り 密着張り 接着剤張り 改良積上げ張り"),
         {words("45二丁 50角 100角 150角 200角 300角 二丁掛 小口"),
          words("目地共 役物共 伸縮目地共"), words("施釉 無釉 ノンスリップ")},
         words("ｍ2 ｍ 箇所")},
        {words("柱 大梁 小梁 ブレース 間柱 母屋 胴縁"),
         words("鉄骨加工 鉄骨建方 高力ボルト締付 現場溶接 柱脚ベースプレート"),
         {},
         {words("SS400 SN400B SN490B STKR400 BCR295"),
          words("H-200x100x5.5x8 H-300x150x6.5x9 H-400x200x8x13 H-500x200x10x16 "
                "□-150x150x6 □-200x200x9 □-300x300x12 L-65x65x6 C-100x50x5x7.5"),
          words("F10T M16 F10T M20 S10T M22 工場溶接 現場溶接")},
         words("ｔ 本 箇所")},
        {{},
         words("根切り 床付け 埋戻し 残土処分 砕石地業 盛土 すき取り 山留め"),
         {},
         {words("機械 人力 バックホウ0.45m3 バックホウ0.8m3"), sizes("深さ", 1, 6, 1, "m以内"),
          words("再生砕石RC-40 切込砕石C-40 場外処分 場内敷均し")},
         words("ｍ3 ｍ2")},
        {words("壁 天井 床 間仕切 梁型 柱型"),
         words("せっこうボード張り 強化せっこうボード張り ビニル床タイル張り ビニル床シート張り "
               "タイルカーペット張り 岩綿吸音板張り けい酸カルシウム板張り フローリング張り"),
         {},
         {words("厚9.5mm 厚12.5mm 厚15mm 厚21mm 厚2.0mm 厚2.5mm 厚3.0mm 厚6mm 厚8mm 厚12mm"),
          words("2重張り 突付け 目透し 突付けパテ処理 捨張り共"),
          words("GL工法 軽鉄下地 木下地 接着剤張り")},
         words("ｍ2 ｍ")},
        {{},
         words("アルミサッシ 鋼製建具 木製建具 ステンレス建具 自動ドア 鋼製シャッター"),
         {},
         {words("引違い窓 片開き戸 両開き戸 FIX窓 すべり出し窓 親子戸 上げ下げ窓"), openings(),
          words("ガラス共 網戸共 防火設備 特定防火設備 ガラス別途")},
         words("箇所 ヶ所 組 ｍ2")},
        {words("外部 内部 屋上 便所 湯沸室"),
         words("硬質塩化ビニル管 配管用炭素鋼鋼管 ステンレス鋼管 架橋ポリエチレン管 耐火二層管"),
         words("配管 敷設 保温"),
         {sizes("", 13, 150, 13, "A"), words("ねじ接合 接着接合 溶接接合 メカニカル接合"),
          words("支持金物共 継手共 防露共 はつり補修共")},
         words("ｍ 箇所")},
    };
    return list;
}

// Full-width forms of ASCII letters and digits, as the RIBC tables write them.
QString toFullWidth(const QString& text) {
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Adding 0xFEE0 moves an ASCII character into the Unicode Fullwidth Forms block. Only
        // digits, letters, '=', '-' and '.' are converted, so "Fc=21" becomes "Ｆｃ＝２１" while kana
        // and spaces stay as they are.
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
            u == u'=' || u == u'-' || u == u'.')
            result.append(QChar(char16_t(u + 0xFEE0)));
        else
            result.append(c);
    }
    return result;
}

template <typename T> const T& pick(const QList<T>& list, std::mt19937& random) {
    // Draws a uniform index from 0 to size−1. The list must not be empty.
    return list[qsizetype(std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random))];
}

bool chance(double p, std::mt19937& random) {
    // Returns true with probability p.
    return std::bernoulli_distribution(p)(random);
}

QStringList quelmarUnits(const QString& ribc) {
    // The spellings a QUELMAR row may use for a RIBC unit. A unit without an entry maps only to
    // itself.
    static const QHash<QString, QStringList> variants = {
        {QStringLiteral("ｍ2"),
         {QStringLiteral("ｍ2"), QStringLiteral("㎡"), QStringLiteral("m2")}},
        {QStringLiteral("ｍ3"), {QStringLiteral("ｍ3"), QStringLiteral("m3")}},
        {QStringLiteral("ヶ所"), {QStringLiteral("ヶ所"), QStringLiteral("ケ所")}},
        {QStringLiteral("箇所"), {QStringLiteral("箇所"), QStringLiteral("ヶ所")}},
    };
    return variants.value(ribc, {ribc});
}

} // namespace

std::vector<std::pair<QString, QString>> generatedUnitPairs() {
    // These pairs repeat the non-identity variants of quelmarUnits, mapping each spelling to the
    // RIBC unit it stands for.
    return {{QStringLiteral("㎡"), QStringLiteral("ｍ2")},
            {QStringLiteral("m2"), QStringLiteral("ｍ2")},
            {QStringLiteral("m3"), QStringLiteral("ｍ3")},
            {QStringLiteral("ケ所"), QStringLiteral("ヶ所")},
            {QStringLiteral("ヶ所"), QStringLiteral("箇所")}};
}

std::vector<GeneratedEntry> generateMaster(int entryCount, std::mt19937& random) {
    std::vector<GeneratedEntry> master;
    QSet<QString> seen;
    const auto& kinds = categories();
    int number = 0;
    // Duplicates are skipped before number advances, so the codes stay consecutive however many
    // draws are rejected.
    while (int(master.size()) < entryCount) {
        const Category& kind = kinds[std::size_t(random() % kinds.size())];
        const QString part = kind.parts.isEmpty() ? QString() : pick(kind.parts, random);
        const QString base = pick(kind.bases, random);
        // The operation is empty for categories that have none. Otherwise it is left empty 30% of
        // the time.
        const QString operation = kind.operations.isEmpty() || chance(0.3, random)
                                      ? QString()
                                      : pick(kind.operations, random);
        // One to three specification lines, in part_slot order; a line may join two chosen.
        std::vector<std::size_t> chosen(kind.specSlots.size());
        for (std::size_t i = 0; i < chosen.size(); ++i)
            chosen[i] = i;
        std::shuffle(chosen.begin(), chosen.end(), random);
        // used is between 1 and min(3, slot count). With 4 slots it is 1, 2 or 3. After
        // truncating, the sort restores slot order.
        const std::size_t used = 1 + random() % std::min<std::size_t>(3, chosen.size());
        chosen.resize(used);
        std::sort(chosen.begin(), chosen.end());
        QStringList specs;
        for (const std::size_t part_slot : chosen)
            specs.append(pick(kind.specSlots[part_slot], random));
        const QString unit = pick(kind.units, random);
        // The '|' separators keep the part, name, specifications and unit apart, so that only an
        // identical combination counts as seen.
        const QString key = part + u'|' + base + operation + u'|' + specs.join(u'|') + u'|' + unit;
        if (seen.contains(key))
            continue;
        seen.insert(key);

        GeneratedEntry generated;
        suggest::Entry& entry = generated.entry;
        entry.master = 1;
        entry.priority = 1;
        // number/7 makes seven consecutive entries share the 14-digit prefix. The entry number,
        // padded to 55 digits, follows it.
        entry.code =
            QStringLiteral("%1").arg(10101000000000LL + number / 7, 14, 10, QLatin1Char('0')) +
            QStringLiteral("%1").arg(number, 55, 10, QLatin1Char('0'));
        ++number;
        // names[0] holds the base plus operation and names[1] the part, both in full width. At
        // most three specifications are stored.
        entry.names[0] = toFullWidth(base + operation);
        entry.names[1] = toFullWidth(part);
        for (qsizetype i = 0; i < specs.size() && i < 3; ++i)
            entry.specs[std::size_t(i)] = toFullWidth(specs[i]);
        entry.unit = unit;
        // QUELMAR wording: the part in 部位名, the name and the work on their own lines.
        const int conversions = chance(0.5, random) ? 1 : 2;
        for (int c = 0; c < conversions; ++c) {
            suggest::Texts texts;
            texts.nameLines = {part, base, operation};
            if (c == 1 && !operation.isEmpty())
                texts.nameLines = {part, base + operation, QString()};
            texts.specLines = specs;
            texts.unit = pick(quelmarUnits(unit), random);
            generated.conversions.push_back(texts);
        }
        master.push_back(std::move(generated));
    }
    return master;
}

namespace {

const QList<std::pair<QString, QString>>& abbreviations() {
    // One full form may have several short forms. An empty short form deletes the word.
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("コンクリート"), QStringLiteral("コン")},
        {QStringLiteral("コンクリート"), QStringLiteral("ｺﾝｸﾘ")},
        {QStringLiteral("モルタル"), QStringLiteral("モル")},
        {QStringLiteral("アスファルト"), QStringLiteral("アス")},
        {QStringLiteral("ポルトランドセメント"), QStringLiteral("ポルト")},
        {QStringLiteral("せっこうボード"), QStringLiteral("石膏ボード")},
        {QStringLiteral("せっこうボード"), QStringLiteral("石こうボード")},
        {QStringLiteral("スランプ"), QStringLiteral("S")},
        {QStringLiteral("塗り"), QStringLiteral("塗")},
        {QStringLiteral("張り"), QStringLiteral("張")},
        {QStringLiteral("組立"), QStringLiteral("組")},
        {QStringLiteral("打込み"), QStringLiteral("打込")},
        {QStringLiteral("タイル"), QStringLiteral("ﾀｲﾙ")},
        {QStringLiteral("共"), QString()},
        {QStringLiteral("仕上"), QStringLiteral("仕")},
        {QStringLiteral("合成樹脂エマルションペイント"), QStringLiteral("EP")},
    };
    return list;
}

const QStringList& addedWords() {
    static const QStringList list = {QStringLiteral("材工共"), QStringLiteral("手間"),
                                     QStringLiteral("共"),     QStringLiteral("別途"),
                                     QStringLiteral("現場"),   QStringLiteral("(材共)")};
    return list;
}

QString changeWidth(const QString& text, std::mt19937& random) {
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Each character independently changes width with probability one half. Full-width
        // U+FF01–U+FF5E becomes ASCII U+0021–U+007E, and the reverse. The ASCII space is outside
        // both ranges.
        if (u >= 0xFF01 && u <= 0xFF5E && chance(0.5, random))
            result.append(QChar(char16_t(u - 0xFEE0)));
        else if (u >= 0x21 && u <= 0x7E && chance(0.5, random))
            result.append(QChar(char16_t(u + 0xFEE0)));
        else
            result.append(c);
    }
    return result;
}

QString addSpaces(const QString& text, std::mt19937& random) {
    // Texts shorter than two characters are returned unchanged. Otherwise one or two ASCII or
    // ideographic spaces are inserted at positions 1 to size−1, so never before the first
    // character. Each insertion sees the length left by the previous one.
    if (text.size() < 2)
        return text;
    QString result = text;
    const int count = 1 + int(random() % 2);
    for (int i = 0; i < count; ++i)
        result.insert(qsizetype(1 + random() % std::size_t(result.size() - 1)),
                      chance(0.5, random) ? QStringLiteral(" ") : QStringLiteral("　"));
    return result;
}

QString changeSeparators(const QString& text, std::mt19937& random) {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Each '=' or '-', in either width, is dropped with probability 0.7. After a letter that
        // is followed by a digit, a separator is added with probability 0.4, so "SD295" may become
        // "SD-295" or "SD＝295".
        if ((c == u'=' || c == u'＝' || c == u'-' || c == u'－') && chance(0.7, random))
            continue;
        result.append(c);
        // Between a letter and a digit people write "=", "-" or nothing.
        if (i + 1 < text.size() && c.isLetter() && text[i + 1].isDigit() && chance(0.4, random))
            result.append(chance(0.5, random) ? QStringLiteral("＝") : QStringLiteral("-"));
    }
    return result;
}

QString abbreviate(const QString& text, std::mt19937& random) {
    QList<std::pair<QString, QString>> fitting;
    // Only pairs whose full form occurs in the text are candidates. One is chosen, and every
    // occurrence of its full form is replaced.
    for (const auto& pair : abbreviations())
        if (text.contains(pair.first))
            fitting.append(pair);
    if (fitting.isEmpty())
        return text;
    const auto& [whole, shortForm] = pick(fitting, random);
    QString result = text;
    return result.replace(whole, shortForm);
}

// A slip of the finger inside a word: a kana or kanji replaced, dropped, doubled or swapped
// with its neighbour. Digits and Latin letters are left alone: there a slip makes another valid
// size or grade, which no reader could undo.
QString slip(const QString& text, std::mt19937& random) {
    QList<qsizetype> places;
    // The candidate positions are characters at or above U+3040. Texts under four characters, or
    // with no such character, are returned unchanged.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() >= 0x3040)
            places.append(i);
    if (text.size() < 4 || places.isEmpty())
        return text;
    static const QString replacements =
        QStringLiteral("アイウエオカキクケコサシスセソタチツテトの工材");
    QString result = text;
    const qsizetype at = pick(places, random);
    const QChar other = replacements[qsizetype(random() % std::size_t(replacements.size()))];
    // The four cases replace, delete, insert or swap at the chosen place. The swap does nothing
    // when the place is the last character.
    switch (random() % 4) {
    case 0:
        result[at] = other;
        break;
    case 1:
        result.remove(at, 1);
        break;
    case 2:
        result.insert(at, other);
        break;
    default:
        if (at + 1 < result.size())
            std::swap(result[at], result[at + 1]);
        break;
    }
    return result;
}

// Words that say nothing about which item is meant, so estimators leave them out.
QString dropGenericWord(const QString& text, std::mt19937& random) {
    static const QStringList generic = {QStringLiteral("共"),   QStringLiteral("張り"),
                                        QStringLiteral("塗り"), QStringLiteral("仕上"),
                                        QStringLiteral("工法"), QStringLiteral("以下"),
                                        QStringLiteral("以内"), QStringLiteral("質")};
    QStringList found;
    for (const QString& word : generic)
        if (text.contains(word))
            found.append(word);
    if (found.isEmpty())
        return text;
    QString result = text;
    // Every occurrence of the chosen word is removed, not just the first.
    return result.remove(pick(found, random));
}

// Applies `change` to one non-empty line of the name or the specification.
template <typename Change>
void changeOneLine(suggest::Texts& texts, std::mt19937& random, Change change) {
    // Collects pointers to the non-empty name and specification lines. The lists are not resized
    // before one line is changed, so the pointers stay valid.
    QList<QString*> lines;
    for (QString& line : texts.nameLines)
        if (!line.isEmpty())
            lines.append(&line);
    for (QString& line : texts.specLines)
        if (!line.isEmpty())
            lines.append(&line);
    if (lines.isEmpty())
        return;
    QString* line = pick(lines, random);
    *line = change(*line, random);
}

void perturb(suggest::Texts& texts, std::mt19937& random) {
    // Picks one of eight perturbation kinds with equal chance. Some of them may leave the text
    // unchanged, for example when no abbreviation fits.
    switch (random() % 8) {
    case 0:
        for (QString& line : texts.nameLines)
            line = changeWidth(line, random);
        for (QString& line : texts.specLines)
            line = changeWidth(line, random);
        break;
    case 1:
        changeOneLine(texts, random, addSpaces);
        break;
    case 2:
        for (QString& line : texts.specLines)
            line = changeSeparators(line, random);
        break;
    case 3:
        // Reorders the specification lines, and half the time also swaps the first two name lines.
        std::shuffle(texts.specLines.begin(), texts.specLines.end(), random);
        if (chance(0.5, random) && texts.nameLines.size() >= 2)
            std::swap(texts.nameLines[0], texts.nameLines[1]);
        break;
    case 4:
        changeOneLine(texts, random, abbreviate);
        break;
    case 5:
        changeOneLine(texts, random, dropGenericWord);
        break;
    case 6:
        // An added word goes onto the end of the last name line half the time. Otherwise it
        // becomes a new specification line.
        if (chance(0.5, random) && !texts.nameLines.isEmpty())
            texts.nameLines.last() += pick(addedWords(), random);
        else
            texts.specLines.append(pick(addedWords(), random));
        break;
    default:
        changeOneLine(texts, random, slip);
        break;
    }
}

} // namespace

std::vector<GeneratedLine> generateLines(const std::vector<GeneratedEntry>& master, int count,
                                         std::mt19937& random) {
    std::vector<GeneratedLine> lines;
    lines.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // The entry index is stored with the line, so a benchmark can check whether a suggestion
        // found its source.
        const int number = int(random() % master.size());
        const GeneratedEntry& source = master[std::size_t(number)];
        suggest::Texts texts;
        // 30% of lines start from the RIBC texts: the part, then the name, plus all three
        // specification slots, including the empty ones.
        if (chance(0.3, random)) {
            texts.nameLines = {source.entry.names[1], source.entry.names[0]};
            texts.specLines = {source.entry.specs.begin(), source.entry.specs.end()};
            texts.unit = source.entry.unit;
        } else {
            texts = source.conversions[random() % source.conversions.size()];
        }
        // Drops empty specification lines from either source so that the perturbations act only on
        // used lines. Empty name lines, such as a missing part, remain.
        texts.specLines.removeAll(QString());
        const int changes = 1 + int(random() % 3);
        for (int c = 0; c < changes; ++c)
            perturb(texts, random);
        lines.push_back({texts, number});
    }
    return lines;
}

} // namespace zelbor::bench
