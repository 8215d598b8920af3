#include "masters/RibcImport.h"

#include "data/Connections.h"
#include "data/RowBatch.h"
#include "data/UnitMap.h"
#include "data/Users.h"
#include "masters/MasterLocks.h"
#include "masters/MasterSupport.h"
#include "masters/NameMasters.h"
#include "masters/RibcRecords.h"
#include "platform/FaultPoint.h"
#include "text/TextUtil.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>

namespace zelbor::masters {
namespace {

constexpr qsizetype ribcCodeLength = 69;
constexpr qint16 storedUnitBytes = 4;
// Rows are committed in batches of about half a second of work: other users' statements wait
// no longer than that, a failure keeps every record before it, and the hot index pages are not
// written again for every few records.
constexpr qint64 batchMilliseconds = 500;
// The records of a new master go to the server in statements of this many rows each: a round
// trip per record would dominate on a server across the network.
constexpr qsizetype recordsPerStatement = 400;

const QString lineSeparator = QStringLiteral("\r");

using text::GetSrchKey;
using text::TrimSpaces;

bool warn(Prompter& prompter, const QString& text) {
    prompter.inform(text, MessageIcon::Warning);
    return false;
}

bool isValid(const RibcImportRequest& request, Prompter& prompter) {
    if (TrimSpaces(request.filePath).isEmpty())
        return warn(prompter, QStringLiteral("RIBC複合単価名称ﾌｧｲﾙ名を入力して下さい。"));
    if (ribcFileKindOf(request.filePath) == RibcFileKind::Other)
        return warn(prompter, QStringLiteral("拡張子が.csvか.xlsのファイル名を入力して下さい。"));
    if (request.mode == RibcImportMode::ExistingMaster) {
        if (TrimSpaces(request.masterName).isEmpty())
            return warn(prompter, QStringLiteral("既存の複合単価名称を選択して下さい。"));
        return true;
    }
    if (TrimSpaces(request.masterName).isEmpty())
        return warn(prompter, QStringLiteral("複合単価名称を入力して下さい。"));
    if (text::HasForbiddenNameChar(request.masterName, 1))
        return warn(prompter, forbiddenNameMessage());
    if (text::HasControlChar(request.masterName))
        return warn(prompter, controlCharNameMessage());
    const auto existing = FindNameMaster(request.masterName);
    if (!existing) {
        prompter.inform(databaseErrorText(data::masterConnection(), lineSeparator),
                        MessageIcon::Error);
        return false;
    }
    if (*existing)
        return warn(prompter, QStringLiteral("入力した複合単価名称は既に存在します。"));
    return true;
}

std::optional<qint16> existingMasterCode(const RibcImportRequest& request, Prompter& prompter) {
    const auto found = request.masterCode ? ReadNameMaster(*request.masterCode)
                                          : FindNameMaster(request.masterName);
    if (!found) {
        prompter.inform(databaseErrorText(data::masterConnection(), lineSeparator),
                        MessageIcon::Error);
        return std::nullopt;
    }
    if (!*found) {
        // Another user deleted it since the list was filled: rows under no master would be lost.
        warn(prompter, QStringLiteral("既存の複合単価名称を選択して下さい。"));
        return std::nullopt;
    }
    return (*found)->code;
}

// The seven key columns of 変換TBL: 部位名2, 名称12, 名称22, 摘要12, 摘要22, 摘要32, 単位2.
using ConversionKeys = std::array<QString, 7>;

// What one record writes into 変換TBL: the QUELMAR texts as read (trimmed) and their keys.
struct ConversionRow {
    QString name1;
    QString name2;
    std::array<QString, 3> specifications;
    QString unit;
    ConversionKeys keys;
};

// Three RIBC detail names go into QUELMAR's two name lines.
ConversionRow conversionRowOf(const RibcRecord& record, const data::UnitMap& units) {
    const auto& f = record.fields;
    const QString detail1 = TrimSpaces(f[2]);
    const QString detail2 = TrimSpaces(f[3]);
    const QString detail3 = TrimSpaces(f[4]);
    QString name1 = f[2];
    QString name2;
    if (!detail1.isEmpty() && !detail2.isEmpty() && detail3.isEmpty()) {
        name2 = f[3];
    } else if (detail1.isEmpty() || !detail2.isEmpty() || !detail3.isEmpty()) {
        name1 = detail1 + detail2;
        name2 = f[4];
    }
    ConversionRow row;
    row.name1 = TrimSpaces(name1);
    row.name2 = TrimSpaces(name2);
    for (int i = 0; i < 3; ++i)
        row.specifications[i] = TrimSpaces(f[5 + i]);
    row.unit = text::TruncateAnsi(units.quelmarUnitOf(TrimSpaces(f[8])), storedUnitBytes);
    row.keys = {QString(),        GetSrchKey(name1), GetSrchKey(name2),   GetSrchKey(f[5]),
                GetSrchKey(f[6]), GetSrchKey(f[7]),  GetSrchKey(row.unit)};
    return row;
}

const QString nameTable = QStringLiteral("名称TBL");
const QStringList nameColumns =
    QStringLiteral("R2_RIBCコード R2_細目名称1 R2_細目名称2 R2_細目名称3 "
                   "R2_摘要名称1 R2_摘要名称2 R2_摘要名称3 R2_単位名称 "
                   "R2_グループコード R2_分類コード")
        .split(u' ');
const QString conversionTable = QStringLiteral("変換TBL");
const QStringList conversionColumns =
    QStringLiteral("R3_QUELMAR部位名2 R3_QUELMAR名称12 R3_QUELMAR名称22 R3_QUELMAR摘要12 "
                   "R3_QUELMAR摘要22 R3_QUELMAR摘要32 R3_QUELMAR単位2 R3_分類コード R3_RIBCコード "
                   "R3_QUELMAR部位名 R3_QUELMAR名称1 R3_QUELMAR名称2 R3_QUELMAR摘要1 "
                   "R3_QUELMAR摘要2 R3_QUELMAR摘要3 R3_QUELMAR単位 R3_グループコード")
        .split(u' ');

// An INSERT of one row for runNamed.
QString insertOne(const QString& table, const QStringList& columns) {
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           data::Connection::namedPlaceholders(columns.size()) + QLatin1Char(')');
}

// Writes the records of one name master, with its statements prepared once.
class RecordWriter {
public:
    RecordWriter(qint16 masterCode, bool newMaster, bool keepNames, const data::UnitMap& units)
        : master_(data::masterConnection()), code_(masterCode), newMaster_(newMaster),
          keepNames_(keepNames), units_(units) {}

