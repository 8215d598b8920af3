#pragma once

#include <QByteArray>
#include <QString>

// The Japanese ANSI code page (932) as the host's Windows speaks it: every text that is measured,
// cut or stored in bytes goes through here.
namespace zelbor::platform::cp932 {

// A character the code page cannot represent becomes one "?" byte.
QByteArray encode(QStringView text);

// Bytes that form no character decode to what Windows makes of them; a lone lead byte at the
// very end becomes U+0000.
QString decode(QByteArrayView bytes);

// True when the bytes are text of the code page: every byte a character of its own or the lead
// byte of a pair that makes one. The bytes Windows only keeps reversible (0x80, 0xA0, 0xFD to
// 0xFF) are no text.
bool isValid(QByteArrayView bytes);

bool isLeadByte(unsigned char byte);

// True when the character takes two bytes in the code page.
bool isDoubleByte(QChar character);

} // namespace zelbor::platform::cp932
