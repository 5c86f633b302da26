#pragma once

// Readable GoogleTest failure messages for the Qt and path values the tests compare. Every test
// file gets these (the test suites include this header first), so each value prints the same way
// in every file of an executable.

#include "Bifold/Listing/FileURL.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '[';
    for (qsizetype index = 0; index < texts.size(); ++index) {
        if (index > 0)
            *out << ", ";
        PrintTo(texts.at(index), out);
    }
    *out << ']';
}

// Paths and file contents print as text.
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

QT_END_NAMESPACE

namespace Bifold {

inline void PrintTo(const FileURL &url, std::ostream *out)
{
    *out << "FileURL(\"" << url.path().toStdString() << "\")";
}

} // namespace Bifold