    bool prepare() {
        nameInsert_ = master_.prepare(insertOne(nameTable, nameColumns) +
                                      QStringLiteral(" ON CONFLICT DO NOTHING"));
        conversionInsert_ = master_.prepare(insertOne(conversionTable, conversionColumns));
        if (newMaster_)
            return nameInsert_ && conversionInsert_;
        keySearch_ = master_.prepare(
            QStringLiteral(
                "SELECT R3_QUELMAR部位名2, R3_QUELMAR名称12, R3_QUELMAR名称22, R3_QUELMAR摘要12, "
                "R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2 FROM 変換TBL WHERE ") +
            conversionKeysMatch);
        keyDelete_ = master_.prepare(QStringLiteral(
            "DELETE FROM 変換TBL WHERE R3_分類コード = ? AND R3_QUELMAR部位名2 = ? "
            "AND R3_QUELMAR名称12 = ? AND R3_QUELMAR名称22 = ? AND R3_QUELMAR摘要12 = ? "
            "AND R3_QUELMAR摘要22 = ? AND R3_QUELMAR摘要32 = ? AND R3_QUELMAR単位2 = ?"));
        nameUpdate_ = master_.prepare(QStringLiteral(
            "UPDATE 名称TBL SET R2_細目名称1 = ?, R2_細目名称2 = ?, R2_細目名称3 = ?, "
            "R2_摘要名称1 = ?, R2_摘要名称2 = ?, R2_摘要名称3 = ?, R2_単位名称 = ? "
            "WHERE R2_RIBCコード = ? AND R2_分類コード = ?"));
        return nameInsert_ && conversionInsert_ && keySearch_ && keyDelete_ && nameUpdate_;
    }

