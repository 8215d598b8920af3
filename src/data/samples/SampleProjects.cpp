/*
 * Builds the demo's three sample estimate projects as in-memory breakdown trees and writes them to
 * the session's server. Level appends rows under one parent node with a running 出力順. The building,
 * electrical and mechanical helpers nest one Level per summary node to lay out the typical
 * project. deepProject reuses the same texts four summary levels deep, and emptyProject adds no
 * rows. typicalProject and deepProject call rollUpAmounts only after every row is in place.
 * addSampleProjects then hands each tree's rows to addProject, which creates, fills and lists one
 * database at a time.
 */
#include "data/samples/SampleProjects.h"

#include "data/Connection.h"
#include "data/Session.h"

namespace zelbor::data::samples {
namespace {

using Node = BreakdownTree::Node;

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QDateTime at(int year, int month, int day, int hour) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Adds the rows of one level in 出力順, leaving gaps where asked.
class Level {
public:
    // The tree is held by reference, so it must outlive the Level. Several Levels can share one
    // tree, each with its own parent and counter.
    Level(BreakdownTree& tree, Node parent) : tree_(tree), parent_(parent) {}

    // Each call takes the current 出力順 and then advances it, so rows get 1, 2, 3… in call order
    // under this parent.
    Node add(BreakdownRow row) { return tree_.add(parent_, next_++, std::move(row)); }
    // Moves the counter without adding a row, which leaves a gap. In the digging level, rows land
    // at 1, 2, 3, then 5 and 6, then 8 and 9.
    void skip(qint16 positions = 1) { next_ = static_cast<qint16>(next_ + positions); }
    Node summary(const char* name, const char* code) {
        // The level follows the parent. It is 1 directly under the top node and otherwise one more
        // than the parent's own level. So a summary under a level-1 node gets 2, and the next
        // nesting gets 3.
        const quint8 level = parent_ == BreakdownTree::top
                                 ? 1
                                 : static_cast<quint8>(tree_.row(parent_).ownKey.level + 1);
        return add(summaryRow(level, text(name), text(code)));
    }
    Node item(const ItemText& item, const char* quantity, const char* price) {
        return add(detailRow(item, text(quantity), text(price)));
    }
    // Adds a specification row that continues the detail above it, as 処分費別途 does after 残土処分. lower
    // may be left out for a one-line continuation.
    void continuation(const char* upper, const char* lower = "") {
        add(specificationRow(text(upper), text(lower)));
    }
    void blank() { add(blankRow()); }
    void subtotal() { add(totalRow(QStringLiteral("S"), QStringLiteral("小計"))); }
    void total() { add(totalRow(QStringLiteral("T"), QStringLiteral("計"))); }
    BreakdownTree& tree() { return tree_; }

private:
    BreakdownTree& tree_;
    Node parent_;
    // The 出力順 of the next row; it starts at 1 for every parent.
    qint16 next_ = 1;
};

// Builds an ItemText with partName first and the sixth field left empty. sampleMasterTexts fills
// specThird on its copies.
ItemText item(const char* nameUpper, const char* nameLower, const char* specUpper,
              const char* specLower, const char* unit, const char* partName = "") {
    return {text(partName),  text(nameUpper), text(nameLower), text(specUpper),
            text(specLower), QString(),       text(unit)};
}

// Texts of the demo's RIBC code table, as an estimator types them into the host: the name in
// 名称上 (and 名称下), its specification in 摘要上 and 摘要下, a third line continued below.
const ItemText rootDigging = item("根切り", "", "機械掘削", "バックホウ０．４５ｍ3", "ｍ3");
const ItemText levelling = item("床付け", "", "機械", "", "ｍ2");
const ItemText backfill = item("埋戻し", "", "発生土", "締固め共", "ｍ3");
const ItemText surplusSoil = item("残土処分", "", "場外搬出", "運搬距離　１０ｋｍ", "ｍ3");
const ItemText gravelBed = item("砕石地業", "", "再生クラッシャーラン", "", "ｍ2");
const ItemText leanConcrete = item("捨てコンクリート", "", "Ｆｃ＝１８", "", "ｍ3");
const ItemText concrete =
    item("普通コンクリート", "", "Ｆｃ＝２１　Ｓ１８", "普通ポルトランドセメント", "ｍ3");
// This is the same kind of concrete as footingConcrete24, but its name is written in half-width
// kana and its specification in half-width figures.
const ItemText footingConcrete21 = item("普通ｺﾝｸﾘｰﾄ", "基礎部", "21-18-20N", "ポンプ打設", "ｍ3");
const ItemText footingConcrete24 =
    item("普通コンクリート", "基礎部", "２４－１８－２０Ｎ", "ポンプ打設", "ｍ3");
const ItemText frameConcrete =
    item("普通コンクリート", "地上躯体", "24-18-20N", "ポンプ打設", "ｍ3");
const ItemText pumping = item("ポンプ圧送", "", "基本料金", "", "回");
const ItemText footingForm = item("普通型枠", "", "基礎部", "", "ｍ2");
const ItemText frameForm = item("普通型枠", "", "地上躯体", "", "ｍ2");
const ItemText exposedForm = item("打放し型枠", "Ｂ種", "合板せき板", "", "ｍ2");
const ItemText rebarSmall = item("異形鉄筋", "", "ＳＤ２９５Ａ", "Ｄ１０～Ｄ１６", "ｔ");
const ItemText rebarLarge = item("異形鉄筋", "", "ＳＤ３４５", "Ｄ１９～Ｄ２５", "ｔ");
const ItemText rebarWork = item("鉄筋加工組立", "", "ＲＣ造", "", "ｔ");
const ItemText gasWelding = item("ガス圧接", "", "Ｄ１９＋Ｄ１９", "", "箇所");
const ItemText rebarScrap = item("鉄筋スクラップ控除", "", "", "", "kg");
const ItemText steelWork = item("鉄骨加工", "柱,梁", "ＳＳ４００,ＳＮ４９０Ｂ", "", "ｔ");
const ItemText anchorBolt = item("アンカーボルト", "", "ＡＢＲ４００", "Ｍ２０　Ｌ＝６００", "本");
const ItemText highTensionBolt = item("高力ボルト", "", "Ｓ１０Ｔ", "Ｍ２０×７５", "本");
const ItemText asphalt = item("アスファルト防水", "", "密着工法", "保護コンクリート別途", "ｍ2");
const ItemText sealing = item("シーリング", "", "変成シリコーン系", "１０×１０", "ｍ");
const ItemText tiling = item("外壁タイル張り", "", "磁器質タイル", "４５二丁掛", "ｍ2");
const ItemText plasterBoard = item("石膏ボード張り", "", "厚さ１２．５ｍｍ", "", "㎡");
const ItemText vinylSheet = item("ビニル床シート", "", "厚さ２．５ｍｍ", "熱溶接工法", "ｍ2");
const ItemText steelDoor = item("鋼製建具", "ＳＤ－１", "Ｗ９００×Ｈ２１００", "", "箇所");
const ItemText handrail = item("手摺", "", "ステンレス製", "H'=1100", "ｍ");
// The host's unit column holds 4 bytes, as the code table's units are cut on import.
const ItemText scaffold = item("枠組本足場", "", "手摺先行方式", "", "掛ｍ");
const ItemText cleaning = item("清掃片付け", "", "", "", "式");

// Lays out 建築工事 as one level-1 node with six level-2 accounts. Each account has level-3 summaries
// holding the details.
void building(Level& top) {
    const Node works = top.summary("建築工事", "01");
    Level accounts(top.tree(), works);

    Level earth(top.tree(), accounts.summary("土工事", "010"));
    Level digging(top.tree(), earth.summary("根切り・埋戻し", "001"));
    digging.item(rootDigging, "1250.5", "850");
    digging.item(levelling, "420.125", "320");
    digging.item(backfill, "310.8", "1200");
    digging.skip();
    digging.item(surplusSoil, "939.7", "3800");
    digging.continuation("処分費別途");
    digging.skip();
    digging.blank();
    digging.total();
    Level bed(top.tree(), earth.summary("地業", "002"));
    bed.item(gravelBed, "420", "1850");
    bed.continuation("ＲＣ－４０", "厚さ６０ｍｍ");
    bed.item(leanConcrete, "21.5", "16500");
    bed.total();

    Level concreteWork(top.tree(), accounts.summary("鉄筋コンクリート工事", "020"));
    Level pour(top.tree(), concreteWork.summary("コンクリート", "001"));
    pour.item(concrete, "12.5", "15800");
    pour.item(footingConcrete21, "185.25", "16200");
    pour.item(footingConcrete24, "96", "16900");
    pour.item(frameConcrete, "842.75", "17300");
    pour.subtotal();
    pour.item(pumping, "14", "45000");
    pour.total();
    Level forms(top.tree(), concreteWork.summary("型枠", "002"));
    forms.item(footingForm, "612.4", "4800");
    forms.item(frameForm, "3985.6", "5200");
    forms.skip(2);
    forms.item(exposedForm, "455", "6900");
    forms.total();
    Level rebar(top.tree(), concreteWork.summary("鉄筋", "003"));
    rebar.item(rebarSmall, "62.345", "98000");
    rebar.item(rebarLarge, "88.41", "96000");
    rebar.item(rebarWork, "150.755", "52000");
    rebar.item(gasWelding, "2360", "650");
    // This is the only negative quantity in the samples.
    rebar.item(rebarScrap, "-3500", "25");
    rebar.total();

    Level steel(top.tree(), accounts.summary("鉄骨工事", "030"));
    Level frame(top.tree(), steel.summary("鉄骨", "001"));
    frame.item(steelWork, "86.2", "185000");
    frame.item(anchorBolt, "64", "4800");
    frame.item(highTensionBolt, "5280", "120");
    // The erection detail carries quantity 1 at price 0 and a sheet title. Its own rows are added
    // as children after the 鉄骨 total.
    const Node erection =
        frame.item(item("鉄骨建方", "", "別紙明細", "", "式", "地上躯体"), "1", "0");
    top.tree().row(erection).sheetTitle = QStringLiteral("鉄骨建方　別紙明細");
    frame.total();
    // sheet takes the erection detail as its parent, so its 出力順 starts again at 1. Every row it
    // adds is a detail row with kind switched to B.
    Level sheet(top.tree(), erection);
    auto sheetRow = [&](const ItemText& text, const char* quantity, const char* price) {
        BreakdownRow row = detailRow(text, QString::fromUtf8(quantity), QString::fromUtf8(price));
        row.kind = QStringLiteral("B");
        sheet.add(std::move(row));
    };
    sheetRow(item("鉄骨建方", "", "建方工", "", "人"), "48", "28500");
    sheetRow(item("トラッククレーン", "", "２５ｔ吊", "", "日"), "12", "68000");
    // anchorBolt appears both in 鉄骨 and on the sheet, each time with its own quantity.
    sheetRow(anchorBolt, "8", "4800");
    sheetRow(item("建入れ直し", "", "", "", "式"), "1", "240000");

    Level waterproof(top.tree(), accounts.summary("防水工事", "040"));
    Level roof(top.tree(), waterproof.summary("屋根防水", "001"));
    roof.item(asphalt, "680.5", "7800");
    roof.item(sealing, "1240", "1100");
    roof.total();

    Level finish(top.tree(), accounts.summary("仕上工事", "050"));
    Level wall(top.tree(), finish.summary("外壁", "001"));
    wall.item(tiling, "1520.75", "14500");
    wall.continuation("改良圧着張り");
    wall.total();
    Level interior(top.tree(), finish.summary("内装", "002"));
    interior.item(plasterBoard, "3280", "1650");
    interior.item(vinylSheet, "1460.5", "3900");
    // This one-off text has a part name and is not among sampleMasterTexts.
    interior.item(item("化粧石膏ボード張り", "", "厚さ９．５ｍｍ", "トラバーチン模様", "ｍ2",
                       "地下１階機械室天井"),
                  "245.5", "2100");
    interior.total();
    Level fittings(top.tree(), finish.summary("建具", "003"));
    fittings.item(steelDoor, "24", "185000");
    fittings.item(handrail, "86.4", "32000");
    fittings.total();

    Level temporary(top.tree(), accounts.summary("仮設工事", "060"));
    Level scaffolding(top.tree(), temporary.summary("足場", "001"));
    scaffolding.item(scaffold, "4250", "1450");
    scaffolding.item(cleaning, "1", "850000");
    scaffolding.total();
}

// Adds one account with two level-3 summaries. None of these texts appear in sampleMasterTexts,
// and the same holds in mechanical.
void electrical(Level& top) {
    Level accounts(top.tree(), top.summary("電気設備工事", "02"));
    Level mains(top.tree(), accounts.summary("幹線設備", "010"));
    Level cables(top.tree(), mains.summary("幹線", "001"));
    cables.item(item("ケーブル", "", "ＣＶＴ　３８ｓｑ", "", "ｍ"), "420", "2850");
    cables.item(item("ケーブルラック（亜鉛めっき）", "", "Ｗ３００", "", "ｍ"), "96", "6400");
    cables.item(item("電線管", "", "ＦＥＰ　５０φ", "地中埋設", "ｍ"), "60", "1350");
    cables.continuation("ﾊﾝﾄﾞﾎｰﾙ間");
    cables.total();
    Level lighting(top.tree(), accounts.summary("電灯設備", "020"));
    Level fixtures(top.tree(), lighting.summary("照明器具", "001"));
    fixtures.item(item("ＬＥＤ照明器具", "ﾀﾞｳﾝﾗｲﾄ", "埋込形　φ１００", "", "台"), "128", "14800");
    fixtures.item(item("ＬＥＤ照明器具", "ﾍﾞｰｽﾗｲﾄ", "直付形　４０形", "", "台"), "212", "18600");
    fixtures.blank();
    fixtures.item(item("ﾌﾟﾙﾎﾞｯｸｽ", "", "鋼製　２００×２００", "", "個"), "36", "2400");
    fixtures.total();
}

void mechanical(Level& top) {
    Level accounts(top.tree(), top.summary("機械設備工事", "03"));
    Level air(top.tree(), accounts.summary("空気調和設備", "010"));
    Level ducts(top.tree(), air.summary("ダクト", "001"));
    ducts.item(item("角ダクト", "", "亜鉛鉄板　０．８ｔ", "低圧", "ｍ2"), "540.5", "7800");
    ducts.item(item("スパイラルダクト", "", "１５０φ", "", "ｍ"), "310", "2600");
    ducts.total();
}

// The breakdown starts with no rows; callers fill it through Level.
SampleProject project(const char* name, const QDateTime& updated) {
    return {text(name), updated, {}};
}

} // namespace

// rollUpAmounts runs last, so it sees every detail, subtotal and total row the three helpers
// added.
SampleProject typicalProject() {
    SampleProject sample = project("青葉台事務所ビル新築工事", at(2024, 4, 1, 9));
    Level top(sample.breakdown, BreakdownTree::top);
    building(top);
    electrical(top);
    mechanical(top);
    sample.breakdown.rollUpAmounts();
    return sample;
}

// Each floor is a level-4 summary with no code, added straight under the level-3 コンクリート node. This
// gives three fourth-level branches, each with the same three details and a total.
SampleProject deepProject() {
    SampleProject sample = project("緑町共同住宅新築工事", at(2024, 3, 15, 17));
    BreakdownTree& tree = sample.breakdown;
    Level top(tree, BreakdownTree::top);
    Level accounts(tree, top.summary("建築工事", "01"));
    Level summaries(tree, accounts.summary("躯体工事", "010"));
    Level parts(tree, summaries.summary("コンクリート", "001"));
    const char* floors[] = {"基礎", "１階", "２階"};
    for (const char* floor : floors) {
        Level details(tree, parts.add(summaryRow(4, text(floor))));
        details.item(frameConcrete, "120.5", "17300");
        details.item(frameForm, "640", "5200");
        details.item(pumping, "2", "45000");
        details.total();
    }
    tree.rollUpAmounts();
    return sample;
}

// No rows are added and rollUpAmounts is not called.
SampleProject emptyProject() {
    return project("駅前店舗改修工事", at(2024, 4, 10, 11));
}

// addSampleProjects writes the projects in this order: typical, deep, empty.
QList<SampleProject> sampleProjects() {
    return {typicalProject(), deepProject(), emptyProject()};
}

// Returns copies of the typical project's detail texts with each continuation row folded in. 残土処分
// gains 処分費別途 as its third specification line, and the tile text gains 改良圧着張り. 砕石地業's empty
// specLower takes ＲＣ－４０, with 厚さ６０ｍｍ as its third line. Texts used only on the erection sheet, in
// electrical or mechanical, and the 化粧石膏ボード row are left out.
QList<ItemText> sampleMasterTexts() {
    ItemText surplus = surplusSoil;
    surplus.specThird = QStringLiteral("処分費別途");
    ItemText tile = tiling;
    tile.specThird = QStringLiteral("改良圧着張り");
    ItemText gravel = gravelBed;
    gravel.specLower = QStringLiteral("ＲＣ－４０");
    gravel.specThird = QStringLiteral("厚さ６０ｍｍ");
    return {rootDigging,  levelling,       backfill,          surplus,           gravel,
            leanConcrete, concrete,        footingConcrete21, footingConcrete24, frameConcrete,
            pumping,      footingForm,     frameForm,         exposedForm,       rebarSmall,
            rebarLarge,   rebarWork,       gasWelding,        rebarScrap,        steelWork,
            anchorBolt,   highTensionBolt, asphalt,           sealing,           tile,
            plasterBoard, vinylSheet,      steelDoor,         handrail,          scaffold,
            cleaning};
}

// Each step runs only if the one before it succeeded: create the database, open it on the
// session's server, write the rows, and only then list the project.
bool addProject(const QString& name, const QDateTime& updated, const QList<BreakdownRow>& rows,
                const QString& dataFolder, QString* error) {
    if (!createProjectDatabase(name, dataFolder, error))
        return false;
    Connection project;
    if (!project.open(session().serverName, session().projectDatabase(name))) {
        // When the connection holds no error, error is set to an empty string.
        if (error)
            *error = project.errors().isEmpty() ? QString() : project.errors().first().description;
        return false;
    }
    return writeBreakdown(project, rows, error) && listProject(name, updated, dataFolder, error);
}

bool addSampleProjects(const QString& dataFolder, QString* error) {
    // Stops at the first project that fails. error then holds that project's message, and the
    // later samples are not tried.
    for (const SampleProject& sample : sampleProjects()) {
        if (!addProject(sample.name, sample.updated, sample.breakdown.rows(), dataFolder, error))
            return false;
    }
    return true;
}

} // namespace zelbor::data::samples
