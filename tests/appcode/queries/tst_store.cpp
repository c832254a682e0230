/*
 * Runs three groups of tests one after another and returns the sum of their failure counts, so
 * zero means that everything passed.
 */
#include "tests/appcode/queries/tst_store.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    TestSchema schema;
    failed += QTest::qExec(&schema, argc, argv);
    TestSettingsAndAccount account;
    failed += QTest::qExec(&account, argc, argv);
    TestLibrary library;
    failed += QTest::qExec(&library, argc, argv);
    return failed;
}
