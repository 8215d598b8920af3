/*
 * Tests the LHA codec functions: buildMember writes one member, readMembers lists an archive,
 * decodeMember streams a member's bytes through a callback, checkArchive verifies a whole archive,
 * and isSafeName and baseName judge member names. The helpers convert between QByteArray and raw
 * byte pointers, assemble archives from name and data pairs, and make deterministic random or
 * repetitive input from fixed seeds, so every run sees the same bytes. The tests round-trip
 * members we write and read fixture archives made by another implementation. They also alter or
 * cut archives and expect a specific ArchiveError, and check that unsafe names are refused both by
 * isSafeName and by readMembers.
 */
#include "TempHome.h"
#include "platform/lha/Archive.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::lha;

namespace {

// Reinterprets the Qt buffer as unsigned bytes without copying, so the pointer is valid only while
// data lives and is unchanged.
const std::uint8_t* bytes(const QByteArray& data) {
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

// Copies the vector's bytes into a new QByteArray.
QByteArray toBytes(const std::vector<std::uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

// Every member gets the same time value, so the archives are reproducible. The single zero byte
// appended after the members marks the end of the archive, as in the hand-built archives elsewhere
// in these tests.
QByteArray archiveOf(const QList<std::pair<std::string, QByteArray>>& members) {
    QByteArray archive;
    for (const auto& [name, data] : members)
        archive += toBytes(
            buildMember({name, 1711962000, bytes(data), static_cast<std::size_t>(data.size())}));
    archive += '\0';
    return archive;
}

// decodeMember is given the start of the whole archive together with the listed member. Each chunk
// handed to the callback is appended, and the callback returns true for every chunk. The error is
// written through the pointer, and whatever was decoded before a failure is still returned.
QByteArray decoded(const QByteArray& archive, const Member& member, ArchiveError* error) {
    QByteArray out;
    *error = decodeMember(bytes(archive), member, [&](const std::uint8_t* data, std::size_t size) {
        out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        return true;
    });
    return out;
}

// bounded(256) yields values 0 to 255, so the bytes are incompressible; the round-trip test
// expects such data to be stored as -lh0-.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = static_cast<char>(generator.bounded(256));
    return data;
}

// Text-like data with repeats at every distance the dictionary allows.
QByteArray repetitiveBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    const QByteArray words[] = {"コンクリート", "型枠", "鉄筋", "足場", " 0001 ", "\r\n", "ｍ３"};
    QByteArray data;
    while (data.size() < size) {
        // Once more than 9000 bytes exist, about one step in eight copies 3 to 302 bytes from 8190
        // to 8192 bytes back. For example, bounded(3) = 0 gives distance 8192. The 9000 guard
        // keeps data.size() - distance positive, and mid returns fewer bytes when the copy runs
        // past the current end.
        if (generator.bounded(8) == 0 && data.size() > 9000) {
            const qsizetype distance = 8192 - generator.bounded(3);
            data += data.mid(data.size() - distance, 3 + generator.bounded(300));
        } else {
            data += words[generator.bounded(7)];
        }
    }
    // The last word or copy can overshoot, so the result is cut to exactly size bytes.
    return data.left(size);
}

QByteArray fixture(const QString& name) {
    return test::readFile(test::fixturePath(QStringLiteral("lha/") + name));
}

} // namespace

// Each case is packed as a single member. Tiny and random inputs must be stored as -lh0- and
// compressible ones packed as -lh5-. Every member must be header level 2 with the name kept byte
// for byte, must never pack larger than its data, and must decode to exactly the original bytes.
TEST(LhaCodec, MembersWeWriteDecodeToTheirBytes) {
    struct Case {
        const char* what;
        QByteArray data;
        const char* method;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "-lh0-"},
        {"one byte", QByteArray("x"), "-lh0-"},
        {"one byte repeated (longest matches at distance 1)", QByteArray(200000, 'a'), "-lh5-"},
        {"random data is stored", randomBytes(70000, 1), "-lh0-"},
        {"text over many blocks, matches at the far end of the dictionary",
         repetitiveBytes(1500000, 2), "-lh5-"},
        {"database file", fixture(QStringLiteral("originals/sample.db")), "-lh5-"},
    };
    for (const Case& item : cases) {
        const QByteArray archive = archiveOf({{"C30R_RIBC\x95\xcf\x8a\xb7.MDF", item.data}});
        const Listing listing =
            readMembers(bytes(archive), static_cast<std::size_t>(archive.size()));
        ASSERT_EQ(listing.error, ArchiveError::None) << item.what;
        ASSERT_EQ(listing.members.size(), 1u) << item.what;
        const Member& member = listing.members[0];
        // Only the five method characters are compared.
        EXPECT_EQ(std::string(member.method, 5), item.method) << item.what;
        EXPECT_EQ(member.level, 2);
        EXPECT_EQ(member.name, "C30R_RIBC\x95\xcf\x8a\xb7.MDF");
        EXPECT_LE(member.packedSize, static_cast<std::uint64_t>(item.data.size())) << item.what;
        ArchiveError error = ArchiveError::None;
        EXPECT_TRUE(decoded(archive, member, &error) == item.data) << item.what;
        EXPECT_EQ(error, ArchiveError::None) << item.what;
    }
}