    // False on a database error other than a duplicate key. A new master's records wait and go
    // to the server together; the caller flushes them before it commits.
    bool write(const RibcRecord& record) {
        unwritten_ = 0;
        if (!newMaster_)
            return writeAlone(record);
        waiting_.append(record);
        if (waiting_.size() < recordsPerStatement)
            return true;
        if (flush())
            return true;
        --unwritten_; // the caller has not counted this record yet
        return false;
    }

    // Writes the waiting records. When that fails, those before the failing record are written
    // and unwritten() says how many are not.
    bool flush() {
        unwritten_ = 0;
        const QList<RibcRecord> records = std::exchange(waiting_, {});
        if (records.isEmpty())
            return true;
        if (master_.beginGroup()) {
            const bool written = insertTogether(records);
            master_.endGroup(written);
            if (written)
                return true;
        }
        // The one that fails is found by writing them one at a time, each whole or not at all.
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (!writeAlone(records[i])) {
                unwritten_ = records.size() - i;
                return false;
            }
        }
        return true;
    }

    qsizetype unwritten() const { return unwritten_; }

private:
    enum class Insert { Done, Duplicate, Failed };

    bool writeAlone(const RibcRecord& record) {
        if (!master_.beginGroup())
            return false;
        const bool written = writeOne(record);
        master_.endGroup(written);
        return written;
    }

    bool writeOne(const RibcRecord& record) {
        const ConversionRow row = conversionRowOf(record, units_);
        if (newMaster_)
            return insertName(record) != Insert::Failed && insertConversion(record, row);
        const auto found = findConversion(row);
        if (!found)
            return false;
        if (!*found) {
            if (!insertConversion(record, row))
                return false;
        } else if (!keepNames_) {
            if (!deleteConversions(**found) || !insertConversion(record, row))
                return false;
        }
        const Insert inserted = insertName(record);
        if (inserted == Insert::Duplicate && !keepNames_)
            return updateName(record);
        return inserted != Insert::Failed;
    }

    bool insertTogether(const QList<RibcRecord>& records) {
        if (!names_) {
            names_.emplace(master_, nameTable, nameColumns);
            conversions_.emplace(master_, conversionTable, conversionColumns);
        }
        bool ok = true;
        for (const RibcRecord& record : records) {
            ok = ok && names_->add(nameValues(record)) &&
                 conversions_->add(conversionValues(record, conversionRowOf(record, units_)));
        }
        ok = ok && names_->flush() && conversions_->flush();
        names_->clear();
        conversions_->clear();
        return ok;
    }

    QVariantList nameTexts(const RibcRecord& record) const {
        QVariantList texts;
        for (int i = 2; i < ribcFieldCount; ++i)
            texts.append(TrimSpaces(record.fields[i]));
        return texts;
    }

    QVariantList nameValues(const RibcRecord& record) const {
        return QVariantList{TrimSpaces(record.fields[1])} + nameTexts(record) +
               QVariantList{unclassifiedCode, code_};
    }

    QVariantList conversionValues(const RibcRecord& record, const ConversionRow& row) const {
        QVariantList values;
        for (const QString& key : row.keys)
            values.append(key);
        values << code_ << TrimSpaces(record.fields[1]) << QString() << row.name1 << row.name2
               << row.specifications[0] << row.specifications[1] << row.specifications[2]
               << row.unit << unclassifiedCode;
        return values;
    }

    Insert insertName(const RibcRecord& record) {
        // A code already there is passed over by the statement, which leaves the transaction
        // usable on every server.
        if (!master_.runNamed(*nameInsert_, nameValues(record)))
            return Insert::Failed;
        return nameInsert_->numRowsAffected() == 0 ? Insert::Duplicate : Insert::Done;
    }

    bool updateName(const RibcRecord& record) {
        return master_.run(*nameUpdate_,
                           nameTexts(record) + QVariantList{TrimSpaces(record.fields[1]), code_});
    }

    bool insertConversion(const RibcRecord& record, const ConversionRow& row) {
        return master_.runNamed(*conversionInsert_, conversionValues(record, row));
    }

