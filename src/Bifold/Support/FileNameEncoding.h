#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string_view>

namespace Bifold {

// Linux file names are arbitrary bytes. Names are decoded losslessly: valid UTF-8 becomes its
// characters, and every byte that is not part of a valid UTF-8 sequence becomes the lone code
// unit U+DC80..U+DCFF (0xDC00 + byte). Encoding maps those code units back to the original
// bytes, so encodeFileName(decodeFileName(b)) == b for every byte string b.
//
// Both functions are pure and cheap on ASCII (one pass, no intermediate buffers).
[[nodiscard]] QString decodeFileName(std::string_view bytes);
[[nodiscard]] QByteArray encodeFileName(QStringView text);

// True when every byte is below 0x80.
[[nodiscard]] bool isAscii(std::string_view bytes) noexcept;
[[nodiscard]] bool isAscii(QStringView text) noexcept;

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view bytes) noexcept;

} // namespace Bifold
