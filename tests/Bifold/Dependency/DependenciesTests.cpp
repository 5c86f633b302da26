#include "Bifold/Dependency/Dependencies.h"

#include <QString>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

// A client of a module above the core, as the container sees it: three values and a counter of
// how often each was made.
struct SampleClient
{
    QString value;

    static inline int made = 0;
    static SampleClient live() { return {QStringLiteral("live %1").arg(++made)}; }
    static SampleClient preview() { return {QStringLiteral("preview %1").arg(++made)}; }
    static SampleClient test() { return {QStringLiteral("test %1").arg(++made)}; }
};

TEST(Dependencies, TypedClientsFollowTheContextAndCanBeReplacedInAScope)
{
    SampleClient::made = 0;
    Dependencies live = Dependencies::live();
    Dependencies preview = Dependencies::preview();
    EXPECT_EQ(live.value<SampleClient>().value, u"live 1"_qs);
    // Made once and kept.
    EXPECT_EQ(live.value<SampleClient>().value, u"live 1"_qs);
    EXPECT_EQ(preview.value<SampleClient>().value, u"preview 2"_qs);

    {
        ScopedDependencies scoped(Dependencies::test());
        EXPECT_EQ(Dependencies::current().value<SampleClient>().value, u"test 3"_qs);
        scoped->set(SampleClient{u"replaced"_qs});
        EXPECT_EQ(Dependencies::current().value<SampleClient>().value, u"replaced"_qs);
        {
            // An inner scope starts from a copy of the outer one.
            ScopedDependencies inner(*scoped);
            EXPECT_EQ(inner->value<SampleClient>().value, u"replaced"_qs);
            inner->set(SampleClient{u"inner"_qs});
        }
        EXPECT_EQ(Dependencies::current().value<SampleClient>().value, u"replaced"_qs);
    }
    EXPECT_EQ(Dependencies::current().context, Dependencies::Context::live);
}

} // namespace
} // namespace Bifold
