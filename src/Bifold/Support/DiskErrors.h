#pragma once

#include <QString>

#include <exception>
#include <string>

namespace Bifold {

// The errors that disk operations throw. They form one family, so they share this header.

// A message shown to the user exactly as it stands.
class DiskActionError : public std::exception
{
public:
    explicit DiskActionError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toStdString())
    {}

    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] QString localizedDescription() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const DiskActionError &a, const DiskActionError &b)
    {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
    std::string m_what;
};

// A copy or move that was not asked to replace found an item of the same name at the
// destination. It carries no text for the user: the caller turns it into a question.
class ItemConflict : public std::exception
{
public:
    explicit ItemConflict(QString name)
        : m_name(std::move(name))
    {}

    [[nodiscard]] const QString &name() const noexcept { return m_name; }
    [[nodiscard]] const char *what() const noexcept override { return "item conflict"; }

    friend bool operator==(const ItemConflict &a, const ItemConflict &b)
    {
        return a.m_name == b.m_name;
    }

private:
    QString m_name;
};

// A transfer run stopped because the user cancelled its session.
class TransferCancelled : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "transfer cancelled"; }
};

// The calling task was cancelled (its std::stop_token was triggered). Callers treat it as a
// silent stop.
class OperationCancelled : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "operation cancelled"; }
};

} // namespace Bifold