// The fixtures cover header levels 0, 1 and 2 and both methods. Each listed member must have the
// expected name and decode to the file of the same name under originals/.
TEST(LhaCodec, ReadsTheArchivesOfAnotherImplementation) {
    struct Case {
        QString archive;
        QStringList members;
    };
    const QStringList pair{QStringLiteral("sample.txt"), QStringLiteral("sample.db")};
    const Case cases[] = {
        {QStringLiteral("lh5-level0.lzh"), pair},
        {QStringLiteral("lh5-level1.lzh"), pair},
        {QStringLiteral("lh5-level2.lzh"), pair},
        {QStringLiteral("lh0-level1.lzh"), {QStringLiteral("sample.txt")}},
        {QStringLiteral("lh5-mdf-ldf.lzh"),
         {QStringLiteral("C30R_SAMPLE.MDF"), QStringLiteral("C30R_SAMPLE.LDF")}},
    };
    for (const Case& item : cases) {
        const QByteArray archive = fixture(item.archive);
        // Stops the case if the fixture is missing, since an empty buffer would otherwise be
        // tested as an archive.
        ASSERT_FALSE(archive.isEmpty()) << item.archive.toStdString();
        EXPECT_EQ(checkArchive(bytes(archive), static_cast<std::size_t>(archive.size())),
                  ArchiveError::None);
        const Listing listing =
            readMembers(bytes(archive), static_cast<std::size_t>(archive.size()));
        ASSERT_EQ(listing.members.size(), static_cast<std::size_t>(item.members.size()));
        for (std::size_t i = 0; i < listing.members.size(); ++i) {
            const Member& member = listing.members[i];
            EXPECT_EQ(QString::fromStdString(member.name), item.members[static_cast<qsizetype>(i)]);
            ArchiveError error = ArchiveError::None;
            EXPECT_TRUE(
                decoded(archive, member, &error) ==
                fixture(QStringLiteral("originals/") + item.members[static_cast<qsizetype>(i)]))
                << item.archive.toStdString() << " " << member.name;
        }
    }
}

TEST(LhaCodec, DamagedArchivesFailTheirCheck) {
    const QByteArray good = fixture(QStringLiteral("lh5-mdf-ldf.lzh"));
    const QByteArray stored = fixture(QStringLiteral("lh0-level1.lzh"));
    const QByteArray ours = archiveOf({{"A.MDF", fixture(QStringLiteral("originals/sample.txt"))}});
    // data is taken by value, so each case alters its own copy and good, stored and ours stay
    // intact; nesting two calls changes two bytes.
    auto with = [](QByteArray data, qsizetype at, char value) {
        data[at] = value;
        return data;
    };
    struct Case {
        const char* what;
        QByteArray archive;
        ArchiveError expected;
    };
    // The offsets are tied to the fixture layouts and to the header buildMember writes, so
    // changing either can move a byte onto a different field. The unknown-method case expects the
    // header check to catch the changed byte before the method is judged. A lone zero byte is a
    // well-formed end mark with no members, and is reported as BadHeader.
    const Case cases[] = {
        {"level-1 header checksum", with(good, 30, 'X'), ArchiveError::BadHeaderChecksum},
        {"level-2 header CRC (a byte of the name)", with(ours, 32, 'X'),
         ArchiveError::BadHeaderChecksum},
        {"packed data", with(good, 200, static_cast<char>(good[200] ^ 0x10)),
         ArchiveError::BadData},
        {"stored data", with(stored, stored.size() - 10, '#'), ArchiveError::BadCrc},
        {"cut inside the packed data", good.left(good.size() / 2), ArchiveError::Truncated},
        {"cut inside a header", good.left(10), ArchiveError::Truncated},
        {"level-2 header size beyond the file", with(with(ours, 0, '\xff'), 1, '\xff'),
         ArchiveError::Truncated},
        {"unknown header level", with(ours, 20, 3), ArchiveError::UnsupportedLevel},
        {"unknown method", with(ours, 5, 'x'), ArchiveError::BadHeaderChecksum},
        {"not an archive at all", QByteArray("PK\x03\x04 hello, this is no archive"),
         ArchiveError::UnsupportedLevel},
        {"no members", QByteArray(1, '\0'), ArchiveError::BadHeader},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(checkArchive(bytes(item.archive), static_cast<std::size_t>(item.archive.size())),
                  item.expected)
            << item.what;
    }
}

// isSafeName and readMembers must agree on each name, so a listing already reports UnsafeName
// before anything is extracted.
TEST(LhaCodec, NamesThatCouldLeaveTheDestinationAreRefused) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"C30R_X.MDF", true},    {"sub\\C30R_X.MDF", true},
        {"\x83\x5C.txt", true}, // a katakana whose trail byte is a backslash
        {"..\\evil.txt", false}, {"a/../../evil.txt", false},
        {"/etc/passwd", false},  {"\\evil.txt", false},
        {"C:evil.txt", false},   {"D:\\evil.txt", false},
        {"bad\x01name", false},  {"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(isSafeName(item.name), item.safe) << item.name;
        // buildMember is not given the empty name; only isSafeName is checked for it.
        if (item.name.empty())
            continue;
        const QByteArray archive = archiveOf({{item.name, QByteArray("data")}});
        const Listing listing =
            readMembers(bytes(archive), static_cast<std::size_t>(archive.size()));
        EXPECT_EQ(listing.error, item.safe ? ArchiveError::None : ArchiveError::UnsafeName)
            << item.name;
    }
    // baseName must cut at both kinds of separator, yet keep the double-byte character whose
    // second byte equals a backslash.
    EXPECT_EQ(baseName("sub\\dir/\x83\x5C.txt"), "\x83\x5C.txt");
}
