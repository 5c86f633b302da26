/*
 * Checks the rules that decide where a shown HTML page may navigate and what it may request, given
 * the folders granted so far. A navigation is judged by its address, its type and whether user
 * input stands behind it, and the answer may name a further folder to grant; a request is judged
 * by its address and the folders alone. The last test covers the short-lived record of user input
 * that supplies the activation.
 */
#include "QuickViewer/HTMLNavigationPolicy.h"

#include "QuickViewer/HTMLUserInput.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using namespace HTMLNavigationPolicy;

// Turns verdicts into text so that a failed comparison prints words and not numbers.
const char *verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::allow:
        return "allow";
    case Verdict::refuse:
        return "refuse";
    case Verdict::openOutside:
        return "openOutside";
    case Verdict::loadWithFolder:
        return "loadWithFolder";
    }
    // Reached only by a value that the switch doesn't name. There is no default label, so
    // compilers that warn about unhandled enumerators can point here when one is added.
    return "?";
}

// The page /site/docs/page.html was shown, and the user then followed a link to
// /site/other/next.html.
const std::vector<FileURL> granted{FileURL::fromPath(u"/site/docs/"_s),
                                   FileURL::fromPath(u"/site/other/"_s)};

// The cases are filled in by position, so the order of the fields matters.
struct Case
{
    const char *name;
    const char *url;
    NavigationType type;
    UserActivation activation;
    Verdict verdict;
    // Stays empty for the other verdicts, which must not name a folder.
    const char *folder = ""; // granted by loadWithFolder
};

constexpr auto link = NavigationType::linkClicked;
constexpr auto user = UserActivation::userInput;
// Also stands for navigations that no input vouches for, such as a reload or the viewer's own
// load.
constexpr auto script = UserActivation::none;

// A link the user follows to the web or to mail opens outside, and one to a local file is loaded
// with that file's folder, even if the folder is already granted. Without user input a file has to
// lie in a granted folder, and the web is refused. User input helps links only: a form sent by the
// user is still refused. Folders match by whole names after dot-dot is resolved, so
// /site/docs/../secret/a.html counts as /site/secret/a.html, and /site/docs-old/ is not part of
// /site/docs/.
const Case cases[] = {
    {"user link to the web", "https://example.com/", link, user, Verdict::openOutside},
    {"user link over http", "HTTP://example.com/", link, user, Verdict::openOutside},
    {"mail in capitals", "MAILTO:someone@example.com", link, user, Verdict::openOutside},
    {"scripted link to the web", "https://example.com/", link, script, Verdict::refuse},
    {"scripted mail", "mailto:someone@example.com", link, script, Verdict::refuse},
    {"user link to a file elsewhere", "file:///etc/passwd", link, user, Verdict::loadWithFolder,
     "/etc/"},
    {"user link in the same folder", "file:///site/docs/b.html#top", link, user,
     Verdict::loadWithFolder, "/site/docs/"},
    {"scripted file elsewhere", "file:///etc/passwd", link, script, Verdict::refuse},
    {"scripted file in the folder", "file:///site/docs/b.html", link, script, Verdict::allow},
    {"user link to a file on another host", "file://server/share/a.html", link, user,
     Verdict::refuse},
    {"user link to an unknown scheme", "bifoldtest:hello", link, user, Verdict::refuse},
    {"user link to ftp", "ftp://example.com/a", link, user, Verdict::refuse},
    {"user link to data", "data:text/html,<p>x</p>", link, user, Verdict::allow},
    {"scripted about:blank", "about:blank", link, script, Verdict::allow},
    {"frame of data", "data:text/plain,x", NavigationType::other, script, Verdict::allow},
    {"form post to the web", "https://example.com/post", NavigationType::formSubmitted, user,
     Verdict::refuse},
    {"refresh to the web", "https://example.com/", NavigationType::other, script, Verdict::refuse},
    {"redirect to a folder not granted", "file:///site/secret/a.html", NavigationType::redirect,
     script, Verdict::refuse},
    {"back into a granted folder", "file:///site/docs/page.html", NavigationType::backForward,
     script, Verdict::allow},
    {"back out of the granted folders", "file:///site/page.html", NavigationType::backForward,
     script, Verdict::refuse},
    {"reload", "file:///site/other/next.html", NavigationType::reload, script, Verdict::allow},
    {"the viewer's own load", "file:///site/docs/page.html", NavigationType::typed, script,
     Verdict::allow},
    {"dot-dot out of the folder", "file:///site/docs/../secret/a.html", NavigationType::other,
     script, Verdict::refuse},
    {"a sibling whose name starts alike", "file:///site/docs-old/a.html", NavigationType::other,
     script, Verdict::refuse},
};

