/*
 * Runs the GoogleTest tests under a QGuiApplication, which supports GUI types but no widgets,
 * preparing the environment first and cleaning up before returning.
 */
#include "TestSupport/IssueCapture.h"
#include "TestSupport/TestEnvironment.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    Bifold::Testing::prepareTestEnvironment();
    const QGuiApplication application(argc, argv);
    Bifold::Testing::IssueCapture::installHandler();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Bifold::Testing::cleanupTestEnvironment();
    return result;
}
