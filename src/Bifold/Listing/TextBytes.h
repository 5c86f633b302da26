#pragma once

#include <string_view>

// Byte rules for text files, shared by the text editor's reading and the search engine's
// content matching. Pure functions without I/O.
namespace Bifold::PanelListing {

// The longest prefix of bytes that does not end inside a UTF-8 sequence: a trailing lead byte
// whose sequence is incomplete is dropped together with its continuation bytes. The look-back
// passes at most three continuation bytes, so at most four bytes are removed. Nothing before the
// last character is validated: "\xE2" gives "", a complete four-byte character is kept whole.
[[nodiscard]] std::string_view boundedTextPrefix(std::string_view bytes) noexcept;

// True when the bytes are text: valid UTF-8 without a zero byte. Empty bytes are text.
[[nodiscard]] bool isText(std::string_view bytes) noexcept;

} // namespace Bifold::PanelListing
