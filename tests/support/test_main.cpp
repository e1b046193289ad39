// Test entry: a sandboxed environment, the Qt application object, then GoogleTest.
#include <clocale>

#include <gtest/gtest.h>

#ifdef RV_TEST_GUI
#include <QApplication>
#include <QSurfaceFormat>
#else
#include <QCoreApplication>
#endif

#include "TestEnv.h"

// Isolates the environment before any Qt object exists, then builds the application, setting the
// OpenGL 3.3 core default format and shared contexts first in GUI builds. It resets numeric
// formatting to C after the application is built and releases the sandbox once the scope has
// destroyed the application.
int main(int argc, char** argv) {
    TestEnv::isolate();
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
#ifdef RV_TEST_GUI
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        QSurfaceFormat::setDefaultFormat(format);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
#else
        QCoreApplication app(argc, argv);
#endif
        setlocale(LC_NUMERIC, "C");
        result = RUN_ALL_TESTS();
    }
    TestEnv::release();
    return result;
}
