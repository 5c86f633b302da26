/*
 * Checks the support types that models and views build on: batched change signals, text for caught
 * exceptions, a stop token fed by two sources, and an answer that a coroutine waits for. The
 * signal tests change fields through an ObservedChanges member and compare the log the model
 * writes when its signals fire. The answer tests start a coroutine that stores its result in an
 * optional, then run the event loop until that optional is filled, so a result that arrives too
 * early or twice shows up.
 */
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "Bifold/Support/ObservedChanges.h"
#include "Bifold/Support/OneShotAnswer.h"
#include "Bifold/Support/OperationStop.h"
#include "TestSupport/Coroutines.h"

#include <QCoroTask>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <system_error>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace Bifold {
namespace {

// A model with three observed fields whose signals log their order.
class Observed : public QObject
{
    Q_OBJECT

public:
    // The signal list sets the order of announcement, whatever order the fields are changed in.
    // The log connections are made here, before a test can add its own, so an entry is logged
    // before a receiver connected later runs.
    Observed()
        : changes(this,
                  {&Observed::firstChanged, &Observed::secondChanged, &Observed::thirdChanged})
    {
        connect(this, &Observed::firstChanged, this, [this] { log.append(u"first"_s); });
        connect(this, &Observed::secondChanged, this, [this] { log.append(u"second"_s); });
        connect(this, &Observed::thirdChanged, this, [this] { log.append(u"third"_s); });
    }

    int first = 0;
    QString second;
    QList<int> third;
    QStringList log;
    ObservedChanges<Observed> changes;

Q_SIGNALS:
    void firstChanged();
    void secondChanged();
    void thirdChanged();
};

TEST(ObservedChanges, AnnouncesRealChangesOnceInDeclarationOrder)
{
    Observed model;
    // Third is marked before first, yet the log below has first ahead of it: the order comes from
    // the constructor's list, not from the calls.
    model.changes.assign(model.third, QList<int>{1}, &Observed::thirdChanged);
    // The new value equals the current one, so assign returns false and second stays out of the
    // log.
    EXPECT_FALSE(model.changes.assign(model.second, QString(), &Observed::secondChanged));
    EXPECT_TRUE(model.changes.assign(model.first, 1, &Observed::firstChanged));
    // Two changes of one field before announce() collapse into one signal: first goes from 0 to 1
    // to 2, and the log holds "first" once.
    model.changes.assign(model.first, 2, &Observed::firstChanged);
    EXPECT_TRUE(model.log.isEmpty()) << "nothing is emitted before announce()";
    model.changes.announce();
    EXPECT_THAT(model.log, ElementsAre(u"first"_s, u"third"_s));
    EXPECT_EQ(model.first, 2);

    // An in-place change always notifies; an announce with nothing marked emits nothing.
    model.log.clear();
    // An edit made directly on the field leaves assign nothing to compare, so it has to be marked
    // by hand.
    model.third.append(2);
    model.changes.markChanged(&Observed::thirdChanged);
    model.changes.announce();
    model.changes.announce();
    EXPECT_THAT(model.log, ElementsAre(u"third"_s));
}

TEST(ObservedChanges, AReceiverThatChangesTheModelAgainIsAnnouncedByItsOwnCall)
{
    Observed model;
    // The receiver of the first signal sees the whole new state, then changes the second field.
    QString secondSeenByFirst;
    // The nested announce() runs while the outer one is still emitting. The log grows as "first"
    // (outer), "second" (nested, value "again"), then "second" (outer, from its own set).
    QObject::connect(&model, &Observed::firstChanged, &model, [&model, &secondSeenByFirst] {
        secondSeenByFirst = model.second;
        model.changes.assign(model.second, u"again"_s, &Observed::secondChanged);
        model.changes.announce();
    });
    model.changes.assign(model.first, 1, &Observed::firstChanged);
    model.changes.assign(model.second, u"batch"_s, &Observed::secondChanged);
    model.changes.announce();
    EXPECT_EQ(secondSeenByFirst, u"batch"_s);
    // The outer call had taken its set already: "second" is announced once per change.
    EXPECT_THAT(model.log, ElementsAre(u"first"_s, u"second"_s, u"second"_s));
    EXPECT_EQ(model.second, u"again"_s);
}

// An exception with text gives that text; one without text, one that is not a std::exception and a
// null pointer all give the fallback sentence. The null case needs care because rethrowing a null
// exception_ptr is undefined.
TEST(ErrorDescription, DescribesEachKindOfError)
{
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        QString expected;
    };
    const QString unknown = u"An unknown error occurred."_s;
    // The system error's expected text is built from an equal exception, so the test does not
    // depend on the wording the C library uses for ENOENT.
    const Case cases[] = {
        {"a disk error's message word for word",
         std::make_exception_ptr(DiskActionError(u"“a<b>” is in use."_s)), u"“a<b>” is in use."_s},
        {"what() read as UTF-8", std::make_exception_ptr(std::runtime_error("Ünreadable café")),
         u"Ünreadable café"_s},
        {"a system error's text",
         std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "open")),
         QString::fromUtf8(std::system_error(ENOENT, std::generic_category(), "open").what())},
        {"an empty what()", std::make_exception_ptr(std::runtime_error("")), unknown},
        {"no standard exception", std::make_exception_ptr(42), unknown},
        {"no error at all", std::exception_ptr(), unknown},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(localizedDescription(testCase.error), testCase.expected);
    }
}

