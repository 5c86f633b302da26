/*
 * Drives XMLQuickViewerModel through whole loads, with a scripted reader in place of the disk, and
 * checks what it publishes: the tree, the open groups, the flags, the message and the flat rows. A
 * load is a coroutine returned by task(); Testing::await runs it to its end, or the test holds it
 * at the reader's gate to look at the state in between. Node ids count from 0 in document order,
 * and the expected rows and sets are written in those ids. A gated read must have begun before its
 * gate is opened.
 */
#include "QuickViewer/XMLQuickViewerModel.h"

#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Support/DiskErrors.h"
#include "QuickViewer/QuickViewerReadError.h"
#include "QuickViewer/XMLTreeRowModel.h"
#include "TestSupport/Coroutines.h"
#include "XMLTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::summary;

// A reader that serves one scripted text, or fails; while gated it waits for the test to let
// the read finish.
class ScriptedReader
{
public:
    explicit ScriptedReader(QString text = {}, bool isTruncated = false)
        : m_state(std::make_shared<State>())
    {
        m_state->contents = FileTextContents{std::move(text), isTruncated};
    }

    // The returned function shares the state, so the script can still be changed after the model
    // has its reader, and the state outlives this object if need be. The stop token is ignored: a
    // stopped load still gets its text, and the model itself has to drop it.
    [[nodiscard]] XMLQuickViewerModel::Reader reader() const
    {
        return [state = m_state](FileURL, std::stop_token) { return read(state); };
    }

    // A null pointer means no failure, so table rows without an error can pass through here too.
    void failWith(std::exception_ptr error) const { m_state->error = std::move(error); }
    void gate() const { m_state->gated = true; }
    // Needs a gated read that has already started, because the read itself creates the gate;
    // before that the optional is empty.
    void openGate() const { m_state->gate->send(0); }
    [[nodiscard]] int reads() const { return m_state->reads; }

private:
    struct State
    {
        FileTextContents contents;
        std::exception_ptr error;
        bool gated = false;
        std::optional<AsyncStream<int>::Continuation> gate;
        int reads = 0;
    };

    // The state is taken by value so that the coroutine frame keeps it alive while the read is
    // suspended, even after the model and its reader are gone.
    static QCoro::Task<FileTextContents> read(std::shared_ptr<State> state)
    {
        // Counted before the gate, so a read whose result is later thrown away counts as well.
        ++state->reads;
        if (state->gated) {
            auto [opened, gate] = AsyncStream<int>::make();
            // Each gated read stores a new gate over the last one, which lets one reader serve
            // several gated loads in turn.
            state->gate = gate;
            co_await opened.next();
        }
        if (state->error)
            std::rethrow_exception(state->error);
        // QCoro moves from the value given to co_return, even from an lvalue: hand it a copy.
        FileTextContents contents = state->contents;
        co_return contents;
    }

    std::shared_ptr<State> m_state;
};

const FileURL someFile = FileURL::fromPath(u"/tmp/a.xml"_s);

// Every change signal of the model, in the order emitted.
class SignalLog
{
public:
    explicit SignalLog(XMLQuickViewerModel &model)
    {
        record(model, &XMLQuickViewerModel::rootsChanged, "roots");
        record(model, &XMLQuickViewerModel::expandedIDsChanged, "expandedIDs");
        record(model, &XMLQuickViewerModel::isTruncatedChanged, "isTruncated");
        record(model, &XMLQuickViewerModel::didRepairEntitiesChanged, "didRepairEntities");
        record(model, &XMLQuickViewerModel::isLoadingChanged, "isLoading");
        record(model, &XMLQuickViewerModel::errorMessageChanged, "errorMessage");
    }

    QStringList names;

private:
    template <typename Signal>
    void record(XMLQuickViewerModel &model, Signal signal, const char *name)
    {
        // The connection lasts as long as the model and the lambda points at this log, so the log
        // has to be alive whenever the model emits.
        QObject::connect(&model, signal, &model,
                         [this, name] { names.append(QString::fromLatin1(name)); });
    }
};

