#pragma once

#include <QString>
#include <QVariant>

// Text helpers shared by every window: SQL literals, texts measured and cut in bytes of the
// Japanese ANSI code page (932), names and search keys.
namespace zelbor::text {

QString QuoteSql(const QString& text);

qint32 AnsiLength(const QString& text);

// From ANSI byte `start` (1-based), `length` bytes; 0 takes the rest.
QString MidAnsi(const QString& text, qint16 start, qint16 length);

QString TruncateAnsi(const QString& text, qint16 n);

// True, with head and tail set, when the text is longer than n ANSI bytes.
bool SplitAnsiAt(const QString& text, qint16 n, QString& head, QString& tail);

// Mode 0: every forbidden character; mode 1: spaces allowed; other modes check nothing.
bool HasForbiddenNameChar(const QString& text, quint8 mode);

// A control character (below U+0020, or DEL): a tab, a line break, a NUL. No name or code of the
// system holds one; one-line lists and fixed-width fields break on them.
bool HasControlChar(const QString& text);

QString RemoveSpaces(const QString& text);

// The text without leading and trailing half-width spaces (other blanks stay), as the host's
// Trim gives it.
QString TrimSpaces(const QString& text);

// The host's RTrim: trailing half-width blanks only.
QString trimTrailingBlanks(const QString& text);

// Nothing but half-width blanks, as the host's Trim leaves it empty.
bool isBlank(const QString& text);

// Half-width upper case as the host's Windows maps it, trimmed, without spaces.
QString GetSrchKey(const QString& text);

// The half-width upper-case mapping alone (one character may become two).
QString ToHalfWidthUpper(const QString& text);

// Full-width upper case as the host's Windows maps it (a voiced half-width kana and its mark
// become one character), for comparing names that may be stored in either width.
QString ToFullWidthUpper(const QString& text);

qint16 NullToInt(const QVariant& value);
quint8 NullToByte(const QVariant& value);

} // namespace zelbor::text