    // The first conversion row of the master with the record's keys; nullopt on an error.
    std::optional<std::optional<ConversionKeys>> findConversion(const ConversionRow& row) {
        const ConversionKeys& k = row.keys;
        if (!master_.run(*keySearch_, {code_, k[0] + k[1] + k[2], k[3] + k[4] + k[5], k[6]}))
            return std::nullopt;
        std::optional<ConversionKeys> found;
        if (keySearch_->next()) {
            found.emplace();
            for (int i = 0; i < int(found->size()); ++i)
                (*found)[i] = keySearch_->value(i).toString();
        }
        keySearch_->finish();
        return found;
    }

    bool deleteConversions(const ConversionKeys& keys) {
        QVariantList values{code_};
        for (const QString& key : keys)
            values.append(key);
        return master_.run(*keyDelete_, values);
    }

    data::Connection& master_;
    qint16 code_;
    bool newMaster_;
    bool keepNames_;
    const data::UnitMap& units_;
    std::optional<QSqlQuery> nameInsert_;
    std::optional<QSqlQuery> conversionInsert_;
    std::optional<QSqlQuery> keySearch_;
    std::optional<QSqlQuery> keyDelete_;
    std::optional<QSqlQuery> nameUpdate_;

    QList<RibcRecord> waiting_;
    std::optional<data::RowBatch> names_;
    std::optional<data::RowBatch> conversions_;
    qsizetype unwritten_ = 0;
};

struct Failure {
    QString message;
    MessageIcon icon;
};

Failure databaseFailure() {
    return {databaseErrorText(data::masterConnection(), lineSeparator), MessageIcon::Error};
}

// A 69-character code, and no control character in the code or the names: a NUL or a line
// break would be stored and break every listing of them.
bool isRibcRecord(const RibcRecord& record) {
    return record.fields[1].size() == ribcCodeLength &&
           std::none_of(record.fields.begin() + 1, record.fields.end(), text::HasControlChar);
}

bool flush(RecordWriter& writer, int& records) {
    if (writer.flush())
        return true;
    records -= int(writer.unwritten());
    return false;
}

// Writes the records in batches of transactions; what was committed stays when one fails.
std::optional<Failure> writeRecords(RibcRecordSource& source, RecordWriter& writer,
                                    const Progress& progress, int& records) {
    data::Connection& master = data::masterConnection();
    if (!master.transaction())
        return databaseFailure();
    const int maximum = source.progressMaximum();
    progress.setValue(0, maximum);
    RibcRecord record;
    QElapsedTimer batch;
    batch.start();
    std::optional<Failure> failure;
    while (!failure) {
        const RibcRecordSource::Read read = source.next(record);
        if (read == RibcRecordSource::Read::End)
            break;
        if (read == RibcRecordSource::Read::Incomplete || !isRibcRecord(record)) {
            failure = Failure{notACodeTableMessage, MessageIcon::Warning};
        } else if (!writer.write(record)) {
            records -= int(writer.unwritten());
            failure = databaseFailure();
        } else {
            ++records;
            progress.setValue(record.position, maximum);
            if (batch.hasExpired(batchMilliseconds)) {
                if (!flush(writer, records) || !master.commit() || !master.transaction())
                    failure = databaseFailure();
                batch.start();
            }
        }
    }
    const bool flushed = flush(writer, records);
    if (!(flushed && master.commit()) && !failure)
        failure = databaseFailure();
    if (!flushed)
        master.commit(); // what was written before the failing record stays
    return failure;
}

// The new master's code (the highest plus one, 1 for the first), its record and its 分類TBL
// row, as one step: two imports into new masters at once never get the same code, nor two
// masters the same name.
std::optional<qint16> claimNewMaster(const QString& name, Prompter& prompter) {
    data::Connection& master = data::masterConnection();
    const auto failed = [&master, &prompter] {
        const QString text = databaseErrorText(master, lineSeparator);
        master.rollback();
        prompter.inform(text, MessageIcon::Error);
        return std::nullopt;
    };
    if (!master.beginExclusive(QStringLiteral("分類TBL")))
        return failed();
    const auto existing = FindNameMaster(name);
    if (!existing)
        return failed();
    if (*existing) {
        master.rollback();
        warn(prompter, QStringLiteral("入力した複合単価名称は既に存在します。"));
        return std::nullopt;
    }
    auto highest = master.select(QStringLiteral("SELECT MAX(R4_コード) AS Expr1 FROM 分類TBL"));
    if (!highest)
        return failed();
    const qint16 code = qint16(highest->next() ? text::NullToInt(highest->value(0)) + 1 : 1);
    highest.reset();
    if (TakeNameMasterLocksIfFree(data::lockstatus::fillingNameMaster, {code}, prompter) !=
        data::LockOutcome::Taken) {
        master.rollback();
        return std::nullopt;
    }
    if (master.execute(
            QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES (?, ?, ?)"),
            {code, name, code}) &&
        master.commit())
        return code;
    failed();
    ReleaseNameMasterLock(data::lockstatus::fillingNameMaster, prompter);
    return std::nullopt;
}

std::optional<qint16> claimExistingMaster(const RibcImportRequest& request, Prompter& prompter) {
    const auto code = existingMasterCode(request, prompter);
    if (!code || TakeNameMasterLocksIfFree(data::lockstatus::fillingNameMaster, {*code},
                                           prompter) != data::LockOutcome::Taken)
        return std::nullopt;
    return code;
}

// A new master whose first record was refused holds nothing the user could want: it goes again,
// with whatever that record left half-written.
void removeEmptyMaster(qint16 code) {
    data::Connection& master = data::masterConnection();
    if (!master.transaction())
        return;
    const bool removed =
        master.execute(QStringLiteral("DELETE FROM 変換TBL WHERE R3_分類コード = ?"), {code}) &&
        master.execute(QStringLiteral("DELETE FROM 名称TBL WHERE R2_分類コード = ?"), {code}) &&
        master.execute(QStringLiteral("DELETE FROM 分類TBL WHERE R4_コード = ?"), {code});
    if (!removed || !master.commit())
        master.rollback();
}

// Reads every record into the name master; the name master's lock is held.
RibcImportResult importRecords(const RibcImportRequest& request, qint16 code, Prompter& prompter,
                               const Progress& progress) {
    RibcImportResult result{RibcImportOutcome::Refused, code};
    OpenedRibcFile file = OpenRibcFile(request.filePath);
    if (!file.source) {
        if (request.mode == RibcImportMode::NewMaster)
            removeEmptyMaster(code);
        prompter.inform(file.message, file.icon);
        return result;
    }
    data::Connection& master = data::masterConnection();
    const bool newMaster = request.mode == RibcImportMode::NewMaster;
    result.outcome = RibcImportOutcome::Stopped;
    const auto units = data::UnitMap::load(master);
    std::optional<RecordWriter> writer;
    if (units)
        writer.emplace(code, newMaster, request.keepNames, *units);
    if (!writer || !writer->prepare()) {
        prompter.inform(databaseFailure().message, MessageIcon::Error);
        return result;
    }
    std::optional<Failure> failure;
    {
        const data::LargePageCache cache(master);
        failure = writeRecords(*file.source, *writer, progress, result.records);
    }
    if (failure) {
        if (newMaster && result.records == 0)
            removeEmptyMaster(code);
        prompter.inform(failure->message, failure->icon);
        return result;
    }
    result.outcome = RibcImportOutcome::Completed;
    return result;
}

} // namespace

RibcImportResult ImportRibcFile(const RibcImportRequest& request, Prompter& prompter,
                                const Progress& progress) {
    RibcImportResult result;
    if (!isValid(request, prompter))
        return result;
    result.outcome = RibcImportOutcome::Refused;
    const auto code = request.mode == RibcImportMode::NewMaster
                          ? claimNewMaster(request.masterName, prompter)
                          : claimExistingMaster(request, prompter);
    if (!code)
        return result;
    result.masterCode = *code;
    platform::faultPoint("ribc-import.claimed");
    result = importRecords(request, *code, prompter, progress);
    result.lockReleased = ReleaseNameMasterLock(data::lockstatus::fillingNameMaster, prompter);
    return result;
}

} // namespace zelbor::masters
