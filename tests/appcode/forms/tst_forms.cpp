/*
 * Runs five test classes in one process under one application object and returns the sum of their
 * failures, so zero means all passed.
 */
#include "tests/appcode/forms/tst_forms.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

// A statically linked QML plugin needs this reference to be registered.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failed = 0;
    TestFormText text;
    failed += QTest::qExec(&text, argc, argv);
    TestFormContract contract;
    failed += QTest::qExec(&contract, argc, argv);
    TestFormInputs inputs;
    failed += QTest::qExec(&inputs, argc, argv);
    TestFormDropDown drop_down;
    failed += QTest::qExec(&drop_down, argc, argv);
    TestFormRows rows;
    failed += QTest::qExec(&rows, argc, argv);
    return failed;
}
