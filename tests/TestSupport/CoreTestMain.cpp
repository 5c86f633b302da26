/*
 * Runs the GoogleTest tests under a QCoreApplication, with the environment prepared before it
 * exists and the issue handler installed before the tests start.
 */
#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    Bifold::Testing::prepareTestEnvironment();
    const QCoreApplication application(argc, argv);
    Bifold::Testing::IssueCapture::installHandler();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Bifold::Testing::cleanupTestEnvironment();
    return result;
}