TEST(XMLQuickViewerModelTests, PublishesTheTreeWithEveryGroupOpen)
{
    // In document order the ids are 0 for the comment, 1 for a, 2 for b, 3 for the text t and 4
    // for the element c. Only a and b have children, hence the open set {1, 2}.
    const ScriptedReader reader(u"<!-- c --><a y=\"2\" x=\"1\"><b>t</b><c/></a>"_s, true);
    XMLQuickViewerModel model(reader.reader());
    // Attached before the load, so the row changes made while the tree is published are checked
    // too; in Fatal mode an inconsistency ends the process.
    QAbstractItemModelTester tester(model.rows(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(model.isLoading());
    SignalLog log(model);

    Testing::await(model.task(someFile, {}));

    EXPECT_EQ(summary(model.roots()), u"0!c 1<a x=1 y=2>(2<b>(3\"t\") 4<c>)"_s);
    EXPECT_EQ(model.expandedIDs(), (QSet<qint64>{1, 2}));
    EXPECT_TRUE(model.isTruncated());
    EXPECT_FALSE(model.didRepairEntities());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // Loading was already on, so it is only switched off; the tree is published in order.
    EXPECT_EQ(log.names, (QStringList{u"roots"_s, u"roots"_s, u"expandedIDs"_s, u"isTruncated"_s,
                                      u"isLoading"_s}));

    const XMLTreeRowModel &rows = *model.rows();
    EXPECT_EQ(rows.ids(), (QList<qint64>{0, 1, 2, 3, 4}));
    struct Row
    {
        QString label;
        int depth;
        XMLTreeRowModel::NodeKind kind;
        bool isGroup;
        bool isExpanded;
    };
    // Attributes appear sorted by name, x before y, although the text has them the other way
    // round. The last row has no children, so it is neither a group nor expanded.
    const Row expected[] = {
        {u"c"_s, 0, XMLTreeRowModel::NodeKind::comment, false, false},
        {u"a x=\"1\" y=\"2\""_s, 0, XMLTreeRowModel::NodeKind::element, true, true},
        {u"b"_s, 1, XMLTreeRowModel::NodeKind::element, true, true},
        {u"t"_s, 2, XMLTreeRowModel::NodeKind::text, false, false},
        {u"c"_s, 1, XMLTreeRowModel::NodeKind::element, false, false},
    };
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = rows.index(row);
        EXPECT_EQ(index.data().toString(), expected[row].label) << row;
        EXPECT_EQ(index.data(XMLTreeRowModel::depthRole).toInt(), expected[row].depth) << row;
        EXPECT_EQ(index.data(XMLTreeRowModel::kindRole).value<XMLTreeRowModel::NodeKind>(),
                  expected[row].kind)
            << row;
        EXPECT_EQ(index.data(XMLTreeRowModel::isGroupRole).toBool(), expected[row].isGroup) << row;
        EXPECT_EQ(index.data(XMLTreeRowModel::isExpandedRole).toBool(), expected[row].isExpanded)
            << row;
    }
}

TEST(XMLQuickViewerModelTests, ClosedGroupsStayClosedInsideAReopenedOne)
{
    // The ids are 0 for a, 1 for b, 2 for c, 3 for x, 4 for d and 5 for y. Closing 1 therefore
    // hides rows 2 and 3 and leaves {0, 1, 4, 5}.
    const ScriptedReader reader(u"<a><b><c/>x</b><d>y</d></a>"_s);
    XMLQuickViewerModel model(reader.reader());
    QAbstractItemModelTester tester(model.rows(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    Testing::await(model.task(someFile, {}));
    const XMLTreeRowModel &rows = *model.rows();
    ASSERT_EQ(rows.ids(), (QList<qint64>{0, 1, 2, 3, 4, 5}));

    QSignalSpy expandedChanges(&model, &XMLQuickViewerModel::expandedIDsChanged);
    model.setExpanded(1, false);
    EXPECT_EQ(rows.ids(), (QList<qint64>{0, 1, 4, 5}));
    model.setExpanded(1, false);
    EXPECT_EQ(expandedChanges.count(), 1) << "closing a closed group changes nothing";
    model.setExpanded(0, false);
    EXPECT_EQ(rows.ids(), (QList<qint64>{0}));
    // A group whose row is hidden opens and closes in the set alone.
    model.setExpanded(4, false);
    EXPECT_EQ(rows.ids(), (QList<qint64>{0}));
    // Opening the root brings back only its direct children, 1 and 4, because both were closed
    // before or while it was closed.
    model.setExpanded(0, true);
    EXPECT_EQ(rows.ids(), (QList<qint64>{0, 1, 4}));
    model.setExpanded(1, true);
    EXPECT_EQ(rows.ids(), (QList<qint64>{0, 1, 2, 3, 4}));
    EXPECT_EQ(model.expandedIDs(), (QSet<qint64>{0, 1}));

    // Replacing the whole set shows exactly its groups open.
    model.setExpandedIDs({0, 4});
    EXPECT_EQ(rows.ids(), (QList<qint64>{0, 1, 4, 5}));
    // The row numbers differ from the ids here: row 2 shows id 4, which is open, and row 1 shows
    // id 1, which is closed.
    EXPECT_TRUE(rows.index(2).data(XMLTreeRowModel::isExpandedRole).toBool());
    EXPECT_FALSE(rows.index(1).data(XMLTreeRowModel::isExpandedRole).toBool());
}

TEST(XMLQuickViewerModelTests, ShowsWhyTheFileCannotBeShown)
{
    struct Case
    {
        const char *name;
        QString text;
        std::exception_ptr readError;
        QString message;
    };
    // The first row has no text either, so a read error must win over the message for an empty
    // file. In the parse failure the text is 10 characters long, and column 11 is the place just
    // after the mismatched closing tag.
    const Case cases[] = {
        {"reader's message",
         {},
         std::make_exception_ptr(DiskActionError(u"This file is not text."_s)),
         u"This file is not text."_s},
        {"empty file", {}, nullptr, u"This file is empty."_s},
        {"parse failure", u"<a><b></a>"_s, nullptr,
         u"Line 1, column 11: Opening and ending tag mismatch."_s},
    };
    for (const Case &c : cases) {
        const ScriptedReader reader(c.text);
        reader.failWith(c.readError);
        XMLQuickViewerModel model(reader.reader());
        Testing::await(model.task(someFile, {}));
        EXPECT_EQ(model.errorMessage(), c.message) << c.name;
        EXPECT_FALSE(model.isLoading()) << c.name;
        EXPECT_TRUE(model.roots().empty()) << c.name;
        EXPECT_EQ(model.rows()->rowCount(), 0) << c.name;
    }
}

TEST(XMLQuickViewerModelTests, RepairedFileSaysSo)
{
    // The ampersand is escaped for the parser and read back as a plain one, so the tree shows the
    // text as written and only the flag tells of the repair.
    const ScriptedReader reader(u"<a>fish & chips</a>"_s);
    XMLQuickViewerModel model(reader.reader());
    Testing::await(model.task(someFile, {}));
    EXPECT_EQ(summary(model.roots()), u"0<a>(1\"fish & chips\")"_s);
    EXPECT_TRUE(model.didRepairEntities());
    EXPECT_FALSE(model.isTruncated());
}

TEST(XMLQuickViewerModelTests, ALoadStartsAgainFromLoading)
{
    const ScriptedReader reader(u"<a><b/></a>"_s);
    XMLQuickViewerModel model(reader.reader());
    Testing::await(model.task(someFile, {}));
    ASSERT_EQ(model.rows()->rowCount(), 2);

    // Gated only after the first load has finished, so it is the second read that waits.
    reader.gate();
    // A QCoro task runs at once up to its first suspension. When this returns, the old tree, open
    // groups and rows must already be gone although the new text has not arrived.
    QCoro::Task<> second = model.task(someFile, {});
    EXPECT_TRUE(model.isLoading());
    EXPECT_TRUE(model.roots().empty());
    EXPECT_TRUE(model.expandedIDs().isEmpty());
    EXPECT_EQ(model.rows()->rowCount(), 0);
    reader.openGate();
    Testing::await(std::move(second));
    EXPECT_EQ(model.rows()->rowCount(), 2);
}

TEST(XMLQuickViewerModelTests, StoppedOrDestroyedDuringTheReadPublishesNothing)
{
    const ScriptedReader reader(u"<a/>"_s);
    reader.gate();
    {
        XMLQuickViewerModel model(reader.reader());
        std::stop_source stop;
        QCoro::Task<> task = model.task(someFile, stop.get_token());
        // The stop comes while the read is waiting, and the read then succeeds. The model must
        // discard the text and stay in its loading state, with no tree and no message.
        stop.request_stop();
        reader.openGate();
        Testing::await(std::move(task));
        EXPECT_TRUE(model.isLoading());
        EXPECT_TRUE(model.roots().empty());
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
    {
        auto model = std::make_unique<XMLQuickViewerModel>(reader.reader());
        QCoro::Task<> task = model->task(someFile, {});
        // The load is suspended in the read when its model goes away; it must still run to its end
        // without touching the model.
        model.reset();
        reader.openGate();
        Testing::await(std::move(task));
    }
    // One read per block shows that both loads had really reached the reader before they were
    // stopped or lost their model.
    EXPECT_EQ(reader.reads(), 2);
}

TEST(XMLQuickViewerModelTests, BigFlatTreeShowsEveryNodeInDocumentOrder)
{
    // 262,144 nodes: a root holding elements and text in turn.
    QString text = u"<r>"_s + u"<a/>x"_s.repeated(131071) + u"<a/></r>"_s;
    // One root, 131,071 pairs of element and text, and a last element make 1 + 262,142 + 1 =
    // 262,144 nodes. The elements between the texts keep these from merging into one node.
    const ScriptedReader reader(text);
    XMLQuickViewerModel model(reader.reader());
    Testing::await(model.task(someFile, {}));
    const XMLTreeRowModel &rows = *model.rows();
    ASSERT_EQ(rows.rowCount(), 262144);
    const QList<qint64> ids = rows.ids();
    for (qint64 id = 0; id < 262144; ++id)
        ASSERT_EQ(ids[id], id);
    // The last id, 262143, is the closing element of the sequence, a direct child of the root.
    EXPECT_EQ(rows.index(262143).data(XMLTreeRowModel::depthRole).toInt(), 1);

    // Closing and reopening the root removes and restores 262,143 rows.
    model.setExpanded(0, false);
    EXPECT_EQ(rows.ids(), QList<qint64>{0});
    model.setExpanded(0, true);
    EXPECT_EQ(rows.rowCount(), 262144);
}

} // namespace
} // namespace Bifold