TEST(HTMLNavigationPolicy, DecidesEachNavigation)
{
    for (const Case &c : cases) {
        const Decision decision =
            decide(QUrl(QString::fromUtf8(c.url)), c.type, c.activation, granted);
        EXPECT_STREQ(verdictName(decision.verdict), verdictName(c.verdict)) << c.name;
        // Runs for every case, so it also proves that a refusal or a plain permission carries no
        // folder.
        EXPECT_EQ(decision.folder.path(), QString::fromUtf8(c.folder)) << c.name;
    }
}

TEST(HTMLNavigationPolicy, RequestsStayInTheGrantedFoldersAndOffTheNetwork)
{
    // Files are allowed only below a granted folder and only on this machine, for which an empty
    // host and localhost both stand. Percent-encoded dots count as dots:
    // /site/docs/%2E%2E/secret.txt means /site/secret.txt and is refused. Data, blob and
    // about:blank addresses need no folder, while network schemes are refused even for the
    // loopback address.
    const struct
    {
        const char *url;
        bool allowed;
    } requests[] = {
        {"file:///site/docs/style.css", true},
        {"file:///site/docs/img/a.png", true},
        {"file://localhost/site/docs/a.png", true},
        {"file:///site/docs/", true},
        {"file:///site/docs/%2E%2E/secret.txt", false},
        {"file:///site/secret.txt", false},
        {"file:///site/docs2/a.png", false},
        {"file://example.com/site/docs/a.png", false},
        {"FILE:///site/other/a.js", true},
        {"data:image/png;base64,AAAA", true},
        {"blob:file:///0a1b2c", true},
        {"about:blank", true},
        {"http://127.0.0.1:8080/a.png", false},
        {"https://example.com/a.js", false},
        {"ws://127.0.0.1:9000/", false},
        {"wss://example.com/", false},
        {"ftp://example.com/a", false},
        {"bifoldtest:hello", false},
    };
    for (const auto &request : requests) {
        EXPECT_EQ(allowsRequest(QUrl(QString::fromUtf8(request.url)), granted), request.allowed)
            << request.url;
    }
    // With no folder granted, even a file that passed above is refused.
    EXPECT_FALSE(allowsRequest(QUrl(u"file:///site/docs/a.css"_s), {}));
    // The root ends in its own slash and covers every local path, so a folder check that added
    // another slash would fail here.
    const std::vector<FileURL> root{FileURL::fromPath(u"/"_s)};
    EXPECT_TRUE(allowsRequest(QUrl(u"file:///etc/passwd"_s), root));
}

TEST(HTMLUserInput, AnInputVouchesForOneLinkWithinASecond)
{
    using Clock = HTMLUserInput::Clock;
    // Times are passed in, so the limit can be tested to the millisecond without waiting. The
    // start is far from the clock's zero, so a time left at zero would count as long past.
    const Clock::time_point start{std::chrono::seconds(100)};
    HTMLUserInput input;
    EXPECT_EQ(input.takeActivation(start), UserActivation::none);

    input.noteInput(start);
    // The limit is inclusive: exactly 1000 ms still counts, and 1001 ms below doesn't.
    EXPECT_EQ(input.takeActivation(start + std::chrono::milliseconds(1000)), user);
    // Used up by the first navigation.
    EXPECT_EQ(input.takeActivation(start + std::chrono::milliseconds(1000)), script);

    input.noteInput(start);
    EXPECT_EQ(input.takeActivation(start + std::chrono::milliseconds(1001)), script);
    // A stale input is gone too.
    EXPECT_EQ(input.takeActivation(start), script);
}

} // namespace
} // namespace Bifold