TEST(OperationStop, StopsWhenEitherTheLifetimeOrTheCallerStops)
{
    // One round for each source, so that neither can be the only one the combined token listens
    // to.
    for (const bool lifetimeStops : {true, false}) {
        std::stop_source lifetime;
        std::stop_source caller;
        const OperationStop stop(lifetime.get_token(), caller.get_token());
        // Taken before the request, to show that a token already handed out sees a later stop.
        const std::stop_token token = stop.token();
        EXPECT_FALSE(token.stop_requested());
        (lifetimeStops ? lifetime : caller).request_stop();
        EXPECT_TRUE(token.stop_requested());
        EXPECT_TRUE(stop.stopRequested());
    }
}

// Waits for the answer and records what came back: the value, or "cancelled".
QCoro::Task<> waitFor(const OneShotAnswer<QString> &answer, std::optional<QString> &outcome)
{
    // Only a cancellation is turned into text. With another exception the outcome stays empty and
    // settle() fails.
    try {
        outcome = co_await answer;
    } catch (const OperationCancelled &) {
        outcome = u"cancelled"_s;
    }
}

// Runs the event loop until outcome is set (or a generous time has passed).
void settle(const std::optional<QString> &outcome)
{
    // ASSERT_TRUE leaves only this helper, so after a timeout the caller goes on and its own
    // comparison fails on the empty outcome.
    ASSERT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }));
}

TEST(OneShotAnswer, ResumesOnceThroughTheEventLoopWithTheFirstAnswer)
{
    OneShotAnswer<QString> answer;
    std::optional<QString> outcome;
    // A QCoro task starts running at the call, so the coroutine is already suspended on the answer
    // when the next line runs. It holds references to answer and outcome, which are therefore
    // declared first.
    const QCoro::Task<> waiting = waitFor(answer, outcome);
    // The first answer wins: the second is refused with false, and the cancel() after it does not
    // change the outcome either.
    EXPECT_TRUE(answer.answer(u"replace"_s));
    EXPECT_FALSE(outcome) << "the waiter is not resumed inside answer()";
    EXPECT_FALSE(answer.answer(u"cancel"_s));
    answer.cancel();
    settle(outcome);
    EXPECT_EQ(outcome, u"replace"_s);
    EXPECT_TRUE(answer.isSettled());
}

TEST(OneShotAnswer, AnAnswerGivenBeforeTheWaitIsTakenAtOnce)
{
    OneShotAnswer<QString> answer;
    answer.answer(u"replace all"_s);
    std::optional<QString> outcome;
    const QCoro::Task<> waiting = waitFor(answer, outcome);
    // No event loop runs in this test, so the outcome can only be set if the wait finishes without
    // suspending.
    EXPECT_EQ(outcome, u"replace all"_s);
}

TEST(OneShotAnswer, CancellingOrDroppingItUnansweredResumesWithACancellation)
{
    for (const bool dropped : {true, false}) {
        SCOPED_TRACE(dropped ? "dropped" : "cancelled");
        // Held by pointer so that the answer can be destroyed while the coroutine is still
        // suspended on it.
        auto answer = std::make_unique<OneShotAnswer<QString>>();
        std::optional<QString> outcome;
        const QCoro::Task<> waiting = waitFor(*answer, outcome);
        if (dropped)
            answer.reset();
        else
            answer->cancel();
        EXPECT_FALSE(outcome) << "never resumed inline";
        settle(outcome);
        EXPECT_EQ(outcome, u"cancelled"_s);
        // The pointer is null in the dropped round, so the late answer is tried only after
        // cancel().
        if (answer)
            EXPECT_FALSE(answer->answer(u"late"_s));
    }
}

} // namespace
} // namespace Bifold

#include "ModelSupportTests.moc"
