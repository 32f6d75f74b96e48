#pragma once

// A Qt Test main for tests of the application's code: the application object
// on the offscreen platform with the configuration stage set (Env and the
// debug flags need it), then the test object. As with QTEST_MAIN, the object
// is a QApplication only for tests that link the widget toolkit.

#include "base/app_config.h"

#include <QTest>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#define SOFTDESK_TEST_APPLICATION QApplication
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#define SOFTDESK_TEST_APPLICATION QGuiApplication
#else
#include <QCoreApplication>
#define SOFTDESK_TEST_APPLICATION QCoreApplication
#endif

#include <memory>

#define SOFTDESK_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char** argv) {                                                                \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
        SOFTDESK_TEST_APPLICATION app(argc, argv);                                                   \
        QCoreApplication::setApplicationName("vexmoor-softdesk-test");                               \
        QCoreApplication::setApplicationVersion("1.0.0");                                            \
        softdesk::appConfig().ensureInitialized(std::make_unique<softdesk::ProdStage>());            \
        TestObject test;                                                                             \
        return QTest::qExec(&test, argc, argv);                                                      \
    }
