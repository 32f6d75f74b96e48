#pragma once

// A Qt Test main for tests of the application's code: a QApplication on the
// offscreen platform with the configuration stage set (Env and the debug
// flags need it), then the test object.

#include "base/app_config.h"

#include <QApplication>
#include <QTest>

#include <memory>

#define SOFTDESK_TEST_MAIN(TestObject)                                                      \
    int main(int argc, char** argv) {                                                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
        QApplication app(argc, argv);                                                       \
        QCoreApplication::setApplicationName("vexmoor-softdesk-test");                      \
        QCoreApplication::setApplicationVersion("1.0.0");                                   \
        softdesk::appConfig().ensureInitialized(std::make_unique<softdesk::ProdStage>());    \
        TestObject test;                                                                    \
        return QTest::qExec(&test, argc, argv);                                             \
    }
