#include "TextBytes.h"

#include "Bifold/Support/FileNameEncoding.h"

#include <algorithm>

namespace Bifold::PanelListing {

namespace {

[[nodiscard]] bool isContinuationByte(unsigned char byte) noexcept
{
    return (byte & 0xC0U) == 0x80U;
}

[[nodiscard]] size_t sequenceLength(unsigned char lead) noexcept
{
    if (lead >= 0xC0U && lead <= 0xDFU)
        return 2;
    if (lead >= 0xE0U && lead <= 0xEFU)
        return 3;
    if (lead >= 0xF0U && lead <= 0xF7U)
        return 4;
    return 1;
}

} // namespace

std::string_view boundedTextPrefix(std::string_view bytes) noexcept
{
    const size_t count = bytes.size();
    if (count == 0)
        return bytes;
    const auto byteAt = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };

    size_t continuations = 0;
    const size_t maximum = std::min<size_t>(3, count - 1);
    while (continuations < maximum && isContinuationByte(byteAt(count - 1 - continuations)))
        ++continuations;
    const size_t start = count - 1 - continuations;

    // With three continuation bytes already passed the last character cannot be complete (or is
    // no character at all), so it is cut at the candidate start.
    if (isContinuationByte(byteAt(start)))
        return bytes.substr(0, start);
    if (count - start < sequenceLength(byteAt(start)))
        return bytes.substr(0, start);
    return bytes;
}

bool isText(std::string_view bytes) noexcept
{
    return bytes.find('\0') == std::string_view::npos && isValidUtf8(bytes);
}

} // namespace Bifold::PanelListing
